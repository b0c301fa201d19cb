// Writes the rip benchmark's bare screenshot files into a directory, for
// measuring whole processes on them: make_screenshots DIR [COUNT].
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/screenshots.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_screenshots DIR [COUNT]\n");
        return 2;
    }
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
    std::filesystem::create_directories(argv[1]);
    testing_support::WriteEditedScreenshots(argv[1], count, 1);
    return 0;
}
