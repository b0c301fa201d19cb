#include "level/tracks.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "level/in_parallel.h"

namespace level {
namespace {

// A motion found farther away must cost this many times less than the best
// near one.
constexpr long kFarBetter = 2;
// How far two steps may be off the straight way from the first frame to the
// third, and still be checked.
constexpr int kCheckRadius = 2;
// The straight way beats two steps that disagree with it when the two steps
// cost this many times as much.
constexpr long kClearlyBetter = 2;
// What a band's steps most often cost, at least: a band whose steps cost
// nothing still fits badly somewhere.
constexpr long kLeastTypical = 8;
// Where the bands jumped, a band fits badly at this many times what its
// steps most often cost.
constexpr long kBadFit = 4;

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
      steps_(frames.size()),
      leftOut_(frames.size(), LeftOut::No) {
    if (frames.empty()) return;
    StartRegion(0);
    for (std::size_t t = 1; t < frames.size(); ++t) Step(t);
    // The other bands follow the playfield's steps, each on its own, on
    // every core: none of them steers the playfield.
    std::vector<BandSteps> steps(bands.size());
    InParallel(bands.size(), [&](std::size_t b) {
        if (b != main_) steps[b] = LookAlong(b);
    });
    const std::vector<bool> jumped = Jumped(steps);
    Relocate(jumped);
    InParallel(bands.size(), [&](std::size_t b) {
        if (b != main_) Follow(b, std::move(steps[b]), jumped);
    });
    // A torn frame is in no map.
    for (std::size_t t = 0; t < frames.size(); ++t)
        if (leftOut_[t] != LeftOut::No)
            for (auto& band : places_) band[t].reset();
}

void Tracks::Step(std::size_t t) {
    BandMotion found = Look(last_, t, main_, {kNearRadius, {}}, motion_);
    if (found.doubtful) {
        // Farther away, a motion must fit far better than the best near one:
        // among so many, one fits fairly well by chance.
        const BandMotion farther = Look(last_, t, main_, {kFarRadius, {}}, motion_);
        if (farther.matched && (!found.matched || farther.cost * kFarBetter < found.cost))
            found = farther;
    }
    if (!found.matched) {
        StartRegion(t);
        return;
    }
    const Place& from = *places_[main_][last_];
    places_[main_][t] = Place{from.region, from.x + found.motion.dx, from.y + found.motion.dy};
    motion_ = found.motion;
    steps_[t] = {last_, found.motion};
    followed_ += found.told;
    if (before_)
        CheckLast(t, found.motion);
    else
        before_ = last_, lastMotion_ = found.motion;
    last_ = t;
}

BandMotion Tracks::Look(std::size_t from, std::size_t to, std::size_t b, Search search,
                        Motion before, std::optional<Motion> along) const {
    const Band& band = bands_[b];
    if (looking_ == Looking::Pruned)
        return MotionOfBand(*frames_[from], *frames_[to], weights_, band, search, before, along);
    const PairCosts costs(*frames_[from], *frames_[to], search.radius, &weights_, search.center,
                          band.top, band.bottom);
    return MotionOfBand(costs, band, search, before, along);
}

void Tracks::CheckLast(std::size_t t, Motion motion) {
    // Over two steps the frames must move as far as from the frame before
    // the last one straight to this one. When they do not, the last frame
    // was drawn with two scrolls (torn) or misread: it is left out, and this
    // one is placed from the frame before it.
    const Motion sum{lastMotion_.dx + motion.dx, lastMotion_.dy + motion.dy};
    const BandMotion direct = Look(*before_, t, main_, {kCheckRadius, sum}, sum);
    if (direct.motion == sum) {
        before_ = last_, lastMotion_ = motion;
        return;
    }
    // Unless the straight way fits clearly better than the two steps, the
    // two steps stand: the frame before the last may be the torn one, its
    // two parts fitting two motions about as well, and the steps from it
    // went by the part the last frame shows.
    const BandMotion twoSteps = Look(*before_, t, main_, {0, sum}, sum);
    if (twoSteps.cost <= kClearlyBetter * direct.cost) {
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
    places_[main_][t] = Place{regions_, 0, 0};
    motion_ = {};
    steps_[t] = {t, {}};
    ++regions_;
}

Tracks::BandSteps Tracks::LookAlong(std::size_t b) const {
    BandSteps steps{std::vector<std::optional<BandMotion>>(frames_.size()), 0};
    if (bands_[b].still) return steps;
    Motion motion{};
    std::vector<long> costs;
    for (std::size_t t = 0; t < frames_.size(); ++t) {
        const PlayfieldStep& step = steps_[t];
        if (step.from == t) motion = {};
        if (!step.from || step.from == t) continue;
        const BandMotion look = Look(*step.from, t, b, {kNearRadius, {}}, motion, step.motion);
        steps.looks[t] = look, motion = look.motion;
        costs.push_back(look.cost);
    }
    if (costs.empty()) return steps;
    // What the band's steps cost most often: a long session's many jumps
    // are still few of its steps.
    std::nth_element(costs.begin(), costs.begin() + static_cast<std::ptrdiff_t>(costs.size() / 2),
                     costs.end());
    steps.typical = std::max(costs[costs.size() / 2], kLeastTypical);
    return steps;
}

void Tracks::Follow(std::size_t b, BandSteps steps, const std::vector<bool>& jumped) {
    std::vector<bool> cuts(frames_.size());
    for (std::size_t t = 0; t < frames_.size(); ++t) {
        std::optional<BandMotion>& look = steps.looks[t];
        if (!jumped[t] || !look || look->cost <= kBadFit * steps.typical) continue;
        // Where the bands jumped (a game restarting resets its scrolls), a
        // band that fits badly looks farther along either axis, staying on
        // the other (a sparse band fits some motion every way by chance).
        // It takes a motion that fits as its steps usually do, or else
        // starts anew.
        std::optional<BandMotion> best;
        for (const Search far :
             {Search{kFarRadius, {}, kFarRadius, 0}, Search{kFarRadius, {}, 0, kFarRadius}}) {
            const BandMotion found = Look(*steps_[t].from, t, b, far, Motion{});
            if (found.matched && found.told && found.cost <= steps.typical &&
                (!best || found.cost < best->cost))
                best = found;
        }
        if (best)
            look = best;
        else
            cuts[t] = true;
    }
    std::size_t region = regions_;  // the band's own regions follow the playfield's
    for (std::size_t t = 0; t < frames_.size(); ++t) {
        const PlayfieldStep& step = steps_[t];
        if (step.from == t) {  // a region starts
            places_[b][t] = places_[main_][t];
            continue;
        }
        if (!step.from) continue;  // the playfield left it out
        if (cuts[t]) {
            places_[b][t] = Place{region++, 0, 0};
            continue;
        }
        const Motion m = steps.looks[t] ? steps.looks[t]->motion : Motion{};
        const Place& before = *places_[b][*step.from];
        places_[b][t] = Place{before.region, before.x + m.dx, before.y + m.dy};
    }
}

}  // namespace level
