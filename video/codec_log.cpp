#include "video/codec_log.h"

#include <cstdarg>
#include <mutex>

#include "video/libav.h"

namespace video {
namespace {

std::mutex logged;
// What the container and what a decoder said last: a decoder's threads may
// log while the demuxer does.
std::string lastError, lastContainerError;

// Whether the log's object is a demuxer's: its class says so.
bool OfContainer(void* object) {
    if (object == nullptr) return false;
    const AVClass* kind = *static_cast<const AVClass* const*>(object);
    if (kind == nullptr) return false;
    const AVClassCategory category =
        kind->get_category != nullptr ? kind->get_category(object) : kind->category;
    return category == AV_CLASS_CATEGORY_DEMUXER || category == AV_CLASS_CATEGORY_INPUT;
}

// Called on the decoder's own threads as well.
void KeepError(void* object, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int prefix = 0;
    Av().av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // "[h264 @ 0x55...] error while decoding MB 1 2": the codec's words only.
    if (const auto bracket = text.find("] "); text.starts_with('[') && bracket != std::string::npos)
        text.erase(0, bracket + 2);
    const bool container = OfContainer(object);
    const std::lock_guard lock(logged);
    (container ? lastContainerError : lastError) = std::move(text);
}

}  // namespace

void QuietCodecLog() {
    static std::once_flag once;
    // If Av() throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] { Av().av_log_set_callback(KeepError); });
}

bool ErrorLogged() {
    const std::lock_guard lock(logged);
    return !lastError.empty() || !lastContainerError.empty();
}

bool LoggedByContainer() {
    const std::lock_guard lock(logged);
    return !lastContainerError.empty();
}

std::string TakeLoggedError(const std::string& fallback) {
    const std::lock_guard lock(logged);
    std::string taken = !lastContainerError.empty() ? std::move(lastContainerError)
                        : !lastError.empty()        ? std::move(lastError)
                                                    : fallback;
    lastError.clear(), lastContainerError.clear();
    return taken;
}

}  // namespace video
