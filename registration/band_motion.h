#pragma once

#include <optional>

#include "registration/bands.h"
#include "registration/pair_costs.h"
#include "registration/plane_frame.h"

namespace registration {

// A band's motion between two frames, and whether the frames share enough to
// say so.
struct BandMotion {
    Motion motion;
    bool matched = true;
    long cost = 0;          // the band's weighed mismatches at the motion
    bool doubtful = false;  // many pixels differ, or the search ended there
    double differ = 0;      // the share of the band's pixels that differ
    bool told = true;       // the band's pixels told the motion (else it is the one before)
    bool operator==(const BandMotion&) const = default;
};

// The band's cheapest motion among those a pair's costs hold, keeping to the
// one it had before unless the pixels say otherwise (a band of one colour
// shows no motion at all). With `along`, the playfield's motion, a parallax
// band's motion is kept to the way the playfield moved: sprites over a
// sparse band move every way.
BandMotion MotionOfBand(const PairCosts& costs, const Band& band, Motion before,
                        std::optional<Motion> along = std::nullopt);

// Where a band's motion is looked for: within `radius` of `center` each way,
// and no farther than `across` sideways and `down` up or down (-1: radius).
struct Search {
    int radius = 0;
    Motion center;
    int across = -1, down = -1;
};

// The same within a search that the pair's costs hold. A `hint`, a motion
// likely the cheapest, changes nothing but how soon other motions are given
// up.
BandMotion MotionOfBand(const PairCosts& costs, const Band& band, Search search, Motion before,
                        std::optional<Motion> along = std::nullopt,
                        std::optional<Motion> hint = std::nullopt);

// The same motion as MotionOfBand finds among the PairCosts of the pair,
// found without costing every line at every motion: a motion is given up as
// soon as the lines costed so far price it above the best found.
BandMotion MotionOfBand(const PlaneFrame& before, const PlaneFrame& after,
                        const PieceWeights& weights, const Band& band, Search search,
                        Motion motionBefore, std::optional<Motion> along = std::nullopt,
                        std::optional<Motion> hint = std::nullopt);

}  // namespace registration
