#include <unistd.h>

#include <iostream>
#include <span>

#include "rip/command.h"

int main(int argc, char** argv) {
    return rip::RunCommand(std::span<const char* const>(argv + 1, argv + argc), std::cout,
                           std::cerr, ::isatty(STDERR_FILENO) == 1);
}
