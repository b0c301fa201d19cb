#include "registration/pair_summary.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "registration/lanes.h"
#include "registration/line_runs.h"
#include "registration/pair_runs.h"

namespace registration {
namespace {

constexpr std::uint16_t kNone = PairCosts::kNone;
// A motion's number takes this many bits: radii up to 10.
constexpr int kMotionBits = 9;

// What one counted line shows over all motions.
struct LineSummary {
    std::uint16_t still = kNone;  // its cost standing still
    std::uint16_t least = kNone;  // its cheapest cost
    // Its cheapest robust cost, above the first motion at which that is.
    std::uint32_t key = ~std::uint32_t{0};
    std::uint16_t LeastRobust() const { return static_cast<std::uint16_t>(key >> kMotionBits); }
    int Cheapest() const { return static_cast<int>(key & ((1u << kMotionBits) - 1)); }
};

// The lines that tell a motion (textured), and those that some motion moves
// off the frame, counted at every motion as PairCosts counts them: robust
// counts kept motion by motion, and the least of each line kept as they come.
class CountedLines {
public:
    CountedLines(const PlaneFrame& before, const PlaneFrame& after, int radius,
                 const PieceWeights& weights)
        : side_(2 * radius + 1), slot_(static_cast<std::size_t>(after.Height()), -1) {
        if (side_ * side_ > 1 << kMotionBits)
            throw std::invalid_argument("a pair's summary looks no farther than 10 pixels");
        const int lines = after.Height();
        for (int y = 0; y < lines; ++y)
            if (after.Textured(y) || y - radius < 0 || y + radius >= lines)
                slot_[static_cast<std::size_t>(y)] = static_cast<int>(summaries_.size()),
                summaries_.emplace_back();
        // Every motion of a line is written below, but those that move a
        // line near the top or bottom off the frame.
        robust_ = std::make_unique_for_overwrite<std::uint16_t[]>(summaries_.size() * Candidates());
        for (int y = 0; y < lines; ++y)
            if (Counted(y) && (y - radius < 0 || y + radius >= lines))
                std::fill_n(&robust_[Slot(y) * Candidates()], Candidates(), kNone);
        PairRuns runs(before, after, weights, radius, {}, 0, lines);
        std::vector<LineCounts> counts(static_cast<std::size_t>(side_));
        for (int i = 0; i < side_; ++i) {
            runs.MoveTo(i);
            for (int y = 0; y < lines; ++y)
                if (Counted(y)) Add(runs, i, y, counts.data());
        }
    }

    bool Counted(int y) const { return slot_[static_cast<std::size_t>(y)] >= 0; }
    const LineSummary& Of(int y) const { return summaries_[Slot(y)]; }
    // PairCosts::Weighed of line y at motion k.
    std::uint16_t Weighed(int y, int k) const {
        const std::uint16_t robust = robust_[Slot(y) * Candidates() + Stored(k)];
        return robust == kNone ? Of(y).LeastRobust() : robust;
    }

private:
    std::size_t Candidates() const { return static_cast<std::size_t>(side_ * side_); }
    std::size_t Slot(int y) const {
        return static_cast<std::size_t>(slot_[static_cast<std::size_t>(y)]);
    }
    // A line's motions kept column by column (a dx's dys one after another),
    // as they are counted.
    std::size_t Stored(int k) const {
        return static_cast<std::size_t>(k % side_ * side_ + k / side_);
    }

    // Line y at the i-th dx, every dy its run reaches.
    void Add(const PairRuns& runs, int i, int y, LineCounts* counts) {
        const int reach = runs.Reach(y);
        if (reach == 0) return;
        runs.Count(y, counts);
        const int radius = side_ / 2, row = runs.FirstDy(y) + radius;
        LineSummary& line = summaries_[Slot(y)];
        std::uint16_t* robust =
            &robust_[Slot(y) * Candidates() + static_cast<std::size_t>(i * side_ + row)];
        std::uint16_t least = line.least;
        // The least robust cost and, of those tied, the first motion, as one
        // key: the cost above the motion's number.
        std::uint32_t key = line.key;
        for (int j = 0, k = row * side_ + i; j < reach; ++j, k += side_) {
            const auto weighed = static_cast<std::uint16_t>(counts[j].robust);
            robust[j] = weighed;
            least = std::min(least, runs.Scaled(counts[j].differ));
            key = std::min(key,
                           std::uint32_t{weighed} << kMotionBits | static_cast<std::uint32_t>(k));
        }
        line.least = least, line.key = key;
        if (i == radius && row <= radius && radius < row + reach)
            line.still = runs.Scaled(counts[radius - row].differ);
    }

    int side_;
    std::vector<int> slot_;  // each line's place among those counted; -1: not counted
    std::vector<LineSummary> summaries_;
    std::unique_ptr<std::uint16_t[]> robust_;  // a counted line's motions after another's
};

}  // namespace

PairSummary::PairSummary(const PlaneFrame& before, const PlaneFrame& after, int radius,
                         const PieceWeights& weights)
    : numbering_{radius, 2 * radius + 1, {}},
      lines_(after.Height()),
      moved_(static_cast<std::size_t>(lines_)),
      cheapest_(moved_.size(), 0) {
    const CountedLines lines(before, after, radius, weights);
    const int still = IndexOf({0, 0});
    kept_.push_back(still);
    for (int y = 0; y < lines_; ++y) {
        if (!after.Textured(y)) continue;  // tells no motion
        const LineSummary& line = lines.Of(y);
        moved_[static_cast<std::size_t>(y)] = line.still > line.least;
        cheapest_[static_cast<std::size_t>(y)] = line.Cheapest();
        if (std::find(kept_.begin(), kept_.end(), line.Cheapest()) == kept_.end())
            kept_.push_back(line.Cheapest());
    }
    // A line left uncounted lies where every motion keeps it on the frame:
    // its weighed cost is its robust count.
    const int words = after.Words();
    std::vector<std::uint64_t> overlap(static_cast<std::size_t>(words));
    for (const int k : kept_) {
        const Motion m = MotionOf(k);
        for (int w = 0; w < words; ++w)
            overlap[static_cast<std::size_t>(w)] = lanes::OverlapBits(after.Width(), w, m.dx);
        for (int y = 0; y < lines_; ++y) {
            if (lines.Counted(y)) {
                weighed_.push_back(lines.Weighed(y, k));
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

}  // namespace registration
