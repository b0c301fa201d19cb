#pragma once

#include <string>

namespace io {

// printf-style formatting for user-facing messages, checked by the compiler.
[[gnu::format(printf, 1, 2)]] std::string Message(const char* format, ...);

}  // namespace io
