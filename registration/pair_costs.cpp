/*
 * Fills the cost tables of a pair of frames in its constructor: for each costed line and motion, a
 * scaled mismatch count and a weighted, capped one. Entries that no count may reach are set to
 * kNone first, then PairRuns is stepped through the dx, giving a run of dy per line, and last the
 * cheapest entry of each line is taken from the finished tables.
 */
#include "registration/pair_costs.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "registration/lanes.h"
#include "registration/line_counts.h"
#include "registration/line_runs.h"
#include "registration/pair_runs.h"

namespace registration {

// least_ has to be declared ahead of leastRobust_ and weight_, which take their size from it.
PairCosts::PairCosts(const PlaneFrame& before, const PlaneFrame& after, int radius,
                     const PieceWeights* weights, Motion center, int top, int bottom)
    : lines_(after.Height()),
      width_(after.Width()),
      radius_(radius),
      side_(2 * radius + 1),
      center_(center),
      costs_(std::make_unique_for_overwrite<std::uint16_t[]>(
          static_cast<std::size_t>(lines_ * side_ * side_))),
      robust_(std::make_unique_for_overwrite<std::uint16_t[]>(
          static_cast<std::size_t>(lines_ * side_ * side_))),
      least_(static_cast<std::size_t>(lines_), kNone),
      leastRobust_(least_.size(), kNone),
      weight_(least_.size(), 0) {
    if (bottom < 0) bottom = lines_;
    auto offFrame = [&](int y) {
        return y + center.dy - radius < 0 || y + center.dy + radius >= lines_;
    };
    auto costed = [&](int y) { return y >= top && y < bottom; };
    // Each piece's weight in its lane, four to a word as the pixels are.
    std::optional<PieceWeights> full;
    if (!weights) full.emplace(lines_, width_);
    const PieceWeights& pieces = weights ? *weights : *full;
    for (int y = top; y < bottom; ++y)
        weight_[static_cast<std::size_t>(y)] = pieces.TexturedWeight(after, y);
    // Weighed falls back on LeastRobust where Robust is kNone, so 0 here makes an uncosted line
    // add nothing to any motion.
    for (int y = 0; y < lines_; ++y)
        if (!costed(y)) leastRobust_[static_cast<std::size_t>(y)] = 0;
    // A line's motions are all written below unless it is not costed or lies
    // so near the top or bottom that some motions move it off the frame.
    const std::size_t candidates = static_cast<std::size_t>(Candidates());
    for (int y = 0; y < lines_; ++y)
        if (!costed(y) || offFrame(y)) {
            const std::size_t at = static_cast<std::size_t>(y) * candidates;
            std::fill_n(&costs_[at], candidates, kNone);
            std::fill_n(&robust_[at], candidates, kNone);
        }
    PairRuns runs(before, after, pieces, radius, center, top, bottom);
    std::vector<LineCounts> counts(static_cast<std::size_t>(side_));
    for (int i = 0; i < side_; ++i) {
        runs.MoveTo(i);
        for (int y = top; y < bottom; ++y) {
            const int reach = runs.Reach(y);
            if (reach == 0) continue;
            runs.Count(y, counts.data());
            const std::size_t stored = Stored(y, IndexOf({runs.Dx(), runs.FirstDy(y)}));
            for (std::size_t j = 0; j < static_cast<std::size_t>(reach); ++j) {
                costs_[stored + j] = runs.Scaled(counts[j].differ);
                robust_[stored + j] = static_cast<std::uint16_t>(counts[j].robust);
            }
        }
    }
    for (int y = top; y < bottom; ++y) {
        const auto line = static_cast<std::ptrdiff_t>(y * Candidates());
        least_[static_cast<std::size_t>(y)] =
            *std::min_element(&costs_[line], &costs_[line] + Candidates());
        leastRobust_[static_cast<std::size_t>(y)] =
            *std::min_element(&robust_[line], &robust_[line] + Candidates());
    }
}

}  // namespace registration
