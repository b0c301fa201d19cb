#include "registration/playfield_walk.h"

#include <algorithm>
#include <cstdlib>

#include "io/cores.h"
#include "registration/in_parallel.h"

namespace registration {
namespace {

// A motion found farther away must cost this many times less than the best
// near one.
constexpr long kFarBetter = 2;
// How far two steps may be off the straight way from the first frame to the
// third, and still be checked.
constexpr int kCheckRadius = 2;
// A fast scroll keeps its speed: a step farther away that differs from the
// one before by at most this much each way goes on as the walk went.
constexpr int kKeptSpeed = 2;
// The straight way beats two steps that disagree with it when the two steps
// cost this many times as much.
constexpr long kClearlyBetter = 2;
// A part of the walk has at least this many frames: where parts meet, a
// step or two is walked again.
constexpr std::size_t kLeastPart = 32;

// Where the walk stands: all that the next step depends on.
struct WalkState {
    std::size_t last = 0;               // the last frame placed
    std::optional<std::size_t> before;  // the one before it, in its region
    Motion lastMotion;                  // the playfield's motion from before to last
    Motion motion;                      // its last motion, which the next look keeps to
    bool operator==(const WalkState& other) const {
        return last == other.last && before == other.before && motion == other.motion &&
               (!before || lastMotion == other.lastMotion);
    }
};

// One step after another from a state.
class Walker {
public:
    Walker(const PlayfieldLook& look, WalkState state) : look_(look), state_(state) {}
    const WalkState& State() const { return state_; }

    WalkStep Step(std::size_t t) {
        BandMotion found = look_(state_.last, t, {kNearRadius, {}}, state_.motion);
        if (found.doubtful) {
            // Farther away, a motion must fit far better than the best near
            // one, and fit well or go on as the walk went (a fast scroll
            // keeps its speed): among so many, one fits fairly well by
            // chance (a cut to another room of sparse text and blank space).
            const BandMotion farther = look_(state_.last, t, {kFarRadius, {}}, state_.motion);
            const bool goesOn = std::abs(farther.motion.dx - state_.motion.dx) <= kKeptSpeed &&
                                std::abs(farther.motion.dy - state_.motion.dy) <= kKeptSpeed;
            if (farther.matched && (!farther.doubtful || goesOn) &&
                (!found.matched || farther.cost * kFarBetter < found.cost))
                found = farther;
        }
        if (!found.matched) {
            state_ = {t, std::nullopt, {}, {}};
            return {t, {}, t, {}, false, std::nullopt};
        }
        WalkStep step{state_.last, found.motion, state_.last, found.motion, found.told, {}};
        state_.motion = found.motion;
        if (state_.before)
            CheckLast(t, step);
        else
            state_.before = state_.last, state_.lastMotion = found.motion;
        state_.last = t;
        return step;
    }

private:
    // Over two steps the frames must move as far as from the frame before
    // the last one straight to this one. When they do not, the last frame
    // was drawn with two scrolls (torn) or misread: it is left out, and this
    // one is placed from the frame before it.
    void CheckLast(std::size_t t, WalkStep& step) {
        const Motion sum{state_.lastMotion.dx + step.motion.dx,
                         state_.lastMotion.dy + step.motion.dy};
        const BandMotion direct = look_(*state_.before, t, {kCheckRadius, sum}, sum);
        // Unless the straight way fits clearly better than the two steps,
        // the two steps stand: the frame before the last may be the torn
        // one, its two parts fitting two motions about as well, and the steps
        // from it went by the part the last frame shows.
        if (direct.motion == sum ||
            look_(*state_.before, t, {0, sum}, sum).cost <= kClearlyBetter * direct.cost) {
            state_.before = state_.last, state_.lastMotion = step.motion;
            return;
        }
        step.torn = state_.last;
        step.placedFrom = *state_.before, step.placedBy = direct.motion;
        state_.lastMotion = direct.motion;
    }

    const PlayfieldLook& look_;
    WalkState state_;
};

// Frames first to end - 1 walked from a state, with the state before each.
struct WalkedPart {
    std::vector<WalkState> states;
    std::vector<WalkStep> steps;
    WalkState end;
};

WalkedPart WalkPart(const PlayfieldLook& look, WalkState state, std::size_t first,
                    std::size_t end) {
    Walker walker(look, state);
    WalkedPart part;
    for (std::size_t t = first; t < end; ++t) {
        part.states.push_back(walker.State());
        part.steps.push_back(walker.Step(t));
    }
    part.end = walker.State();
    return part;
}

}  // namespace

std::vector<WalkStep> WalkPlayfield(std::size_t frames, const PlayfieldLook& look,
                                    std::size_t parts) {
    std::vector<WalkStep> steps;
    if (frames == 0) return steps;
    steps.push_back({0, {}, 0, {}, false, std::nullopt});  // the first region starts
    if (parts == 0) parts = io::UsableCores();
    parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>((frames - 1) / kLeastPart, 1));
    std::vector<std::size_t> starts;
    for (std::size_t p = 0; p <= parts; ++p) starts.push_back(1 + p * (frames - 1) / parts);
    // The first part starts where the walk does; the others from a guess:
    // the frame before placed, not yet checked, the playfield at rest.
    std::vector<WalkedPart> walked(parts);
    InParallel(parts, [&](std::size_t p) {
        walked[p] = WalkPart(look, {starts[p] - 1, std::nullopt, {}, {}}, starts[p], starts[p + 1]);
    });
    WalkState state = walked[0].end;
    steps.insert(steps.end(), walked[0].steps.begin(), walked[0].steps.end());
    for (std::size_t p = 1; p < parts; ++p) {
        const WalkedPart& part = walked[p];
        Walker walker(look, state);
        std::size_t i = 0;
        for (; i < part.steps.size() && !(walker.State() == part.states[i]); ++i)
            steps.push_back(walker.Step(starts[p] + i));
        steps.insert(steps.end(), part.steps.begin() + static_cast<std::ptrdiff_t>(i),
                     part.steps.end());
        state = i < part.steps.size() ? part.end : walker.State();
    }
    return steps;
}

}  // namespace registration
