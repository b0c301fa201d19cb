#include "registration/tracks.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "registration/in_parallel.h"

namespace registration {
namespace {

// What a band's steps most often cost, at least: a band whose steps cost
// nothing still fits badly somewhere.
constexpr long kLeastTypical = 8;
// Where the bands jumped, a band fits badly at this many times what its
// steps most often cost.
constexpr long kBadFit = 4;

}  // namespace

Tracks::Tracks(const FrameStore& frames, const std::vector<Band>& bands, std::size_t main,
               const PieceWeights& weights, Looking looking, std::size_t parts,
               const std::vector<bool>& anew)
    : frames_(frames),
      bands_(bands),
      main_(main),
      weights_(weights),
      looking_(looking),
      places_(bands.size(), std::vector<std::optional<Place>>(frames.size())),
      steps_(frames.size()),
      leftOut_(frames.size(), LeftOut::No) {
    if (frames.empty()) return;
    PlacePlayfield(WalkPlayfield(
        frames.size(),
        [&](std::size_t from, std::size_t to, Search search, Motion before) {
            for (std::size_t t = from + 1; t <= to && t < anew.size(); ++t)
                if (anew[t]) return BandMotion{{}, false};
            return Look(from, to, main_, search, before);
        },
        parts));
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

void Tracks::PlacePlayfield(const std::vector<WalkStep>& walk) {
    std::vector<std::optional<Place>>& field = places_[main_];
    for (std::size_t t = 0; t < walk.size(); ++t) {
        const WalkStep& step = walk[t];
        steps_[t] = {step.from, step.motion};
        if (step.from == t) {
            field[t] = Place{regions_++, 0, 0};
            continue;
        }
        const Place& from = *field[step.placedFrom];
        field[t] = Place{from.region, from.x + step.placedBy.dx, from.y + step.placedBy.dy};
        followed_ += step.told;
        if (step.torn) leftOut_[*step.torn] = LeftOut::Torn;
    }
}

BandMotion Tracks::Look(std::size_t from, std::size_t to, std::size_t b, Search search,
                        Motion before, std::optional<Motion> along) const {
    const Band& band = bands_[b];
    const std::shared_ptr<const PlaneFrame> first = frames_[from], second = frames_[to];
    if (looking_ == Looking::Pruned)
        return MotionOfBand(*first, *second, weights_, band, search, before, along);
    const PairCosts costs(*first, *second, search.radius, &weights_, search.center, band.top,
                          band.bottom);
    return MotionOfBand(costs, band, search, before, along);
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

}  // namespace registration
