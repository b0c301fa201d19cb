/*
 * Builds a string from a printf-style format in two passes, one to measure and one to write.
 */
#include "io/message.h"

#include <cstdarg>
#include <cstdio>

namespace io {

std::string Message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up a va_list, so each pass needs its own.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

}  // namespace io
