#pragma once

#include <cstdint>
#include <vector>

#include "registration/line_counts.h"
#include "registration/pair_costs.h"
#include "registration/plane_frame.h"

namespace registration {

// A later frame's lines against the lines of an earlier frame they may have
// come from, at every motion within `radius` of `center`, a dx at a time:
// the earlier frame's lines are moved by the dx once, and each later line is
// counted against the run of them its dys reach (CountRun).
class PairRuns {
public:
    // Lines top to bottom - 1 of `after` may be counted.
    PairRuns(const PlaneFrame& before, const PlaneFrame& after, const PieceWeights& weights,
             int radius, Motion center, int top, int bottom);

    // The i-th dx from the left, center.dx - radius + i: the earlier lines
    // moved by it.
    void MoveTo(int i);
    int Dx() const { return dx_; }
    // Line y against the earlier lines it may come from at the dx: out[j] at
    // dy FirstDy(y) + j, for Reach(y) of them (none where all lie off the
    // frame).
    int FirstDy(int y) const;
    int Reach(int y) const;
    void Count(int y, LineCounts* out) const;
    // A count of differing pixels at the dx, scaled to the whole width: a
    // motion sideways compares fewer pixels.
    std::uint16_t Scaled(int differ) const { return scaled_[static_cast<std::size_t>(differ)]; }

private:
    const PlaneFrame& before_;
    const PlaneFrame& after_;
    const PieceWeights& weights_;
    int radius_, lines_, words_;
    Motion center_;
    int firstSource_, endSource_;
    int dx_ = 0;
    std::vector<std::uint64_t> low_, high_, mask_;  // the earlier lines moved, and what overlaps
    std::vector<std::uint16_t> scaled_;
};

}  // namespace registration
