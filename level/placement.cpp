#include "level/placement.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>

#include "level/evidence.h"
#include "level/grid.h"
#include "level/windows.h"

namespace level {
namespace {

// A window met in more places than this says nothing of where a view lies.
constexpr std::size_t kMostPlaces = 8;
// A place that this many times fewer windows point at than the best is
// not compared.
constexpr std::size_t kFewerVotes = 4;
// A window wakes the views that wait on it for its first few places only.
constexpr std::size_t kWakingPlaces = 1;
// How far off its place a view is laid to see whether a short repeated
// pattern (ground, a brick wall) fits it as well; the windows find longer repeats.
constexpr int kShiftReach = 4;
// Looks at every view once the map is whole, while views still move.
constexpr int kSettlePasses = 2;
// The places most windows point at are compared cell by cell.
constexpr std::size_t kComparedPlaces = 4;

class Placer {
public:
    // The views' blocks are renumbered 0, 1, ... as first met, so that what
    // is known of a block is a look into a vector.
    explicit Placer(std::span<const View> views)
        : views_(views.begin(), views.end()),
          state_(views.size(), State::Queued),
          placements_(views.size()),
          registered_(views.size(), false) {
        std::unordered_map<std::uint32_t, std::uint32_t> dense;
        std::unordered_map<std::uint64_t, std::uint32_t> keys;  // a window's number
        for (View& view : views_) {
            for (Cell& cell : view.cells) {
                const auto [found, added] =
                    dense.try_emplace(cell.block, static_cast<std::uint32_t>(blocks_.size()));
                if (added) blocks_.push_back(cell.block), viewsShowing_.push_back(0);
                cell.block = found->second;
            }
            std::vector<std::uint32_t> shown;
            for (const Cell& cell : view.cells) shown.push_back(cell.block);
            std::sort(shown.begin(), shown.end());
            shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
            for (const std::uint32_t block : shown) ++viewsShowing_[block];
            auto& windows = windowsOf_.emplace_back();
            ForEachWindow(view, [&](std::uint64_t key, int i, int j) {
                const auto [found, added] =
                    keys.try_emplace(key, static_cast<std::uint32_t>(windows_.size()));
                if (added) windows_.emplace_back(), waitingOn_.emplace_back();
                windows.push_back({found->second, i, j});
            });
        }
    }

    LevelMap Run() {
        for (std::size_t view = 0; view < views_.size(); ++view) queue_.push_back(view);
        do Grow();
        while (StartRegion());
        Settle();
        return Map();
    }

private:
    enum class State { Queued, Fits, Waiting, Placed };
    enum class Fit { Fits, Unclear, None };
    struct Tried {
        Fit fit = Fit::None;
        Placement place;
        Score score;
        std::optional<Placement> joins;  // where the view fits another region as well
    };
    struct Places {
        std::vector<Placement> at;
        bool common = false;
    };
    struct Fitting {
        Score score;
        std::size_t view;
    };
    // The best placement first: the fewest cells that disagree with other
    // views, then the most that agree. A view that meets the map on a few
    // cells of a repeated pattern waits while views that meet it on more are
    // placed; by then its own place may be on the map too.
    static bool Worse(const Fitting& a, const Fitting& b) {
        if (a.score.disagree != b.score.disagree) return a.score.disagree > b.score.disagree;
        if (a.score.agree != b.score.agree) return a.score.agree < b.score.agree;
        return a.view > b.view;
    }

    // Places views, best first, until none fits; each placement wakes the
    // views that it may fit.
    void Grow() {
        for (;;) {
            for (; !queue_.empty(); queue_.pop_front()) {
                const std::size_t view = queue_.front();
                const Tried tried = Try(view);
                if (tried.fit != Fit::Fits) {
                    Wait(view);
                    continue;
                }
                state_[view] = State::Fits;
                fitting_.push_back({tried.score, view});
                std::push_heap(fitting_.begin(), fitting_.end(), Worse);
            }
            if (fitting_.empty()) return;
            std::pop_heap(fitting_.begin(), fitting_.end(), Worse);
            const std::size_t view = fitting_.back().view;
            fitting_.pop_back();
            if (state_[view] != State::Fits) continue;
            // The map has grown since: the view is tried again.
            const Tried tried = Try(view);
            if (tried.fit != Fit::Fits || Shiftable(views_[view], tried.place, tried.score)) {
                Wait(view);
            } else if (!fitting_.empty() && Worse({tried.score, view}, fitting_.front())) {
                fitting_.push_back({tried.score, view});
                std::push_heap(fitting_.begin(), fitting_.end(), Worse);
            } else {
                Put(view, tried.place);
                if (tried.joins) Join(tried.place, *tried.joins);
            }
        }
    }

    bool Once(std::uint32_t block) const { return viewsShowing_[block] < 2; }

    // Visits each seen cell of the grid under the view at x, y, with the
    // view's own cell, row by row, while `visit` says to go on.
    template <class Visit>
    static void ForEachMet(const View& view, const Grid& grid, int x, int y, const Visit& visit) {
        for (int j = 0; j < view.down; ++j) {
            const Grid::Row row = grid.RowAt(y + j, x, view.across);
            for (int i = row.first; i < row.end; ++i)
                if (const Cell& there = row.cells[i - row.first]; Grid::Seen(there))
                    if (!visit(view.At(i, j), there)) return;
        }
    }

    // The score of the view at x, y; with `mostDisagreeing`, it stops once more
    // cells than that disagree.
    Score Compare(const View& view, const Grid& grid, int x, int y,
                  int mostDisagreeing = INT_MAX) const {
        const auto once = [this](std::uint32_t block) { return Once(block); };
        Score score;
        ForEachMet(view, grid, x, y, [&](const Cell& cell, const Cell& there) {
            score.Count(cell, there, once);
            return score.disagree <= mostDisagreeing;
        });
        return score;
    }

    // A place as one number, in the order of Placement: region, then x, then y;
    // room for 4 million regions, and a million cells each way.
    static constexpr int kCoordinateBits = 21;
    static constexpr std::int64_t kCoordinateMiddle = std::int64_t{1} << (kCoordinateBits - 1);
    static std::uint64_t Packed(const Placement& place) {
        return static_cast<std::uint64_t>(place.region) << (2 * kCoordinateBits) |
               static_cast<std::uint64_t>(place.x + kCoordinateMiddle) << kCoordinateBits |
               static_cast<std::uint64_t>(place.y + kCoordinateMiddle);
    }
    static Placement Unpacked(std::uint64_t packed) {
        constexpr std::uint64_t kMask = (std::uint64_t{1} << kCoordinateBits) - 1;
        return {static_cast<std::size_t>(packed >> (2 * kCoordinateBits)),
                static_cast<int>(static_cast<std::int64_t>(packed >> kCoordinateBits & kMask) -
                                 kCoordinateMiddle),
                static_cast<int>(static_cast<std::int64_t>(packed & kMask) - kCoordinateMiddle)};
    }
    Tried Try(std::size_t which) const {
        const View& view = views_[which];
        // Places as sortable numbers: sorting them is most of a try.
        pointed_.clear();
        bool common = false;
        for (const auto& [key, i, j] : windowsOf_[which]) {
            const Places& places = windows_[key];
            common = common || places.common;
            for (const Placement& place : places.at)
                pointed_.push_back(Packed({place.region, place.x - i, place.y - j}));
        }
        if (pointed_.empty()) return {common ? Fit::Unclear : Fit::None, {}, {}, {}};
        // The places most windows point at, compared cell by cell, best first.
        std::sort(pointed_.begin(), pointed_.end());
        std::vector<std::pair<std::size_t, Placement>> counted;
        for (std::size_t at = 0; at < pointed_.size();) {
            std::size_t end = at + 1;
            while (end < pointed_.size() && pointed_[end] == pointed_[at]) ++end;
            counted.push_back({end - at, Unpacked(pointed_[at])});
            at = end;
        }
        const std::size_t compared = std::min(kComparedPlaces, counted.size());
        std::partial_sort(counted.begin(), counted.begin() + static_cast<std::ptrdiff_t>(compared),
                          counted.end(), [](const auto& a, const auto& b) {
                              return a.first != b.first ? a.first > b.first : a.second < b.second;
                          });
        std::vector<std::pair<Score, Placement>> scored;
        for (std::size_t n = 0; n < compared; ++n) {
            // A place few windows point at agrees on few cells: no rival.
            if (n > 0 && kFewerVotes * counted[n].first < counted[0].first) break;
            const Placement& place = counted[n].second;
            scored.push_back({Compare(view, grids_[place.region], place.x, place.y), place});
        }
        std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
            return a.first.Net() > b.first.Net();
        });
        const auto [best, place] = scored.front();
        if (!Clear(best, SecondIn(scored, place.region))) {
            const bool agrees = best.agree > 0 && best.agree > best.disagree;
            return {agrees || common ? Fit::Unclear : Fit::None, {}, best, {}};
        }
        Tried tried{Fit::Fits, place, best, {}};
        // A view that fits two regions clearly joins them.
        for (const auto& [score, other] : scored)
            if (other.region != place.region && Clear(score, SecondIn(scored, other.region))) {
                tried.joins = other;
                break;
            }
        return tried;
    }

    // The best rival of the best place in a region, if any.
    static std::optional<Score> SecondIn(const std::vector<std::pair<Score, Placement>>& scored,
                                         std::size_t region) {
        const Score* best = nullptr;
        for (const auto& [score, place] : scored) {
            if (place.region != region) continue;
            if (!best)
                best = &score;
            else if (Rival(score, *best))
                return score;
        }
        return std::nullopt;
    }

    // Whether the view fits nearly as well a little off the best place: where
    // it meets only a repeated pattern (the ground's), the windows alone may
    // miss the places that the pattern repeats to.
    bool Shiftable(const View& view, const Placement& place, const Score& best) const {
        const Grid& grid = grids_[place.region];
        for (int dy = -kShiftReach; dy <= kShiftReach; ++dy)
            for (int dx = -kShiftReach; dx <= kShiftReach; ++dx)
                if (dx != 0 || dy != 0) {
                    const Score shifted = Compare(view, grid, place.x + dx, place.y + dy,
                                                  best.disagree + kRivalDisagreeing);
                    if (Rival(shifted, best) && 2 * shifted.Net() > best.Net()) return true;
                }
        return false;
    }

    void Put(std::size_t view, const Placement& place) {
        grids_[place.region].Add(views_[view], place.x, place.y);
        placements_[view] = place;
        state_[view] = State::Placed;
        for (const auto& [key, i, j] : windowsOf_[view]) {
            Places& places = windows_[key];
            const Placement at{place.region, place.x + i, place.y + j};
            if (places.common ||
                std::find(places.at.begin(), places.at.end(), at) != places.at.end())
                continue;
            if (places.at.size() == kMostPlaces) {
                places.common = true;
                places.at = {};
                continue;
            }
            places.at.push_back(at);
            // A window met in a few places already tells a view little more.
            if (places.at.size() <= kWakingPlaces) Wake(key);
        }
    }

    // Moves the region of `at` into the region of `into`, shifted so that `at`
    // lies on `into`: a view placed at `into` fits the other region at `at`
    // too. Not when the two regions' own cells disagree.
    bool Join(const Placement& into, const Placement& at) {
        const int dx = into.x - at.x, dy = into.y - at.y;
        Grid& target = grids_[into.region];
        const Grid& source = grids_[at.region];
        const Grid::Bounds seen = source.Seen();
        Score overlap;
        for (int y = seen.top; y < seen.top + seen.down; ++y)
            for (int x = seen.left; x < seen.left + seen.across; ++x)
                if (const Cell* cell = source.At(x, y))
                    if (const Cell* there = target.At(x + dx, y + dy))
                        overlap.Count(*cell, *there,
                                      [this](std::uint32_t block) { return Once(block); });
        if (overlap.disagree * kMostContradicted > overlap.agree) return false;
        for (std::size_t view = 0; view < views_.size(); ++view) {
            auto& placement = placements_[view];
            if (!placement || placement->region != at.region) continue;
            placement = Placement{into.region, placement->x + dx, placement->y + dy};
            target.Add(views_[view], placement->x, placement->y);
        }
        grids_[at.region] = Grid();
        for (std::uint32_t key = 0; key < windows_.size(); ++key) {
            Places& places = windows_[key];
            bool moved = false;
            for (Placement& place : places.at)
                if (place.region == at.region)
                    place = {into.region, place.x + dx, place.y + dy}, moved = true;
            if (!moved) continue;
            std::sort(places.at.begin(), places.at.end());
            places.at.erase(std::unique(places.at.begin(), places.at.end()), places.at.end());
            if (places.at.size() > kMostPlaces) places.common = true, places.at = {};
            Wake(key);
        }
        return true;
    }

    // A view that did not fit waits for the map to grow where its windows are.
    void Wait(std::size_t view) {
        if (!registered_[view]) {
            registered_[view] = true;
            for (const Window& window : windowsOf_[view]) {
                std::vector<std::size_t>& waiting = waitingOn_[window.key];
                if (waiting.empty() || waiting.back() != view) waiting.push_back(view);
            }
        }
        state_[view] = State::Waiting;
    }

    void Wake(std::uint32_t key) {
        for (const std::size_t view : waitingOn_[key])
            if (state_[view] == State::Waiting || state_[view] == State::Fits) {
                state_[view] = State::Queued;
                queue_.push_back(view);
            }
    }

    // The first waiting view that agrees with nothing placed and could lie in
    // one place only starts a region of its own. A view passed over once stays
    // passed over (the map only grows, and what agrees with something keeps
    // agreeing), so each look goes on from the last.
    bool StartRegion() {
        for (std::size_t view = seedFrom_; view < views_.size(); ++view) {
            if (state_[view] != State::Waiting || Try(view).fit != Fit::None) continue;
            if (!Distinct(views_[view])) continue;
            seedFrom_ = view + 1;
            grids_.emplace_back();
            Put(view, {grids_.size() - 1, 0, 0});
            return true;
        }
        return false;
    }

    // Each placed view judged again by what all the other views show, now
    // that the map is whole: one placed while its true place was not yet on
    // the map moves there; one that fits two places equally is left out; one
    // that fits another region as well joins the two.
    void Settle() {
        for (int pass = 0; pass < kSettlePasses && SettleOnce(); ++pass) {
        }
    }

    // Whether any cell of the map under the view at `place` was seen.
    bool Meets(const View& view, const Placement& place) const {
        bool met = false;
        ForEachMet(view, grids_[place.region], place.x, place.y, [&](const Cell&, const Cell&) {
            met = true;
            return false;
        });
        return met;
    }

    // One look at every view, placed or not; whether any moved.
    bool SettleOnce() {
        bool moved = false;
        for (std::size_t view = 0; view < views_.size(); ++view) {
            const std::optional<Placement> was = placements_[view];
            if (was) grids_[was->region].Remove(views_[view], was->x, was->y);
            const Tried tried = Try(view);
            if (tried.fit != Fit::Fits || Shiftable(views_[view], tried.place, tried.score)) {
                // Alone where it was (a region of its own), it stays.
                if (was && !Meets(views_[view], *was)) {
                    grids_[was->region].Add(views_[view], was->x, was->y);
                    continue;
                }
                moved = moved || was.has_value();
                placements_[view].reset();
                continue;
            }
            grids_[tried.place.region].Add(views_[view], tried.place.x, tried.place.y);
            placements_[view] = tried.place;
            moved = moved || was != tried.place;
            if (tried.joins) moved = Join(tried.place, *tried.joins) || moved;
        }
        return moved;
    }

    LevelMap Map() const {
        LevelMap map;
        map.placements = placements_;
        std::vector<std::size_t> seen(blocks_.size());
        for (std::size_t view = 0; view < views_.size(); ++view)
            if (placements_[view])
                for (const Cell& cell : views_[view].cells) ++seen[cell.block];
        const auto frequency = [&](std::uint32_t block) { return seen[block]; };
        // Regions joined into others are gone; the rest keep their order.
        std::vector<std::optional<std::size_t>> number(grids_.size());
        std::vector<Grid::Bounds> bounds(grids_.size());
        for (std::size_t n = 0; n < grids_.size(); ++n) {
            const Grid::Bounds box = bounds[n] = grids_[n].Seen();
            if (box.across == 0) continue;
            number[n] = map.regions.size();
            Region& region = map.regions.emplace_back(
                Region{box.across,
                       box.down,
                       std::vector<std::uint32_t>(static_cast<std::size_t>(box.across * box.down)),
                       {}});
            for (int y = 0; y < box.down; ++y)
                for (int x = 0; x < box.across; ++x)
                    if (const auto cell = grids_[n].Chosen(box.left + x, box.top + y, frequency))
                        region.cells[static_cast<std::size_t>(y * box.across + x)] =
                            blocks_[cell->block] + 1;
        }
        for (auto& placement : map.placements)
            if (placement) {
                const Grid::Bounds& box = bounds[placement->region];
                *placement = {*number[placement->region], placement->x - box.left,
                              placement->y - box.top};
            }
        return map;
    }

    std::vector<View> views_;            // the views, their blocks renumbered
    std::vector<std::uint32_t> blocks_;  // each renumbered block's own number
    std::vector<State> state_;
    std::vector<std::optional<Placement>> placements_;
    std::deque<std::size_t> queue_;
    std::vector<Grid> grids_;
    std::vector<Places> windows_;                      // where each window is on the map
    std::vector<std::vector<std::size_t>> waitingOn_;  // a window's waiting views
    struct Window {
        std::uint32_t key;  // the window's number, the same for equal windows
        int i, j;           // its top-left cell in the view
    };
    std::vector<std::vector<Window>> windowsOf_;  // each view's, worked out once
    std::vector<Fitting> fitting_;
    mutable std::vector<std::uint64_t> pointed_;  // kept from try to try                // a heap,
                                                  // the best on top; entries may be stale
    std::vector<std::uint32_t> viewsShowing_;     // how many views show each block
    std::vector<bool> registered_;                // under the windows it waits on
    std::size_t seedFrom_ = 0;  // where the next look for a region's first view starts
};

}  // namespace

std::size_t LevelMap::Placed() const {
    return static_cast<std::size_t>(
        std::count_if(placements.begin(), placements.end(),
                      [](const auto& placement) { return placement.has_value(); }));
}

LevelMap PlaceViews(std::span<const View> views) {
    return Placer(views).Run();
}

}  // namespace level
