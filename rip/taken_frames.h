#pragma once

#include <cstdint>

#include "rip/options.h"

namespace rip {

// Which of a video's or an animation's frames a run takes: those within
// --from and --to, and of those every --every'th.
class TakenFrames {
public:
    explicit TakenFrames(const RipOptions& options) : options_(options) {}
    // Whether the frame numbered `number` (from 0), shown at `seconds`, is
    // taken; after --to, none is, and Ended() says so.
    bool Taken(std::int64_t number, double seconds);
    bool Ended() const { return ended_; }

private:
    const RipOptions& options_;
    std::int64_t counted_ = 0;  // frames from --from on, for --every
    bool ended_ = false;
};

}  // namespace rip
