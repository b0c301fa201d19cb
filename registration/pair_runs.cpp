/*
 * Counts lines of a later frame against an earlier one moved by one dx at a time. MoveTo shifts
 * the earlier frame's planes into buffers that Count reads, and sets the overlap mask and scaling
 * table for the same dx, so it has to run before Count and again for each dx. A change of dy needs
 * no more shifting, just another starting line in the buffers.
 */
#include "registration/pair_runs.h"

#include <algorithm>
#include <cstdlib>

#include "registration/lanes.h"
#include "registration/line_runs.h"

namespace registration {

// The source range holds the earlier lines that motions of top to bottom - 1 can reach: with top
// 32, bottom 64, radius 8 and no center offset, 24 to 71. MoveTo fills no others, so Count is for
// lines within top to bottom - 1.
PairRuns::PairRuns(const PlaneFrame& before, const PlaneFrame& after, const PieceWeights& weights,
                   int radius, Motion center, int top, int bottom)
    : before_(before),
      after_(after),
      weights_(weights),
      radius_(radius),
      lines_(after.Height()),
      words_(after.Words()),
      center_(center),
      firstSource_(std::max(0, top + center.dy - radius)),
      endSource_(std::min(lines_, bottom + center.dy + radius)),
      low_(static_cast<std::size_t>(lines_ * words_)),
      high_(low_.size()),
      mask_(static_cast<std::size_t>(words_)),
      scaled_(static_cast<std::size_t>(after.Width() + 1)) {}

void PairRuns::MoveTo(int i) {
    dx_ = center_.dx + i - radius_;
    if (firstSource_ < endSource_) {
        const std::size_t at = static_cast<std::size_t>(firstSource_ * words_),
                          count = static_cast<std::size_t>((endSource_ - firstSource_) * words_);
        if (std::abs(dx_) < 64) {
            // The lines lie one after another: they move as one.
            lanes::MoveWords(before_.Low(firstSource_), count, dx_, &low_[at]);
            lanes::MoveWords(before_.High(firstSource_), count, dx_, &high_[at]);
        } else {
            for (int y = firstSource_; y < endSource_; ++y) {
                const std::size_t line = static_cast<std::size_t>(y * words_);
                before_.Shifted(y, dx_, &low_[line], &high_[line]);
            }
        }
    }
    const int width = after_.Width();
    for (int w = 0; w < words_; ++w)
        mask_[static_cast<std::size_t>(w)] = lanes::OverlapBits(width, w, dx_);
    // The table spares a division per count: at width 256 and dx 16, 30 differing pixels of 240
    // become 32 of 256. The divisor needs |dx| below the width.
    for (int differ = 0; differ <= width; ++differ)
        scaled_[static_cast<std::size_t>(differ)] =
            static_cast<std::uint16_t>(differ * width / (width - std::abs(dx_)));
}

int PairRuns::FirstDy(int y) const {
    return std::max(0, y + center_.dy - radius_) - y;
}

int PairRuns::Reach(int y) const {
    return std::max(0, std::min(lines_, y + center_.dy + radius_ + 1) - (y + FirstDy(y)));
}

void PairRuns::Count(int y, LineCounts* out) const {
    const std::size_t at = static_cast<std::size_t>((y + FirstDy(y)) * words_);
    CountRun({{after_.Low(y), after_.High(y), &low_[at], &high_[at], mask_.data(),
               weights_.LineLanes(y), words_},
              static_cast<std::size_t>(words_),
              Reach(y)},
             out);
}

}  // namespace registration
