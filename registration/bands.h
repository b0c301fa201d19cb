#pragma once

#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "registration/pair_costs.h"
#include "registration/pair_summary.h"
#include "registration/plane_frame.h"

namespace registration {

// Lines top to bottom - 1 of every frame, which move together.
struct Band {
    // Columns up to this one are the band's; a HUD down the right side
    // covers those past it.
    static constexpr int kToTheEdge = std::numeric_limits<int>::max();

    int top = 0, bottom = 0;
    // Stays in place while the rest scrolls, at an edge of the frame: a status
    // bar on the window layer, or a split at a fixed line.
    bool still = false;
    int right = kToTheEdge;  // the first column a HUD down the side covers
    // The band's columns in a frame `width` wide: up to the HUD, if any.
    int RightIn(int width) const { return std::min(right, width); }
    bool operator==(const Band&) const = default;
};

// One pair of consecutive frames, as band finding weighs it.
struct PairLook {
    PairSummary costs;
    std::shared_ptr<const PlaneFrame> before;
    std::shared_ptr<const PlaneFrame> after;
};

// The lines between the still bands at the top and bottom, if any: those
// whose pictures moved.
Band MovingLines(std::span<const PairLook> pairs, int height);

// The frame's lines cut into bands, from the session's pairs: a still band
// at the top or bottom whose lines never moved while others did, and between
// them the bands whose lines moved by different amounts again and again
// (parallax). A stretch whose motion is no steady share of the playfield's
// is sprites over a blank stretch of background, not a band.
std::vector<Band> FindBands(std::span<const PairLook> pairs, int height);

}  // namespace registration
