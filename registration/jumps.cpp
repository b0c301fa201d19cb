// Where the bands and the playfield jumped, past any look from the frame
// before (a game restarting resets its scrolls), and the playfield's frames
// from there moved to where the map of the frames before shows them.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "registration/layer_votes.h"
#include "registration/locate.h"
#include "registration/tracks.h"

namespace registration {
namespace {

// A band's step jumped when it costs this many times what its steps most
// often cost: sprites and changing pieces make a few steps dearer, never
// that much.
constexpr long kJump = 8;
// The playfield stands still along an axis when at most one step in this
// many moves along it.
constexpr std::size_t kStrayShare = 100;
// Where they jumped, the playfield is looked for on the map of the frames
// before, by this many frames from there on together.
constexpr std::size_t kAhead = 8;
// That map is of the frames shortly before, so that a long session's jumps
// do not each cost all of it: a game restarting goes back to where it was
// not long ago.
constexpr std::size_t kRecent = 256;

}  // namespace

std::vector<bool> Tracks::Jumped(const std::vector<BandSteps>& bands) const {
    std::vector<bool> jumped(frames_.size());
    for (const BandSteps& band : bands)
        for (std::size_t t = 0; t < band.looks.size(); ++t)
            if (band.looks[t] && band.looks[t]->cost > kJump * band.typical) {
                jumped[t] = true;
                // A game resets its bands' scrolls a frame or so apart.
                if (t + 1 < jumped.size()) jumped[t + 1] = true;
            }
    StrayedSteps(jumped);
    return jumped;
}

void Tracks::StrayedSteps(std::vector<bool>& jumped) const {
    // A step along an axis the playfield (nearly) never moves along: where
    // its jump showed nothing a near look could follow, a small wrong
    // motion fitted a sparse playfield, often across the axis. Steps are
    // told by the places (a check may have placed a frame from another).
    const std::vector<std::optional<Place>>& field = places_[main_];
    std::vector<std::pair<std::size_t, Motion>> moves;
    std::optional<std::size_t> last;
    for (std::size_t t = 0; t < frames_.size(); ++t) {
        if (!field[t] || leftOut_[t] != LeftOut::No) continue;
        if (last && field[*last]->region == field[t]->region)
            moves.push_back({t, {field[t]->x - field[*last]->x, field[t]->y - field[*last]->y}});
        last = t;
    }
    std::size_t across = 0, down = 0;
    for (const auto& [t, m] : moves) across += m.dx != 0, down += m.dy != 0;
    const bool stillAcross = across * kStrayShare <= moves.size(),
               stillDown = down * kStrayShare <= moves.size();
    for (const auto& [t, m] : moves)
        if ((stillAcross && m.dx != 0) || (stillDown && m.dy != 0)) jumped[t] = true;
}

void Tracks::Relocate(const std::vector<bool>& jumped) {
    for (std::size_t first = 1; first < frames_.size(); ++first) {
        if (!jumped[first]) continue;
        std::size_t end = first;
        while (end < frames_.size() && jumped[end]) ++end;
        RelocateRun(first, end);
        first = end;
    }
}

void Tracks::RelocateRun(std::size_t first, std::size_t end) {
    std::vector<std::optional<Place>>& field = places_[main_];
    auto kept = [&](std::size_t u, std::size_t region) {
        return field[u] && field[u]->region == region && leftOut_[u] == LeftOut::No;
    };
    auto placed = [&](std::size_t u) { return PlacedFrame{frames_[u], field[u]->x, field[u]->y}; };
    // A jump the pairs cannot see: the playfield may have gone back to where
    // it was, past any look from the frame before. The frames before the
    // run stay where they are: one map of them serves the run.
    std::optional<FlatMap> map;
    for (std::size_t t = first; t < end; ++t) {
        if (!field[t] || !kept(t, field[t]->region) || steps_[t].from == t) continue;
        const std::size_t region = field[t]->region;
        if (!map) {
            std::vector<std::pair<std::uint32_t, Place>> before;
            for (std::size_t u = first > kRecent ? first - kRecent : 0; u < first; ++u)
                if (kept(u, region)) before.push_back({static_cast<std::uint32_t>(u), *field[u]});
            if (before.empty()) return;
            map = VoteFlat(frames_, bands_[main_], std::move(before));
        }
        std::vector<PlacedFrame> ahead;
        for (std::size_t u = t; u < frames_.size() && ahead.size() < kAhead; ++u)
            if (kept(u, region)) ahead.push_back(placed(u));
        const std::optional<Motion> shift = JumpOnMap(*map, ahead, bands_[main_]);
        if (!shift) continue;
        // The frames of the run before this one that stayed may have shown
        // the jump already: they move too where they fit far better moved.
        std::size_t from = t;
        while (from > first && kept(from - 1, region) &&
               FitsBetterMoved(*map, placed(from - 1), bands_[main_], *shift))
            --from;
        // One that fits neither way straddles the jump (the background
        // jumped, its sprites not yet), as a torn frame does: it is left out.
        if (from > first && kept(from - 1, region) &&
            !FitsWhereItStands(*map, placed(from - 1), bands_[main_]))
            leftOut_[from - 1] = LeftOut::Torn;
        for (std::size_t u = from; u < frames_.size(); ++u)
            if (field[u] && field[u]->region == region)
                field[u]->x += shift->dx, field[u]->y += shift->dy;
    }
}

}  // namespace registration
