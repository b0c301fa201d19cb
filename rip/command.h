#pragma once

#include <ostream>
#include <span>

namespace rip {

// The whole command: parses the arguments after the program name, runs them
// and returns the exit status (2 for a wrong command line). Nothing escapes.
int RunCommand(std::span<const char* const> arguments, std::ostream& out, std::ostream& err,
               bool errIsTerminal);

}  // namespace rip
