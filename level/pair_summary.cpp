/*
 * Condenses the motion costs of two frames into a few facts per line: whether it moved, its
 * cheapest motion, and its weighed costs under a handful of motions. The constructor does all the
 * work: it lets each textured line nominate its cheapest motion, then stores one weighed cost per
 * line for standing still and for each distinct nominee. Weighed only looks up the stored row.
 */
#include "level/pair_summary.h"

#include <algorithm>
#include <stdexcept>

#include "level/lanes.h"
#include "level/line_runs.h"

namespace level {

PairSummary::PairSummary(const PlaneFrame& before, const PlaneFrame& after, int radius,
                         const PieceWeights& weights)
    : numbering_{radius, 2 * radius + 1, {}},
      lines_(after.Height()),
      moved_(static_cast<std::size_t>(lines_)),
      cheapest_(moved_.size(), 0) {
    const PairCosts costs(before, after, radius, &weights, {}, 0, -1, true);
    const int still = costs.IndexOf({0, 0});
    kept_.push_back(still);
    for (int y = 0; y < lines_; ++y) {
        if (!after.Textured(y)) continue;  // tells no motion
        // The comparison is strict, so a line that fits standing still as well as its best motion
        // counts as unmoved.
        moved_[static_cast<std::size_t>(y)] = costs.Cost(y, still) > costs.Least(y);
        for (int k = 0; k < costs.Candidates(); ++k)
            if (costs.Robust(y, k) == costs.LeastRobust(y)) {
                cheapest_[static_cast<std::size_t>(y)] = k;
                break;
            }
        const int k = cheapest_[static_cast<std::size_t>(y)];
        if (std::find(kept_.begin(), kept_.end(), k) == kept_.end()) kept_.push_back(k);
    }
    // A line the costs left out lies where every motion keeps it on the
    // frame: its weighed cost is its robust count.
    const int words = after.Words();
    std::vector<std::uint64_t> overlap(static_cast<std::size_t>(words));
    for (const int k : kept_) {
        const Motion m = MotionOf(k);
        for (int w = 0; w < words; ++w)
            overlap[static_cast<std::size_t>(w)] = lanes::OverlapBits(after.Width(), w, m.dx);
        // Each line pushes exactly one value, costed or not, because Weighed finds a motion's row
        // by its position in kept_ times lines_: with 224 lines, the third kept motion starts at
        // 448.
        for (int y = 0; y < lines_; ++y) {
            if (costs.Costed(y)) {
                weighed_.push_back(costs.Weighed(y, k));
                continue;
            }
            weighed_.push_back(static_cast<std::uint16_t>(
                RobustMoved({after.Low(y), after.High(y), before.Low(y + m.dy),
                             before.High(y + m.dy), overlap.data(), weights.LineLanes(y), words},
                            m.dx)));
        }
    }
}

const std::uint16_t* PairSummary::Weighed(int k) const {
    const auto kept = std::find(kept_.begin(), kept_.end(), k);
    if (kept == kept_.end()) throw std::logic_error("a pair's summary keeps no such motion");
    return &weighed_[static_cast<std::size_t>((kept - kept_.begin()) * lines_)];
}

}  // namespace level
