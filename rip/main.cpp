#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <span>

#include "rip/command.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG, which is reported and
    // cut back, instead of the signal ending the process half-way.
    ::signal(SIGXFSZ, SIG_IGN);
    return rip::RunCommand(std::span<const char* const>(argv + 1, argv + argc), std::cout,
                           std::cerr, ::isatty(STDERR_FILENO) == 1);
}
