#include "registration/band_motion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "registration/lanes.h"
#include "registration/line_runs.h"

namespace registration {
namespace {

// Frames share nothing when, at the band's best motion, more than this share
// of its pixels differ: a new room, a menu, a fade.
constexpr double kSceneChange = 0.3;
// A motion is doubtful when more than this share differ, or when it lies at
// the edge of the search: the frame may have moved farther.
constexpr double kDoubtful = 0.1;
// What straying one pixel from the band's motion before costs, in weighed
// mismatches.
constexpr long kSteady = 2;
// The cost of a motion that leaves too little of a band to compare.
constexpr long kNoMotion = std::numeric_limits<long>::max() / 4;
// A pruned look sums this many lines before it checks the limit again.
constexpr std::size_t kLinesAtOnce = 4;
// More than any band's sum: a line's pieces count at most 2 * kFull each,
// and a sum is scaled up by at most twice.
constexpr long kReach = long{1} << 30;

// The motions a search looks at, numbered row by row from its top-left.
class Candidates {
public:
    explicit Candidates(Search search) : search_(search), side_(2 * search.radius + 1) {}
    int Count() const { return side_ * side_; }
    Motion MotionOf(int k) const {
        return {search_.center.dx + k % side_ - search_.radius,
                search_.center.dy + k / side_ - search_.radius};
    }
    int IndexOf(Motion m) const {
        return (m.dy - search_.center.dy + search_.radius) * side_ + m.dx - search_.center.dx +
               search_.radius;
    }
    bool Holds(Motion m) const {
        return std::abs(m.dx - search_.center.dx) <= Across() &&
               std::abs(m.dy - search_.center.dy) <= Down();
    }
    int Side() const { return side_; }
    Motion First() const { return MotionOf(0); }
    bool AtEdge(Motion m) const {
        return std::abs(m.dx - search_.center.dx) == Across() ||
               std::abs(m.dy - search_.center.dy) == Down();
    }

private:
    int Across() const { return search_.across < 0 ? search_.radius : search_.across; }
    int Down() const { return search_.down < 0 ? search_.radius : search_.down; }
    Search search_;
    int side_;
};

// The lines of a band that a motion compares with lines of the same band:
// beyond it another layer scrolls otherwise.
struct Overlap {
    int first, end;
};
Overlap OverlapOf(const Band& band, int dy) {
    return {std::max(band.top, band.top - dy), std::min(band.bottom, band.bottom - dy)};
}

// Whether each axis of a motion lies between standing still and twice the
// playfield's: parallax scrolls the way the playfield does, slower or faster.
bool Along(Motion motion, Motion field) {
    auto within = [](int value, int limit) {
        return limit >= 0 ? value >= 0 && value <= 2 * limit : value <= 0 && value >= 2 * limit;
    };
    return within(motion.dx, field.dx) && within(motion.dy, field.dy);
}

// A band's sum at a motion is its weighed mismatches scaled to the band's
// whole weight; a motion that leaves less than half of the weight to compare
// has none.
bool Comparable(long compared, long weight) {
    return 2 * compared >= weight && compared > 0;
}

// A band's sums read from a pair's costs, every line at every motion.
class CostedSums {
public:
    CostedSums(const PairCosts& costs, const Band& band)
        : costs_(costs),
          band_(band),
          sums_(static_cast<std::size_t>(costs.Candidates()), kNoMotion) {
        long weight = 0;
        for (int y = band.top; y < band.bottom; ++y) weight += costs.Weight(y);
        // Line by line, each row of motions (one dy) read in order as the
        // costs lie: a motion's lines are those its dy keeps in the band.
        const int side = 2 * costs.Radius() + 1;
        std::vector<long> raw(sums_.size(), 0), compared(static_cast<std::size_t>(side), 0);
        for (int y = band.top; y < band.bottom; ++y)
            for (int row = 0; row < side; ++row) {
                const Overlap lines = OverlapOf(band, costs.MotionOf(row * side).dy);
                if (y < lines.first || y >= lines.end) continue;
                compared[static_cast<std::size_t>(row)] += costs.Weight(y);
                long* sums = &raw[static_cast<std::size_t>(row * side)];
                for (int column = 0; column < side; ++column)
                    sums[column] += costs.Weighed(y, row * side + column);
            }
        for (int k = 0; k < costs.Candidates(); ++k) {
            const long lines = compared[static_cast<std::size_t>(k / side)];
            if (Comparable(lines, weight))
                sums_[static_cast<std::size_t>(k)] =
                    raw[static_cast<std::size_t>(k)] * weight / lines;
        }
    }
    bool Valid(int k, Motion /*m*/) const {
        return sums_[static_cast<std::size_t>(k)] != kNoMotion;
    }
    long Sum(int k, Motion /*m*/, long /*limit*/) const {
        return sums_[static_cast<std::size_t>(k)];
    }
    // The share of the band's pixels that differ at motion k, m, sprites and all.
    double Share(int k, Motion m) const {
        const Overlap lines = OverlapOf(band_, m.dy);
        long differ = 0, compared = 0;
        for (int y = lines.first; y < lines.end; ++y)
            differ += costs_.Cost(y, k), compared += costs_.Width();
        return compared == 0 ? 0 : static_cast<double>(differ) / static_cast<double>(compared);
    }

private:
    const PairCosts& costs_;
    const Band& band_;
    std::vector<long> sums_;
};

// A band's sums costed line by line, the most weighty lines first, and only
// as far as the motion can still be the cheapest.
class PrunedSums {
public:
    PrunedSums(const PlaneFrame& before, const PlaneFrame& after, const PieceWeights& weights,
               const Band& band, Search search)
        : before_(before),
          after_(after),
          band_(band),
          words_(after.Words()),
          weights_(weights),
          below_(static_cast<std::size_t>(after.Height() + 1)) {
        std::vector<long> lineWeight(static_cast<std::size_t>(after.Height()));
        for (int y = band.top; y < band.bottom; ++y) {
            lineWeight[static_cast<std::size_t>(y)] = weights.TexturedWeight(after, y);
            // A line whose pieces all weigh nothing adds nothing to any sum.
            bool weighs = false;
            for (int w = 0; w < words_; ++w) weighs = weighs || weights.Lanes(y, w) != 0;
            if (weighs) order_.push_back(y);
        }
        SortHeaviestFirst(lineWeight);
        for (int y = 0; y < after.Height(); ++y)
            below_[static_cast<std::size_t>(y + 1)] =
                below_[static_cast<std::size_t>(y)] + lineWeight[static_cast<std::size_t>(y)];
        weight_ = Compared(band.top, band.bottom);
        const int side = 2 * search.radius + 1;
        for (int i = 0; i < side; ++i)
            for (int w = 0; w < words_; ++w)
                overlap_.push_back(
                    lanes::OverlapBits(after.Width(), w, search.center.dx + i - search.radius));
        firstDx_ = search.center.dx - search.radius;
    }

    bool Valid(int /*k*/, Motion m) const {
        const Overlap lines = OverlapOf(band_, m.dy);
        return Comparable(Compared(lines.first, lines.end), weight_);
    }
    // The sum exactly when it is below `limit`, or 0; otherwise some sum of at
    // least `limit`, which is more than 0.
    long Sum(int /*k*/, Motion m, long limit) const {
        const Overlap lines = OverlapOf(band_, m.dy);
        const long compared = Compared(lines.first, lines.end);
        // The scaled sum reaches the limit when raw * weight >= limit *
        // compared; no sum reaches one past kReach.
        const long reach = std::min(limit, kReach) * compared;
        long raw = 0;
        if (std::abs(m.dx) < 64) {
            // A few lines at a time: a sum that passes the limit may pass it
            // by more, and is given up all the same.
            const MovedLines moved{after_.Low(0),
                                   after_.High(0),
                                   before_.Low(0),
                                   before_.High(0),
                                   &overlap_[static_cast<std::size_t>((m.dx - firstDx_) * words_)],
                                   weights_.LineLanes(0),
                                   words_,
                                   m.dx,
                                   m.dy};
            std::array<int, kLinesAtOnce> ys{};
            std::size_t count = 0;
            for (const int y : order_) {
                if (y < lines.first || y >= lines.end) continue;
                ys[count++] = y;
                if (count < ys.size()) continue;
                raw += RobustMovedSum(moved, ys), count = 0;
                if (raw * weight_ >= reach) return raw * weight_ / compared;
            }
            raw += RobustMovedSum(moved, std::span(ys).first(count));
            return raw * weight_ / compared;
        }
        for (const int y : order_) {
            if (y < lines.first || y >= lines.end) continue;
            raw += LineRobust(y, m);
            if (raw * weight_ >= reach) break;
        }
        return raw * weight_ / compared;
    }
    double Share(int /*k*/, Motion m) const {
        const Overlap lines = OverlapOf(band_, m.dy);
        const int width = after_.Width(), overlap = width - std::abs(m.dx);
        long differ = 0, compared = 0;
        for (int y = lines.first; y < lines.end; ++y) {
            int bits = 0;
            for (int w = 0; w < words_; ++w) bits += lanes::BitCount(Differing(y, m, w));
            differ += bits * width / overlap, compared += width;
        }
        return compared == 0 ? 0 : static_cast<double>(differ) / static_cast<double>(compared);
    }

private:
    // The lines in order_, the heaviest first, those of one weight as they
    // were: sorted by counting, a line weighing at most every piece's whole.
    void SortHeaviestFirst(const std::vector<long>& lineWeight) {
        std::vector<int> sorted(order_.size()), starts;
        for (const int y : order_) {
            const auto weight = static_cast<std::size_t>(lineWeight[static_cast<std::size_t>(y)]);
            if (weight >= starts.size()) starts.resize(weight + 1);
            ++starts[weight];
        }
        // Each weight's first place, the heaviest at 0.
        std::size_t at = 0;
        for (std::size_t weight = starts.size(); weight-- > 0;) {
            const std::size_t count = starts[weight];
            starts[weight] = at, at += count;
        }
        for (const int y : order_)
            sorted[starts[static_cast<std::size_t>(lineWeight[static_cast<std::size_t>(y)])]++] = y;
        order_ = std::move(sorted);
    }
    long Compared(int first, int end) const {
        return first >= end ? 0
                            : below_[static_cast<std::size_t>(end)] -
                                  below_[static_cast<std::size_t>(first)];
    }
    // The pixels of word w of line y that differ from the frame before moved so.
    std::uint64_t Differing(int y, Motion m, int w) const {
        return after_.DifferFrom(before_, y, y + m.dy, m.dx, w) &
               overlap_[static_cast<std::size_t>((m.dx - firstDx_) * words_ + w)];
    }
    // A line moved farther than RobustMovedSum reaches, a word at a time.
    long LineRobust(int y, Motion m) const {
        long robust = 0;
        for (int w = 0; w < words_; ++w)
            robust += lanes::CappedSum(Differing(y, m, w), weights_.Lanes(y, w));
        return robust;
    }

    const PlaneFrame& before_;
    const PlaneFrame& after_;
    const Band& band_;
    int words_;
    const PieceWeights& weights_;
    std::vector<long> below_;             // the textured weight of the lines above each
    std::vector<int> order_;              // the band's lines, most weighty first
    std::vector<std::uint64_t> overlap_;  // a dx each, a word each
    long weight_ = 0;
    int firstDx_ = 0;
};

// The band's cheapest motion, priced for straying from the one before. Ties
// go to the motion before, then to standing still, then to the first. A
// motion is costed only as far as it can still win, except that a sum of 0
// is always told: a band most of whose motions cost nothing shows none.
//
// A `hint`, a motion likely the cheapest, is priced first, so that the look
// gives others up sooner; the choice is the same: a motion that the scan
// reaches before the hint and that costs as much wins over it, as it would
// have without the hint.
template <class Sums>
BandMotion Choose(const Sums& sums, const Candidates& candidates, Motion before,
                  std::optional<Motion> along, std::optional<Motion> hint = std::nullopt) {
    auto valid = [&](int k, Motion m) {
        return candidates.Holds(m) && sums.Valid(k, m) && (!along || Along(m, *along));
    };
    auto steady = [&](Motion m) {
        return kSteady * (std::abs(m.dx - before.dx) + std::abs(m.dy - before.dy));
    };
    const Motion still{0, 0};
    const int stillIndex =
        candidates.Holds(still) ? candidates.IndexOf(still) : candidates.Count() / 2;
    int chosen = candidates.Holds(before) ? candidates.IndexOf(before) : stillIndex;
    if (!valid(chosen, candidates.MotionOf(chosen))) chosen = stillIndex;
    Motion motion = candidates.MotionOf(chosen);
    long chosenSum = valid(chosen, motion) ? sums.Sum(chosen, motion, kNoMotion) : kNoMotion;
    long priced = chosenSum + steady(motion);
    // Whether the motion chosen so far is the hint, which ties go against.
    bool hinted = false;
    if (hint && valid(candidates.IndexOf(*hint), *hint)) {
        const long limit = priced - steady(*hint);
        const long sum = sums.Sum(candidates.IndexOf(*hint), *hint, std::max(limit, 1L));
        if (sum < limit)
            chosen = candidates.IndexOf(*hint), motion = *hint, chosenSum = sum,
            priced = sum + steady(*hint), hinted = true;
    }
    long zeros = 0, compared = 0;
    // Row by row from the top-left, as the candidates are numbered.
    const Motion first = candidates.First();
    for (int k = 0, row = 0; row < candidates.Side(); ++row)
        for (int column = 0; column < candidates.Side(); ++column, ++k) {
            const Motion m{first.dx + column, first.dy + row};
            if (!valid(k, m)) continue;
            ++compared;
            // Before the hint, a motion that costs as much wins over it.
            const bool tieWins = hinted && k < chosen;
            const long limit = priced - steady(m) + (tieWins ? 1 : 0);
            const long sum = sums.Sum(k, m, std::max(limit, 1L));
            zeros += sum == 0;
            if (sum < limit)
                chosen = k, motion = m, chosenSum = sum, priced = sum + steady(m), hinted = false;
        }
    // Nothing in the band to tell a motion by: most motions fit it. It keeps
    // the motion before, unless the playfield's motion rules that out (the
    // playfield stopped, and the band with it): then the nearest it allows.
    if (zeros > compared / 2 || compared == 0) {
        const bool allowed = !along || Along(before, *along) || compared == 0;
        return {allowed ? before : motion, true, 0, false, 0, false};
    }
    const double share = sums.Share(chosen, motion);
    return {motion,    share <= kSceneChange,
            chosenSum, candidates.AtEdge(motion) || share > kDoubtful,
            share,     true};
}

}  // namespace

BandMotion MotionOfBand(const PairCosts& costs, const Band& band, Motion before,
                        std::optional<Motion> along) {
    return MotionOfBand(costs, band, {costs.Radius(), costs.Center()}, before, along);
}

BandMotion MotionOfBand(const PairCosts& costs, const Band& band, Search search, Motion before,
                        std::optional<Motion> along, std::optional<Motion> hint) {
    return Choose(CostedSums(costs, band), Candidates(search), before, along, hint);
}

BandMotion MotionOfBand(const PlaneFrame& before, const PlaneFrame& after,
                        const PieceWeights& weights, const Band& band, Search search,
                        Motion motionBefore, std::optional<Motion> along,
                        std::optional<Motion> hint) {
    return Choose(PrunedSums(before, after, weights, band, search), Candidates(search),
                  motionBefore, along, hint);
}

}  // namespace registration
