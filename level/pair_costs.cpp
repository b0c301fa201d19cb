#include "level/pair_costs.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "level/lanes.h"
#include "level/line_counts.h"
#include "level/line_runs.h"

namespace level {
namespace {

// The bits of pixels 0 to width - 1 that still have a pixel after moving by dx.
std::vector<std::uint64_t> OverlapMask(int width, int words, int dx) {
    std::vector<std::uint64_t> mask(static_cast<std::size_t>(words));
    for (int w = 0; w < words; ++w)
        mask[static_cast<std::size_t>(w)] = lanes::OverlapBits(width, w, dx);
    return mask;
}

// A line's plane moved by dx, |dx| < 64, word by word (lanes::MovedWord).
void MovedLine(const std::uint64_t* words, int count, int dx, std::uint64_t* out) {
    for (int w = 0; w < count; ++w) out[w] = lanes::MovedWord(words, w, dx);
}

}  // namespace

PairCosts::PairCosts(const PlaneFrame& before, const PlaneFrame& after, int radius,
                     const PieceWeights* weights, Motion center, int top, int bottom,
                     bool texturedOnly)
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
    const int width = after.Width(), words = after.Words();
    if (bottom < 0) bottom = lines_;
    auto offFrame = [&](int y) {
        return y + center.dy - radius < 0 || y + center.dy + radius >= lines_;
    };
    auto costed = [&](int y) {
        return y >= top && y < bottom && (!texturedOnly || after.Textured(y) || offFrame(y));
    };
    // Each piece's weight in its lane, four to a word as the pixels are.
    std::optional<PieceWeights> full;
    if (!weights) full.emplace(lines_, width);
    const PieceWeights& pieces = weights ? *weights : *full;
    for (int y = top; y < bottom; ++y)
        weight_[static_cast<std::size_t>(y)] = pieces.TexturedWeight(after, y);
    costed_.resize(static_cast<std::size_t>(lines_));
    for (int y = 0; y < lines_; ++y) {
        costed_[static_cast<std::size_t>(y)] = costed(y);
        if (!Costed(y)) leastRobust_[static_cast<std::size_t>(y)] = 0;
    }
    // A line's motions are all written below unless it is not costed or lies
    // so near the top or bottom that some motions move it off the frame.
    const std::size_t candidates = static_cast<std::size_t>(Candidates());
    for (int y = 0; y < lines_; ++y)
        if (!Costed(y) || offFrame(y)) {
            const std::size_t at = static_cast<std::size_t>(y) * candidates;
            std::fill_n(&costs_[at], candidates, kNone);
            std::fill_n(&robust_[at], candidates, kNone);
        }
    // The lines of the earlier frame that any costed line may come from,
    // shifted by one dx at a time.
    const int firstSource = std::max(0, top + center.dy - radius);
    const int endSource = std::min(lines_, bottom + center.dy + radius);
    std::vector<std::uint64_t> low(static_cast<std::size_t>(lines_ * words)), high(low.size());
    std::vector<LineCounts> counts(static_cast<std::size_t>(side_));
    std::vector<std::uint16_t> scaled(static_cast<std::size_t>(width + 1));
    for (int i = 0; i < side_; ++i) {
        const int dx = center.dx + i - radius;
        for (int y = firstSource; y < endSource; ++y) {
            const std::size_t at = static_cast<std::size_t>(y * words);
            if (std::abs(dx) < 64) {
                MovedLine(before.Low(y), words, dx, &low[at]);
                MovedLine(before.High(y), words, dx, &high[at]);
            } else {
                before.Shifted(y, dx, &low[at], &high[at]);
            }
        }
        const std::vector<std::uint64_t> mask = OverlapMask(width, words, dx);
        // A motion sideways compares fewer pixels: counts scaled to the
        // whole width, looked up.
        for (int differ = 0; differ <= width; ++differ)
            scaled[static_cast<std::size_t>(differ)] =
                static_cast<std::uint16_t>(differ * width / (width - std::abs(dx)));
        for (int y = top; y < bottom; ++y) {
            if (!Costed(y)) continue;
            // The lines it may have come from, one after another.
            const int first = std::max(0, y + center.dy - radius);
            const int end = std::min(lines_, y + center.dy + radius + 1);
            if (first >= end) continue;
            const std::size_t at = static_cast<std::size_t>(first * words);
            CountRun({{after.Low(y), after.High(y), &low[at], &high[at], mask.data(),
                       pieces.LineLanes(y), words},
                      static_cast<std::size_t>(words),
                      end - first},
                     counts.data());
            const std::size_t stored = Stored(y, IndexOf({dx, first - y}));
            for (std::size_t i = 0; i < static_cast<std::size_t>(end - first); ++i) {
                costs_[stored + i] = scaled[static_cast<std::size_t>(counts[i].differ)];
                robust_[stored + i] = static_cast<std::uint16_t>(counts[i].robust);
            }
        }
    }
    for (int y = top; y < bottom; ++y) {
        if (!Costed(y)) continue;
        const auto line = static_cast<std::ptrdiff_t>(y * Candidates());
        least_[static_cast<std::size_t>(y)] =
            *std::min_element(&costs_[line], &costs_[line] + Candidates());
        leastRobust_[static_cast<std::size_t>(y)] =
            *std::min_element(&robust_[line], &robust_[line] + Candidates());
    }
}

}  // namespace level
