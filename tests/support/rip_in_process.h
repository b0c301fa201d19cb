#pragma once

// For the tests that link the rip library: mosaro-rip run in this process,
// its output caught.

#include <sstream>
#include <string>
#include <vector>

#include "rip/command.h"

namespace testing_support {

struct RipResult {
    int status;
    std::string out, err;
};

inline RipResult RipInProcess(const std::vector<std::string>& arguments, bool terminal = false) {
    std::vector<const char*> pointers;
    for (const auto& argument : arguments) pointers.push_back(argument.c_str());
    std::ostringstream out, err;
    const int status = rip::RunCommand(pointers, out, err, terminal);
    return {status, out.str(), err.str()};
}

}  // namespace testing_support
