#include "level/tracks.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace level {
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
// A motion found farther away must cost this many times less than the best
// near one.
constexpr long kFarBetter = 2;
// The cost of a motion that leaves too little of a band to compare.
constexpr long kNoMotion = std::numeric_limits<long>::max() / 4;
// A torn frame has at least this many lines of background drawn with the
// other scroll, weighing at least 1 / kTornShare of the band's.
constexpr int kTornLines = 4;
constexpr long kTornShare = 5;

}  // namespace

namespace {

// What each motion costs the band. A line is compared only with a line of its
// own band: beyond it another layer scrolls otherwise. The sum is scaled to
// the band's whole weight; a motion that leaves less than half of it to
// compare costs kNoMotion.
std::vector<long> BandSums(const PairCosts& costs, const Band& band) {
    long weight = 0;
    for (int y = band.top; y < band.bottom; ++y) weight += costs.Weight(y);
    std::vector<long> sums(static_cast<std::size_t>(costs.Candidates()), kNoMotion);
    for (int k = 0; k < costs.Candidates(); ++k) {
        const int dy = costs.MotionOf(k).dy;
        const int first = std::max(band.top, band.top - dy);
        const int end = std::min(band.bottom, band.bottom - dy);
        long sum = 0, compared = 0;
        for (int y = first; y < end; ++y) sum += costs.Weighed(y, k), compared += costs.Weight(y);
        if (2 * compared >= weight && compared > 0)
            sums[static_cast<std::size_t>(k)] = sum * weight / compared;
    }
    return sums;
}

// Whether each axis of a motion lies between standing still and twice the
// playfield's: parallax scrolls the way the playfield does, slower or faster.
bool Along(Motion motion, Motion field) {
    auto within = [](int value, int limit) {
        return limit >= 0 ? value >= 0 && value <= 2 * limit : value <= 0 && value >= 2 * limit;
    };
    return within(motion.dx, field.dx) && within(motion.dy, field.dy);
}

long Median(std::vector<long> sums) {
    sums.erase(std::remove(sums.begin(), sums.end(), kNoMotion), sums.end());
    if (sums.empty()) return 0;
    const auto middle = sums.begin() + static_cast<std::ptrdiff_t>(sums.size() / 2);
    std::nth_element(sums.begin(), middle, sums.end());
    return *middle;
}

}  // namespace

BandMotion MotionOfBand(const PairCosts& costs, const Band& band, Motion before,
                        std::optional<Motion> along) {
    std::vector<long> sums = BandSums(costs, band);
    if (along)
        for (int k = 0; k < costs.Candidates(); ++k)
            if (!Along(costs.MotionOf(k), *along)) sums[static_cast<std::size_t>(k)] = kNoMotion;
    if (Median(sums) == 0) return {before, true, 0};  // nothing in the band to tell a motion by
    // A band keeps its motion unless the pixels say otherwise: a sparse band
    // must not wander off where a few pixels fit as well. Ties go to the
    // motion before, then to standing still, then to the first.
    auto priced = [&](int k) {
        const Motion m = costs.MotionOf(k);
        return sums[static_cast<std::size_t>(k)] +
               kSteady * (std::abs(m.dx - before.dx) + std::abs(m.dy - before.dy));
    };
    int chosen = costs.Holds(before) ? costs.IndexOf(before) : costs.IndexOf({0, 0});
    if (sums[static_cast<std::size_t>(chosen)] == kNoMotion) chosen = costs.IndexOf({0, 0});
    for (int k = 0; k < costs.Candidates(); ++k)
        if (sums[static_cast<std::size_t>(k)] != kNoMotion && priced(k) < priced(chosen))
            chosen = k;
    const Motion motion = costs.MotionOf(chosen);
    // The share of the band's pixels that differ there, sprites and all.
    long differ = 0, compared = 0;
    for (int y = std::max(band.top, band.top - motion.dy);
         y < std::min(band.bottom, band.bottom - motion.dy); ++y)
        differ += costs.Cost(y, chosen), compared += costs.Width();
    const double share =
        compared == 0 ? 0 : static_cast<double>(differ) / static_cast<double>(compared);
    const bool edge =
        std::abs(motion.dx) == costs.Radius() || std::abs(motion.dy) == costs.Radius();
    return {motion, share <= kSceneChange, sums[static_cast<std::size_t>(chosen)],
            edge || share > kDoubtful, share};
}

bool Torn(const PairCosts& costs, const Band& band, Motion motion, Motion before) {
    // The band's lines that show background, at least a piece's worth
    // (sprites weigh less), top to bottom.
    std::vector<int> shown;
    long weight = 0;
    for (int y = band.top; y < band.bottom; ++y)
        if (costs.Weight(y) >= PieceWeights::kFull) shown.push_back(y), weight += costs.Weight(y);
    const int k = costs.IndexOf(motion);
    auto fits = [&](int y, int other) {
        return costs.Robust(y, other) != PairCosts::kNone &&
               costs.Robust(y, other) <= costs.LeastRobust(y);
    };
    // The run of lines that do not fit, from one end, if one other motion
    // fits them all and they weigh enough.
    auto run = [&](auto begin, auto end) {
        std::vector<bool> common(static_cast<std::size_t>(costs.Candidates()), true);
        int count = 0;
        long runWeight = 0;
        for (auto it = begin; it != end && !fits(*it, k); ++it, ++count) {
            runWeight += costs.Weight(*it);
            for (int other = 0; other < costs.Candidates(); ++other)
                common[static_cast<std::size_t>(other)] =
                    common[static_cast<std::size_t>(other)] && fits(*it, other);
        }
        // The lines drawn before the game wrote the scroll show the scroll of
        // the frame before: no motion, or the motion before that.
        const bool shared =
            common[static_cast<std::size_t>(costs.IndexOf({0, 0}))] ||
            (costs.Holds(before) && common[static_cast<std::size_t>(costs.IndexOf(before))]);
        return count >= kTornLines && shared && runWeight * kTornShare >= weight ? count : 0;
    };
    const int top = run(shown.begin(), shown.end());
    const int bottom = run(shown.rbegin(), shown.rend());
    return (top > 0 || bottom > 0) && top + bottom + kTornLines <= static_cast<int>(shown.size());
}

Tracks::Tracks(const std::vector<std::unique_ptr<PlaneFrame>>& frames,
               const std::vector<Band>& bands, std::size_t main, const PieceWeights& weights)
    : frames_(frames),
      bands_(bands),
      main_(main),
      places_(bands.size(), std::vector<std::optional<Place>>(frames.size())),
      motions_(bands.size()),
      leftOut_(frames.size(), LeftOut::No) {
    if (frames.empty()) return;
    StartRegion(0);
    std::size_t last = 0;  // the last frame placed
    for (std::size_t t = 1; t < frames.size(); ++t) {
        const PlaneFrame& after = *frames[t];
        std::optional<PairCosts> costs(std::in_place, *frames[last], after, kNearRadius, &weights);
        BandMotion found = MotionOfBand(*costs, bands[main], motions_[main]);
        if (found.doubtful) {
            // Farther away, a motion must fit far better than the best near
            // one: among so many, one fits fairly well by chance.
            PairCosts far(*frames[last], after, kFarRadius, &weights);
            const BandMotion farther = MotionOfBand(far, bands[main], motions_[main]);
            if (farther.matched && (!found.matched || farther.cost * kFarBetter < found.cost))
                found = farther, costs.emplace(std::move(far));
        }
        if (!found.matched) {
            StartRegion(t);
        } else if (Torn(*costs, bands[main], found.motion, motions_[main])) {
            leftOut_[t] = LeftOut::Torn;
            continue;
        } else {
            Follow(t, last, *costs, found.motion);
        }
        last = t;
    }
}

void Tracks::StartRegion(std::size_t t) {
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        places_[b][t] = Place{regions_, 0, 0};
        motions_[b] = {};
    }
    ++regions_;
}

void Tracks::Follow(std::size_t t, std::size_t last, const PairCosts& costs, Motion mainMotion) {
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        Motion motion{};
        if (b == main_)
            motion = mainMotion;
        else if (!bands_[b].still)
            motion = MotionOfBand(costs, bands_[b], motions_[b], mainMotion).motion;
        const Place& before = *places_[b][last];
        places_[b][t] = Place{before.region, before.x + motion.dx, before.y + motion.dy};
        motions_[b] = motion;
    }
}

}  // namespace level
