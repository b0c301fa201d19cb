// Writes the benchmarks' screenshot files into a directory, for measuring
// whole processes on them and comparing their output:
//   make_screenshots DIR [COUNT]          the rip benchmark's bare screenshots
//   make_screenshots --level DIR [COUNT]  the level benchmark's views
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/level.h"
#include "support/screenshots.h"

int main(int argc, char** argv) {
    const bool level = argc > 1 && std::strcmp(argv[1], "--level") == 0;
    if (level) --argc, ++argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_screenshots [--level] DIR [COUNT]\n");
        return 2;
    }
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
    std::filesystem::create_directories(argv[1]);
    if (!level) {
        testing_support::WriteEditedScreenshots(argv[1], count, 1);
        return 0;
    }
    // As level_bench makes them: a long side-scrolling level of 400 x 20 blocks.
    const testing_support::Level made =
        testing_support::MakeLevel(7, 400, 20, static_cast<int>(count));
    testing_support::WriteViews(argv[1], made, 1);
    return 0;
}
