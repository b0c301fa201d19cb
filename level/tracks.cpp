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
// How far two steps may be off the straight way from the first frame to the
// third, and still be checked.
constexpr int kCheckRadius = 2;
// How far around a band's motion before the quick look goes.
constexpr int kQuickRadius = 1;
// A motion fits a band clearly when its weighed mismatches stay under this
// share of the band's whole weight: a wrong one mismatches nearly every
// textured piece.
constexpr long kClearFit = 16;
// The cost of a motion that leaves too little of a band to compare.
constexpr long kNoMotion = std::numeric_limits<long>::max() / 4;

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
    // Nothing in the band to tell a motion by.
    if (Median(sums) == 0) return {before, true, 0, false, 0, false};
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
    const Motion center = costs.Center();
    const bool edge = std::abs(motion.dx - center.dx) == costs.Radius() ||
                      std::abs(motion.dy - center.dy) == costs.Radius();
    return {motion, share <= kSceneChange, sums[static_cast<std::size_t>(chosen)],
            edge || share > kDoubtful, share};
}

namespace {

// Whether no motion beyond the quick look can cost less than the one it
// found: each costs at least its steadiness price.
bool Cheapest(const BandMotion& found, Motion before) {
    const long priced = found.cost + kSteady * (std::abs(found.motion.dx - before.dx) +
                                                std::abs(found.motion.dy - before.dy));
    return priced < kSteady * (kQuickRadius + 1);
}

// Whether the quick look found a motion that fits the band clearly, with
// every motion around it worse: the few pixels that differ are sprites.
// Elsewhere the background shows other pictures, and costs far more.
bool Clear(const BandMotion& found, const PairCosts& costs, const Band& band) {
    long weight = 0;
    for (int y = band.top; y < band.bottom; ++y) weight += costs.Weight(y);
    return !found.doubtful && found.cost * kClearFit <= weight;
}

}  // namespace

Tracks::Tracks(const std::vector<std::unique_ptr<PlaneFrame>>& frames,
               const std::vector<Band>& bands, std::size_t main, const PieceWeights& weights,
               Looking looking)
    : frames_(frames),
      bands_(bands),
      main_(main),
      weights_(weights),
      looking_(looking),
      places_(bands.size(), std::vector<std::optional<Place>>(frames.size())),
      motions_(bands.size()),
      leftOut_(frames.size(), LeftOut::No) {
    if (frames.empty()) return;
    StartRegion(0);
    for (std::size_t t = 1; t < frames.size(); ++t) Step(t);
    // A torn frame is in no map.
    for (std::size_t t = 0; t < frames.size(); ++t)
        if (leftOut_[t] != LeftOut::No)
            for (auto& band : places_) band[t].reset();
}

void Tracks::Step(std::size_t t) {
    const Band& band = bands_[main_];
    BandMotion found = Near(last_, t, main_, std::nullopt);
    if (found.doubtful) {
        // Farther away, a motion must fit far better than the best near one:
        // among so many, one fits fairly well by chance.
        const PairCosts far(*frames_[last_], *frames_[t], kFarRadius, &weights_, {}, band.top,
                            band.bottom);
        const BandMotion farther = MotionOfBand(far, band, motions_[main_]);
        if (farther.matched && (!found.matched || farther.cost * kFarBetter < found.cost))
            found = farther;
    }
    if (!found.matched) {
        StartRegion(t);
        return;
    }
    Follow(t, last_, found.motion);
    followed_ += found.told;
    if (before_)
        CheckLast(t, found.motion);
    else
        before_ = last_, lastMotion_ = found.motion;
    last_ = t;
}

BandMotion Tracks::Near(std::size_t from, std::size_t to, std::size_t b,
                        std::optional<Motion> along) const {
    const Band& band = bands_[b];
    const Motion before = motions_[b];
    const bool inside = std::abs(before.dx) + kQuickRadius <= kNearRadius &&
                        std::abs(before.dy) + kQuickRadius <= kNearRadius;
    if (looking_ == Looking::Quick && inside) {
        const PairCosts around(*frames_[from], *frames_[to], kQuickRadius, &weights_, before,
                               band.top, band.bottom);
        BandMotion found = MotionOfBand(around, band, before, along);
        if (found.told && (Cheapest(found, before) || Clear(found, around, band))) {
            // Doubtful as the plain look would find it: at the edge of the
            // near motions, not of the quick look's.
            found.doubtful = found.differ > kDoubtful || std::abs(found.motion.dx) == kNearRadius ||
                             std::abs(found.motion.dy) == kNearRadius;
            return found;
        }
    }
    const PairCosts near(*frames_[from], *frames_[to], kNearRadius, &weights_, {}, band.top,
                         band.bottom);
    return MotionOfBand(near, band, before, along);
}

void Tracks::CheckLast(std::size_t t, Motion motion) {
    // Over two steps the frames must move as far as from the frame before
    // the last one straight to this one. When they do not, the last frame
    // was drawn with two scrolls (torn) or misread: it is left out, and this
    // one is placed from the frame before it.
    const Motion sum{lastMotion_.dx + motion.dx, lastMotion_.dy + motion.dy};
    const PairCosts straight(*frames_[*before_], *frames_[t], kCheckRadius, &weights_, sum,
                             bands_[main_].top, bands_[main_].bottom);
    const BandMotion direct = MotionOfBand(straight, bands_[main_], sum);
    if (direct.motion == sum) {
        before_ = last_, lastMotion_ = motion;
        return;
    }
    leftOut_[last_] = LeftOut::Torn;
    const Place& from = *places_[main_][*before_];
    places_[main_][t] = Place{from.region, from.x + direct.motion.dx, from.y + direct.motion.dy};
    lastMotion_ = direct.motion;
}

void Tracks::StartRegion(std::size_t t) {
    before_.reset();
    last_ = t;
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        places_[b][t] = Place{regions_, 0, 0};
        motions_[b] = {};
    }
    ++regions_;
}

void Tracks::Follow(std::size_t t, std::size_t last, Motion mainMotion) {
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        Motion motion{};
        if (b == main_)
            motion = mainMotion;
        else if (!bands_[b].still)
            motion = Near(last, t, b, mainMotion).motion;
        const Place& before = *places_[b][last];
        places_[b][t] = Place{before.region, before.x + motion.dx, before.y + motion.dy};
        motions_[b] = motion;
    }
}

}  // namespace level
