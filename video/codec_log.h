#pragma once

#include <string>

namespace video {

// The libraries' own log is kept off the terminal; what they last said of
// an error is kept as the reason for a damaged stretch.
void QuietCodecLog();
// The last error logged since the last call, or `fallback`.
std::string TakeLoggedError(const std::string& fallback);
// Whether an error was logged since the last TakeLoggedError(): demuxers
// log damage they step over without failing.
bool ErrorLogged();
// Whether that error was the container's (its demuxer's), not a decoder's.
bool LoggedByContainer();

}  // namespace video
