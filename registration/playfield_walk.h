#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "registration/band_motion.h"
#include "registration/pair_costs.h"

namespace registration {

// How far a frame is looked for from the one before: a recording moves a few
// pixels a frame; screenshots taken now and then farther.
inline constexpr int kNearRadius = 8, kFarRadius = 40;

// The playfield's motion from frame `from` to frame `to`, looked for within
// a search, kept to `before` unless the pixels say otherwise.
using PlayfieldLook =
    std::function<BandMotion(std::size_t from, std::size_t to, Search search, Motion before)>;

// What placing one frame decided.
struct WalkStep {
    // The frame it was looked for from, and how it moved from there; itself
    // where a region starts.
    std::size_t from = 0;
    Motion motion;
    // Where its place comes from: the frame before the last one, where the
    // last one was torn.
    std::size_t placedFrom = 0;
    Motion placedBy;
    bool told = false;                // its pixels told the motion
    std::optional<std::size_t> torn;  // the frame before it, found torn
    bool operator==(const WalkStep&) const = default;
};

// Each frame placed from the last one placed, checked over two steps against
// the straight way from the frame before: a frame drawn with two scrolls
// (torn) is found so. The frames are walked in `parts` parts at once (0: one
// for each core), each but the first from a guess of where the walk stands;
// where parts meet, the walk goes on until it stands as the guess did, and
// from there the part's steps are the walk's. The steps are those of one walk
// in order.
std::vector<WalkStep> WalkPlayfield(std::size_t frames, const PlayfieldLook& look,
                                    std::size_t parts = 0);

}  // namespace registration
