/*
 * Diverts libav's log into a callback that keeps just the latest error text, for callers to test
 * or take. One mutex guards that string, because decoder threads may write it while another thread
 * reads it.
 */
#include "video/codec_log.h"

#include <cstdarg>
#include <mutex>

#include "video/libav.h"

namespace video {
namespace {

std::mutex logged;
std::string lastError;

// Called on the decoder's own threads as well.
void KeepError(void* object, int level, const char* format, va_list arguments) {
    // libav's level numbers rise as messages matter less, so this drops warnings and anything
    // milder.
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int prefix = 0;
    Av().av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // "[h264 @ 0x55...] error while decoding MB 1 2": the codec's words only.
    if (const auto bracket = text.find("] "); text.starts_with('[') && bracket != std::string::npos)
        text.erase(0, bracket + 2);
    const std::lock_guard lock(logged);
    lastError = std::move(text);
}

}  // namespace

void QuietCodecLog() {
    static std::once_flag once;
    // If Av() throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] { Av().av_log_set_callback(KeepError); });
}

bool ErrorLogged() {
    const std::lock_guard lock(logged);
    return !lastError.empty();
}

std::string TakeLoggedError(const std::string& fallback) {
    const std::lock_guard lock(logged);
    std::string taken = lastError.empty() ? fallback : std::move(lastError);
    // A moved-from string has no specified value; clearing it makes ErrorLogged() false again.
    lastError.clear();
    return taken;
}

}  // namespace video
