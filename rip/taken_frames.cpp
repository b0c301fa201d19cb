#include "rip/taken_frames.h"

namespace rip {
namespace {

// Whether a frame lies before a point of the video.
bool Before(std::int64_t number, double seconds, const VideoPoint& point) {
    return point.frame ? number < *point.frame : seconds < point.seconds;
}

}  // namespace

bool TakenFrames::Taken(std::int64_t number, double seconds) {
    if (options_.to && !Before(number, seconds, *options_.to)) ended_ = true;
    if (ended_ || (options_.from && Before(number, seconds, *options_.from))) return false;
    return counted_++ % options_.every == 0;
}

}  // namespace rip
