#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Finished {
    int status;   // the exit status, or 128 + the signal
    long peakKb;  // the program's largest resident set
    std::string out, err;
};

// Runs the program `arguments[0]` with its standard input from `input` and its
// output kept in `scratch`; `limits` runs in the child before the program starts.
Finished RunProgram(std::vector<std::string> arguments, const std::filesystem::path& scratch,
                    const std::filesystem::path& input = "/dev/null",
                    const std::function<void()>& limits = {});

}  // namespace testing_support
