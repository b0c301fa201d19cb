#include "level/pair_summary.h"

#include <algorithm>
#include <stdexcept>

namespace level {

PairSummary::PairSummary(const PairCosts& costs, const PlaneFrame& after)
    : numbering_{costs.Radius(), 2 * costs.Radius() + 1, costs.Center()},
      lines_(costs.Lines()),
      moved_(static_cast<std::size_t>(lines_)),
      cheapest_(moved_.size(), 0) {
    const int still = costs.IndexOf({0, 0});
    kept_.push_back(still);
    for (int y = 0; y < lines_; ++y) {
        moved_[static_cast<std::size_t>(y)] = costs.Cost(y, still) > costs.Least(y);
        for (int k = 0; k < costs.Candidates(); ++k)
            if (costs.Robust(y, k) == costs.LeastRobust(y)) {
                cheapest_[static_cast<std::size_t>(y)] = k;
                break;
            }
        const int k = cheapest_[static_cast<std::size_t>(y)];
        if (after.Textured(y) && std::find(kept_.begin(), kept_.end(), k) == kept_.end())
            kept_.push_back(k);
    }
    for (const int k : kept_)
        for (int y = 0; y < lines_; ++y) weighed_.push_back(costs.Weighed(y, k));
}

const std::uint16_t* PairSummary::Weighed(int k) const {
    const auto kept = std::find(kept_.begin(), kept_.end(), k);
    if (kept == kept_.end()) throw std::logic_error("a pair's summary keeps no such motion");
    return &weighed_[static_cast<std::size_t>((kept - kept_.begin()) * lines_)];
}

}  // namespace level
