#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "level/bands.h"
#include "level/pair_costs.h"
#include "level/plane_frame.h"
#include "level/session.h"

namespace level {

// How far a frame is looked for from the one before: a recording moves a few
// pixels a frame; screenshots taken now and then farther.
inline constexpr int kNearRadius = 8, kFarRadius = 40;

// A band's motion between two frames, and whether the frames share enough to
// say so.
struct BandMotion {
    Motion motion;
    bool matched = true;
    long cost = 0;          // the band's weighed mismatches at the motion
    bool doubtful = false;  // many pixels differ, or the search ended there
    double differ = 0;      // the share of the band's pixels that differ
    bool told = true;       // the band's pixels told the motion (else it is the one before)
};

// The band's cheapest motion, keeping to the one it had before unless the
// pixels say otherwise (a band of one colour shows no motion at all).
// With `along`, the playfield's motion, a parallax band's motion is kept to
// the way the playfield moved: sprites over a sparse band move every way.
BandMotion MotionOfBand(const PairCosts& costs, const Band& band, Motion before,
                        std::optional<Motion> along = std::nullopt);

// Each band's place in each frame, on a map that does not wrap yet: frame by
// frame, from the frame before it, each region starting at 0, 0. A frame
// whose two steps disagree with the straight way past it is left out (torn).
class Tracks {
public:
    Tracks(const std::vector<std::unique_ptr<PlaneFrame>>& frames, const std::vector<Band>& bands,
           std::size_t main, const PieceWeights& weights, Looking looking = Looking::Quick);

    const std::vector<std::optional<Place>>& Of(std::size_t band) const { return places_[band]; }
    const std::vector<LeftOut>& LeftOutFrames() const { return leftOut_; }
    // How many frames were placed from the frame before them.
    std::size_t Followed() const { return followed_; }

private:
    void Step(std::size_t t);
    void CheckLast(std::size_t t, Motion motion);
    void StartRegion(std::size_t t);
    void Follow(std::size_t t, std::size_t last, Motion mainMotion);
    BandMotion Near(std::size_t from, std::size_t to, std::size_t band,
                    std::optional<Motion> along) const;

    const std::vector<std::unique_ptr<PlaneFrame>>& frames_;
    const std::vector<Band>& bands_;
    std::size_t main_;
    const PieceWeights& weights_;
    Looking looking_;
    std::vector<std::vector<std::optional<Place>>> places_;  // a band each, a frame each
    std::vector<Motion> motions_;                            // each band's last motion
    std::vector<LeftOut> leftOut_;
    std::size_t regions_ = 0;
    std::size_t followed_ = 0;
    std::size_t last_ = 0;               // the last frame placed
    std::optional<std::size_t> before_;  // the one before it, in its region
    Motion lastMotion_;                  // the playfield's motion from before_ to last_
};

}  // namespace level
