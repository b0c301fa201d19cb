#include "registration/layer_votes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "io/hash.h"
#include "registration/animated_tiles.h"
#include "registration/in_parallel.h"
#include "registration/line_votes.h"
#include "registration/locate.h"
#include "registration/phase.h"

namespace registration {
namespace {

constexpr int kSide = io::kBlockSide;
// A map repeats with a period when at least this share of its textured
// columns (or rows) equal those one period on: sprites spoil a few.
constexpr double kRepeatShare = 0.9;
constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();
// A map's rows are voted in this many parts at once.
constexpr int kVoteParts = 8;
// Frames are voted this many at a time, fetched first: a frame read back
// from the session's file is read once, not once a part.
constexpr std::size_t kVotedTogether = 256;
// A flat map of more pixels than this is first looked at in a window of
// kWindowSide pixels about its first frame: the machine's map wraps at 256
// pixels, so a background that wraps shows it in a window of several turns,
// and an hour's scroll need not be voted flat at once.
constexpr std::int64_t kFlatMost = std::int64_t{1} << 21;
constexpr int kWindowSide = 8 * 256;
// A new region is looked for on at most twice this many built before it.
constexpr std::size_t kMostJoinsTried = 16;

// The shades each frame showed at each pixel of a region's map, each place a
// frame stood counted once.
class Votes {
public:
    Votes(int width, int height, bool wrapsAcross, bool wrapsDown)
        : width_(width),
          height_(height),
          across_(wrapsAcross),
          down_(wrapsDown),
          size_(static_cast<std::size_t>(width * height)),
          counts_(4 * size_),
          firstSeen_(size_, kNever) {}

    // The frame's votes on the map's rows `first` to `end` - 1 alone: votes
    // on other rows may be added at the same time.
    void AddRows(const PlaneFrame& frame, const Band& band, const Place& place, std::uint32_t t,
                 int first, int end) {
        // Wrapped once, then stepped: a pixel's place is the one beside.
        int v = down_ ? Wrap(place.y + band.top, height_) : place.y + band.top;
        const int left = across_ ? Wrap(place.x, width_) : place.x;
        const int right = band.RightIn(frame.Width());  // up to a HUD down the side
        for (int y = band.top; y < band.bottom; ++y, v = down_ && v + 1 == height_ ? 0 : v + 1) {
            if (v < first || v >= end) continue;
            // The line in the stretches that do not wrap: up to the map's
            // edge, and on from its left.
            for (int x = 0, u = left; x < right; u = 0) {
                const int stop = std::min(right, x + width_ - u);
                VoteLine(frame, x, stop, y, static_cast<std::size_t>(v * width_ + u), t);
                x = stop;
            }
        }
    }

    // The same votes on a map folded to `width` by `height`, wrapping where
    // told: each pixel's counts added to those of the place it folds onto.
    // As voting each frame again on the folded map, unless two frames in a
    // row stood a whole fold apart (they would count once there).
    Votes Folded(int width, int height, bool across, bool down) const {
        Votes folded(width, height, across, down);
        for (int v = 0; v < height_; ++v) {
            const int row = down ? Wrap(v, height) : v;
            for (int u = 0; u < width_; ++u) {
                const std::size_t from = static_cast<std::size_t>(v * width_ + u);
                const std::size_t to = static_cast<std::size_t>(row * width) +
                                       static_cast<std::size_t>(across ? Wrap(u, width) : u);
                for (std::size_t shade = 0; shade < 4; ++shade) {
                    std::uint16_t& count = folded.counts_[shade * folded.size_ + to];
                    count = static_cast<std::uint16_t>(
                        std::min(count + counts_[shade * size_ + from], int{UINT16_MAX}));
                }
                folded.firstSeen_[to] = std::min(folded.firstSeen_[to], firstSeen_[from]);
            }
        }
        return folded;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool WrapsAcross() const { return across_; }
    bool WrapsDown() const { return down_; }
    std::uint16_t Count(std::size_t at, std::uint8_t shade) const {
        return counts_[shade * size_ + at];
    }
    // One vote for `shade` at pixel `at` taken back.
    void TakeBack(std::size_t at, std::uint8_t shade) {
        std::uint16_t& count = counts_[shade * size_ + at];
        if (count > 0) --count;
    }

    // Each pixel's shade: the one shown most, the darkest of those tied.
    LayerRegion Result() const {
        LayerRegion region{width_, height_, across_, down_, {}, firstSeen_, 0, 0, {}, {}};
        region.shades.reserve(size_);
        for (std::size_t at = 0; at < size_; ++at) {
            std::uint8_t best = kUnseen;
            for (std::uint8_t shade = 0; shade < 4; ++shade) {
                const std::uint16_t count = counts_[shade * size_ + at];
                if (count != 0 && (best == kUnseen || count >= counts_[best * size_ + at]))
                    best = shade;
            }
            region.shades.push_back(best);
        }
        return region;
    }

private:
    // Pixels from x to end - 1 of line y, pixel x at map pixel `at`.
    void VoteLine(const PlaneFrame& frame, int x, int end, int y, std::size_t at, std::uint32_t t) {
        registration::VoteLine(frame, y, x, end,
                               {{&counts_[at], &counts_[size_ + at], &counts_[2 * size_ + at],
                                 &counts_[3 * size_ + at]},
                                &firstSeen_[at]},
                               t);
    }

    int width_, height_;
    bool across_, down_;
    std::size_t size_;
    std::vector<std::uint16_t> counts_;  // a shade's counts of every pixel after another's
    std::vector<std::uint32_t> firstSeen_;
};

// The smallest period, at least `least`, with which the map's columns (or,
// `down`, rows) repeat, if any: a background that wraps around.
std::optional<int> Period(const LayerRegion& map, bool down, int least) {
    const int lines = down ? map.height : map.width, along = down ? map.width : map.height;
    // none: not whole, or of one shade. Each line's key on its own: lines on
    // every core.
    std::vector<std::optional<std::uint64_t>> keys(static_cast<std::size_t>(std::max(lines, 0)));
    InParallel(keys.size(), [&](std::size_t line) {
        const int i = static_cast<int>(line);
        std::uint64_t key = 0;
        bool whole = true, textured = false;
        for (int j = 0; j < along; ++j) {
            const std::uint8_t shade = down ? map.At(j, i) : map.At(i, j);
            whole = whole && shade != kUnseen;
            textured = textured || shade != (down ? map.At(0, i) : map.At(i, 0));
            key = io::Mix(key, shade);
        }
        if (whole && textured) keys[line] = key;
    });
    for (int period = least; period + least <= lines; ++period) {
        int compared = 0, equal = 0;
        for (int i = 0; i + period < lines; ++i) {
            const auto& a = keys[static_cast<std::size_t>(i)];
            const auto& b = keys[static_cast<std::size_t>(i + period)];
            if (!a || !b) continue;
            ++compared;
            equal += *a == *b;
        }
        if (compared * 2 >= least && equal >= kRepeatShare * compared) return period;
    }
    return std::nullopt;
}

// The block at x, y of the map, if every pixel of it was seen.
std::optional<MapBlock> BlockAt(const LayerRegion& region, int x, int y) {
    MapBlock block{x, y, {}, 0};
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const std::uint8_t shade = region.At(x + i, y + j);
            if (shade == kUnseen) return std::nullopt;
            block.shades[static_cast<std::size_t>(j * kSide + i)] = shade;
            block.shownBy = std::max(block.shownBy, region.SeenAt(x + i, y + j));
        }
    return block;
}

template <class Visit>
void ForEachBlockAt(const LayerRegion& region, int phaseX, int phaseY, const Visit& visit) {
    for (const int y : BlockStarts(phaseY, region.height, region.wrapsDown))
        for (const int x : BlockStarts(phaseX, region.width, region.wrapsAcross))
            if (const auto block = BlockAt(region, x, y)) visit(*block);
}

// Where a frame standing at `place` of a flat map stands on the map folded
// to `width` by `height`.
Place Folded(const Place& place, const Band& band, int width, int height, bool across, bool down) {
    return {place.region, across ? Wrap(place.x, width) : place.x,
            down ? Wrap(place.y + band.top, height) - band.top : place.y};
}

// A region's frames and their places, on a map whose top-left is 0, 0 and
// that holds them all.
struct RegionFrames {
    std::vector<std::pair<std::uint32_t, Place>> placed;
    int width = 0, height = 0;
};

RegionFrames Normalized(std::vector<std::pair<std::uint32_t, Place>> placed, const Band& band,
                        int frameWidth) {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const auto& [t, place] : placed) {
        left = std::min(left, place.x), right = std::max(right, place.x);
        top = std::min(top, place.y), bottom = std::max(bottom, place.y);
    }
    for (auto& [t, place] : placed) place.x -= left, place.y -= top + band.top;
    const int width = right - left + frameWidth, height = bottom - top + band.bottom - band.top;
    return {std::move(placed), width, height};
}

RegionFrames FramesOf(const std::vector<std::optional<Place>>& places, std::size_t region,
                      const Band& band, int frameWidth) {
    std::vector<std::pair<std::uint32_t, Place>> placed;
    for (std::size_t t = 0; t < places.size(); ++t)
        if (places[t] && places[t]->region == region)
            placed.push_back({static_cast<std::uint32_t>(t), *places[t]});
    if (placed.empty()) return {};
    return Normalized(std::move(placed), band, frameWidth);
}

// A frame that votes, at its place on the map, and the frames after it that
// stood at the same place, in a row: a run at rest votes once, with what
// its frames show most at each pixel.
struct Voter {
    std::uint32_t t = 0;
    Place place;
    std::vector<std::uint32_t> rest;
};

// The frames that vote, at their places on the map folded to `width` by
// `height`: each place a frame stood counted once, a frame that stands where
// the one before it stood adding nothing of its own. A sprite that stands
// while the camera rests is so outvoted by the passes over it; one that
// moves in a still room (no passes at all) is outvoted by the room.
std::vector<Voter> Voting(const RegionFrames& region, const Band& band, int width, int height,
                          bool across, bool down) {
    std::vector<Voter> voting;
    for (const auto& [t, place] : region.placed) {
        const Place folded = Folded(place, band, width, height, across, down);
        if (!voting.empty() && voting.back().place == folded)
            voting.back().rest.push_back(t);
        else
            voting.push_back({t, folded, {}});
    }
    return voting;
}

// What a voter shows on the band's lines: its frame, or of a run at rest,
// each pixel's shade that most of its frames show (the first frame's where
// tied). Frames at rest differ in few pixels: only those are counted.
std::shared_ptr<const PlaneFrame> Shown(const FrameStore& frames, const Band& band,
                                        const Voter& voter) {
    const std::shared_ptr<const PlaneFrame> first = frames[voter.t];
    if (voter.rest.empty()) return first;
    const int width = first->Width(), height = first->Height();
    const auto size = static_cast<std::size_t>(width * height);
    std::vector<std::uint16_t> counts(4 * size);  // of the shades other than the first's
    std::vector<bool> touched(size);
    std::vector<int> differing;
    for (const std::uint32_t t : voter.rest) {
        const std::shared_ptr<const PlaneFrame> frame = frames[t];
        for (int y = band.top; y < band.bottom; ++y)
            for (int w = 0; w < first->Words(); ++w) {
                const std::uint64_t low = frame->Low(y)[w], high = frame->High(y)[w];
                for (std::uint64_t bits = (low ^ first->Low(y)[w]) | (high ^ first->High(y)[w]);
                     bits != 0; bits &= bits - 1) {
                    const int bit = std::countr_zero(bits), at = y * width + 64 * w + bit;
                    const auto shade = (low >> bit & 1) | (high >> bit & 1) << 1;
                    std::uint16_t& count = counts[shade * size + static_cast<std::size_t>(at)];
                    if (!touched[static_cast<std::size_t>(at)])
                        touched[static_cast<std::size_t>(at)] = true, differing.push_back(at);
                    count = static_cast<std::uint16_t>(std::min(count + 1, int{UINT16_MAX}));
                }
            }
    }
    if (differing.empty()) return first;
    std::vector<std::uint8_t> shades;
    shades.reserve(size);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) shades.push_back(first->Shade(x, y));
    const auto run = static_cast<long>(voter.rest.size() + 1);
    for (const int at : differing) {
        const auto pixel = static_cast<std::size_t>(at);
        std::uint8_t& shade = shades[pixel];
        const std::uint8_t firstShade = shade;
        long most = run;
        for (std::uint8_t other = 0; other < 4; ++other) most -= counts[other * size + pixel];
        for (std::uint8_t other = 0; other < 4; ++other)
            if (other != firstShade && counts[other * size + pixel] > most)
                most = counts[other * size + pixel], shade = other;
    }
    return std::make_shared<const PlaneFrame>(shades, width, height);
}

// The votes of the `voting` frames on a map `width` by `height`, wrapping
// where told.
Votes VoteRegion(const FrameStore& frames, const Band& band, const std::vector<Voter>& voting,
                 int width, int height, bool across, bool down) {
    // The map's rows in parts, each voted on its own core, a run of frames
    // at a time: each frame is fetched once for all parts.
    Votes votes(width, height, across, down);
    const int parts = std::min(height, kVoteParts);
    std::vector<std::shared_ptr<const PlaneFrame>> run;
    for (std::size_t from = 0; from < voting.size(); from += kVotedTogether) {
        const std::size_t end = std::min(voting.size(), from + kVotedTogether);
        run.assign(end - from, nullptr);
        InParallel(run.size(),
                   [&](std::size_t i) { run[i] = Shown(frames, band, voting[from + i]); });
        InParallel(static_cast<std::size_t>(parts), [&](std::size_t part) {
            const int first = static_cast<int>(part) * height / parts;
            const int last = (static_cast<int>(part) + 1) * height / parts;
            for (std::size_t i = 0; i < run.size(); ++i)
                votes.AddRows(*run[i], band, voting[from + i].place, voting[from + i].t, first,
                              last);
        });
    }
    return votes;
}

// Whether two frames in a row stand apart on the flat map but on the same
// place folded.
bool StandAFoldApart(const RegionFrames& region, const Band& band, int width, int height,
                     bool across, bool down) {
    for (std::size_t i = 1; i < region.placed.size(); ++i) {
        const Place& a = region.placed[i - 1].second;
        const Place& b = region.placed[i].second;
        if (!(a == b) && Folded(a, band, width, height, across, down) ==
                             Folded(b, band, width, height, across, down))
            return true;
    }
    return false;
}

// A vote is close where the shade shown second has at least this share of
// the votes of the shade shown most.
constexpr int kCloseOver = 2;
// How far from a pixel a sprite's other part is looked for: a sprite's size.
constexpr int kSpriteReach = 8;

// Whether the vote was close at each pixel of the map the votes give
// (`shades`, their Result's).
std::vector<bool> CloseVotesOf(const Votes& votes, const std::vector<std::uint8_t>& shades) {
    std::vector<bool> close(shades.size());
    for (std::size_t at = 0; at < shades.size(); ++at) {
        const std::uint8_t best = shades[at];
        if (best == kUnseen) continue;
        int second = 0;
        for (std::uint8_t shade = 0; shade < 4; ++shade)
            if (shade != best) second = std::max(second, int{votes.Count(at, shade)});
        close[at] = second > 0 && kCloseOver * second >= votes.Count(at, best);
    }
    return close;
}

// Marks where `region`'s vote was close, if anywhere.
void KeepClose(std::vector<bool> close, LayerRegion& region) {
    if (std::find(close.begin(), close.end(), true) != close.end()) region.close = std::move(close);
}

// A frame on the map where it stands, looked at around the pixels where the
// vote was close.
class FrameOnMap {
public:
    FrameOnMap(const PlaneFrame& frame, const Band& band, const Place& place, const Votes& votes,
               const std::vector<std::uint8_t>& shades)
        : frame_(frame), band_(band), place_(place), votes_(votes), shades_(shades) {}

    // Frame pixel x, y's shade on the map.
    std::uint8_t MapShade(int x, int y) const { return shades_[MapPixel(x, y)]; }
    std::size_t MapPixel(int x, int y) const {
        int u = place_.x + x, v = place_.y + y;
        if (votes_.WrapsAcross()) u = Wrap(u, votes_.Width());
        if (votes_.WrapsDown()) v = Wrap(v, votes_.Height());
        return static_cast<std::size_t>(v * votes_.Width() + u);
    }
    // The frame's pixel at map pixel u, v, if the frame shows it.
    std::optional<std::pair<int, int>> FramePixel(int u, int v) const {
        int x = u - place_.x, y = v - place_.y;
        if (votes_.WrapsAcross()) x = Wrap(x, votes_.Width());
        if (votes_.WrapsDown()) y = Wrap(y - band_.top, votes_.Height()) + band_.top;
        if (x < 0 || x >= band_.RightIn(frame_.Width()) || y < band_.top || y >= band_.bottom)
            return std::nullopt;
        return std::pair{x, y};
    }
    // Whether a pixel of x, y's shade that the map does not show lies within
    // kSpriteReach of it, through pixels of that shade: the rest of a
    // sprite, voted out.
    bool NextToVotedOut(int x, int y) const {
        constexpr int kSide = 2 * kSpriteReach + 1;
        std::array<bool, kSide * kSide> seen{};
        const std::uint8_t shade = frame_.Shade(x, y);
        std::vector<std::pair<int, int>> todo{{x, y}};
        seen[kSpriteReach * kSide + kSpriteReach] = true;
        while (!todo.empty()) {
            const auto [i, j] = todo.back();
            todo.pop_back();
            for (const auto& [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int a = i + di, b = j + dj;
                if (a < 0 || a >= band_.RightIn(frame_.Width()) || b < band_.top ||
                    b >= band_.bottom)
                    continue;
                if (std::abs(a - x) > kSpriteReach || std::abs(b - y) > kSpriteReach) continue;
                bool& visited = seen[static_cast<std::size_t>((b - y + kSpriteReach) * kSide + a -
                                                              x + kSpriteReach)];
                if (visited || frame_.Shade(a, b) != shade) continue;
                visited = true;
                const std::uint8_t there = MapShade(a, b);
                if (there != kUnseen && there != shade) return true;
                todo.push_back({a, b});
            }
        }
        return false;
    }

private:
    const PlaneFrame& frame_;
    const Band& band_;
    Place place_;
    const Votes& votes_;
    const std::vector<std::uint8_t>& shades_;
};

// A sprite that stands at one place of the map in most passes over it is
// what most frames show there, often only in part: where other sprites stand
// in other passes, its other part is voted out. Where the vote was close, a
// frame that shows the shade voted for, and beside it, in the same shade, a
// pixel voted out, shows the rest of a sprite: its vote there is taken back.
// Not for the backdrop, the shade the map shows most: sprites are seen
// against it. `map` is the votes' Result; the map once votes are taken back.
LayerRegion TakeBackSpriteRests(Votes& votes, LayerRegion map, const FrameStore& frames,
                                const Band& band, const std::vector<Voter>& voting) {
    const std::vector<bool> closeVotes = CloseVotesOf(votes, map.shades);
    std::array<std::size_t, 5> shown{};
    for (const std::uint8_t shade : map.shades) ++shown[shade];
    const auto backdrop = static_cast<std::uint8_t>(
        std::max_element(shown.begin(), shown.begin() + 4) - shown.begin());
    std::vector<std::pair<int, int>> close;  // map pixels
    for (int v = 0; v < votes.Height(); ++v)
        for (int u = 0; u < votes.Width(); ++u) {
            const auto at = static_cast<std::size_t>(v * votes.Width() + u);
            if (closeVotes[at] && map.shades[at] != backdrop) close.push_back({u, v});
        }
    std::vector<std::vector<std::pair<std::size_t, std::uint8_t>>> taken(voting.size());
    InParallel(voting.size(), [&](std::size_t f) {
        const std::shared_ptr<const PlaneFrame> frame = Shown(frames, band, voting[f]);
        const FrameOnMap onMap(*frame, band, voting[f].place, votes, map.shades);
        for (const auto& [u, v] : close) {
            const auto pixel = onMap.FramePixel(u, v);
            if (!pixel) continue;
            const auto [x, y] = *pixel;
            const std::uint8_t shade = frame->Shade(x, y);
            if (shade == onMap.MapShade(x, y) && onMap.NextToVotedOut(x, y))
                taken[f].push_back({onMap.MapPixel(x, y), shade});
        }
    });
    bool any = false;
    for (const auto& frame : taken)
        for (const auto& [at, shade] : frame) votes.TakeBack(at, shade), any = true;
    if (!any) {  // nothing taken back: the votes are as they were
        KeepClose(closeVotes, map);
        return map;
    }
    LayerRegion result = votes.Result();
    KeepClose(CloseVotesOf(votes, result.shades), result);
    return result;
}

// A region's map, folded where it repeats, and its frames' places on it.
struct BuiltRegion {
    LayerRegion map;
    std::vector<std::pair<std::uint32_t, Place>> placed;
};

// The flat votes of a region's frames, each place a frame stood counted once.
struct FlatVotes {
    std::vector<Voter> voting;
    Votes votes;
};
FlatVotes VoteFlatRegion(const FrameStore& frames, const Band& band, const RegionFrames& region) {
    auto voting = Voting(region, band, region.width, region.height, false, false);
    Votes votes = VoteRegion(frames, band, voting, region.width, region.height, false, false);
    return {std::move(voting), std::move(votes)};
}

// The periods across and down with which a flat map repeats, if any.
std::pair<std::optional<int>, std::optional<int>> PeriodsOf(const LayerRegion& flat,
                                                            const FrameStore& frames) {
    return {Period(flat, false, frames.Width()), Period(flat, true, frames.Height())};
}

// The region's map folded where it repeats (`across`, `down`), and its
// frames' places on it. The flat votes, where given, are folded as they
// are, unless two frames in a row stood a fold apart (they count once
// folded): the frames then vote again on the folded map.
BuiltRegion FoldedRegion(const FrameStore& frames, const Band& band, const RegionFrames& region,
                         std::optional<int> across, std::optional<int> down,
                         const Votes* flat = nullptr) {
    const int width = across.value_or(region.width), height = down.value_or(region.height);
    const bool wrapsAcross = across.has_value(), wrapsDown = down.has_value();
    const auto voting = Voting(region, band, width, height, wrapsAcross, wrapsDown);
    Votes folded = flat && !StandAFoldApart(region, band, width, height, wrapsAcross, wrapsDown)
                       ? flat->Folded(width, height, wrapsAcross, wrapsDown)
                       : VoteRegion(frames, band, voting, width, height, wrapsAcross, wrapsDown);
    BuiltRegion built{TakeBackSpriteRests(folded, folded.Result(), frames, band, voting), {}};
    for (const auto& [t, place] : region.placed)
        built.placed.push_back({t, Folded(place, band, width, height, wrapsAcross, wrapsDown)});
    return built;
}

// A region whose flat map would be vast (an hour's scroll) folded, if the
// frames within a window about its first frame show that it wraps: the
// flat votes of it all are never held.
std::optional<BuiltRegion> FoldedFromAWindow(const FrameStore& frames, const Band& band,
                                             const RegionFrames& region) {
    const Place first = region.placed.front().second;
    std::vector<std::pair<std::uint32_t, Place>> near;
    for (const auto& [t, place] : region.placed)
        if (std::abs(place.x - first.x) <= kWindowSide / 2 &&
            std::abs(place.y - first.y) <= kWindowSide / 2)
            near.push_back({t, place});
    const RegionFrames window = Normalized(std::move(near), band, frames.Width());
    const auto [across, down] =
        PeriodsOf(VoteFlatRegion(frames, band, window).votes.Result(), frames);
    if (!across && !down) return std::nullopt;
    return FoldedRegion(frames, band, region, across, down);
}

BuiltRegion BuildRegion(const FrameStore& frames, const Band& band, const RegionFrames& region) {
    if (static_cast<std::int64_t>(region.width) * region.height > kFlatMost)
        if (std::optional<BuiltRegion> folded = FoldedFromAWindow(frames, band, region))
            return std::move(*folded);
    FlatVotes flat = VoteFlatRegion(frames, band, region);
    LayerRegion map = flat.votes.Result();
    const auto [across, down] = PeriodsOf(map, frames);
    // A map that repeats neither way is its flat map.
    if (!across && !down)
        return {TakeBackSpriteRests(flat.votes, std::move(map), frames, band, flat.voting),
                region.placed};
    return FoldedRegion(frames, band, region, across, down, &flat.votes);
}

// Where a region's first frame stands on a map built before, if one place
// fits it clearly: an area met again.
std::optional<Place> LocateRegion(const BuiltRegion& built, const FrameStore& frames,
                                  const Band& band, const RegionFrames& region) {
    return Locate(built.map, *frames[region.placed.front().first], band);
}

// The regions built so far that a new one may join, in the order built:
// all of a session's few; of a long one's many (a band that breaks at every
// restart of an hour's play), the most recent and those of most frames, so
// that each new region is not looked for on every one before it.
std::vector<std::size_t> JoinCandidates(const std::vector<RegionFrames>& groups) {
    std::vector<std::size_t> candidates(groups.size());
    std::iota(candidates.begin(), candidates.end(), 0);
    if (groups.size() <= 2 * kMostJoinsTried) return candidates;
    std::vector<std::size_t> largest = candidates;
    std::partial_sort(largest.begin(), largest.begin() + kMostJoinsTried, largest.end(),
                      [&](std::size_t a, std::size_t b) {
                          return groups[a].placed.size() > groups[b].placed.size() ||
                                 (groups[a].placed.size() == groups[b].placed.size() && a < b);
                      });
    std::vector<bool> tried(groups.size());
    for (std::size_t i = 0; i < kMostJoinsTried; ++i)
        tried[largest[i]] = tried[groups.size() - 1 - i] = true;
    std::erase_if(candidates, [&](std::size_t g) { return !tried[g]; });
    return candidates;
}

}  // namespace

FlatMap VoteFlat(const FrameStore& frames, const Band& band,
                 std::vector<std::pair<std::uint32_t, Place>> placed) {
    int left = INT32_MAX, top = INT32_MAX;
    for (const auto& [t, place] : placed)
        left = std::min(left, place.x), top = std::min(top, place.y);
    const RegionFrames region = Normalized(std::move(placed), band, frames.Width());
    return {VoteFlatRegion(frames, band, region).votes.Result(), left, top + band.top};
}

Layer BuildLayer(const FrameStore& frames, const Band& band,
                 const std::vector<std::optional<Place>>& places, const KnownBlock& known) {
    Layer layer{band, {}, std::vector<std::optional<Place>>(places.size())};
    if (frames.empty()) return layer;
    std::size_t regions = 0;
    for (const auto& place : places)
        if (place) regions = std::max(regions, place->region + 1);
    // Each region of the tracks joins the first region built so far that
    // shows where its frames stand; the others are regions of their own.
    std::vector<RegionFrames> groups;
    std::vector<BuiltRegion> built;
    for (std::size_t r = 0; r < regions; ++r) {
        RegionFrames region = FramesOf(places, r, band, frames.Width());
        if (region.placed.empty()) continue;
        bool joined = false;
        for (const std::size_t g : JoinCandidates(groups)) {
            if (joined) break;
            const std::optional<Place> at = LocateRegion(built[g], frames, band, region);
            if (!at) continue;
            const Place first = region.placed.front().second;
            for (auto [t, place] : region.placed)
                groups[g].placed.push_back(
                    {t, Place{g, place.x - first.x + at->x, place.y - first.y + at->y}});
            groups[g] = Normalized(std::move(groups[g].placed), band, frames.Width());
            built[g] = BuildRegion(frames, band, groups[g]);
            joined = true;
        }
        if (joined) continue;
        groups.push_back(std::move(region));
        built.push_back(BuildRegion(frames, band, groups.back()));
    }
    for (std::size_t g = 0; g < built.size(); ++g) {
        ChoosePhase(built[g].map, known);
        built[g].map.phases = AnimatedPhases(frames, band, built[g].map, built[g].placed);
        for (const auto& [t, place] : built[g].placed) layer.places[t] = Place{g, place.x, place.y};
        layer.regions.push_back(std::move(built[g].map));
    }
    return layer;
}

std::size_t UntoldBlocks(const LayerRegion& region) {
    if (region.close.empty()) return 0;
    std::size_t untold = 0;
    for (const MapBlock& block : BlocksOf(region)) {
        bool close = false;
        for (int j = 0; j < io::kBlockSide && !close; ++j)
            for (int i = 0; i < io::kBlockSide && !close; ++i) {
                int x = block.x + i, y = block.y + j;
                if (region.wrapsAcross) x = Wrap(x, region.width);
                if (region.wrapsDown) y = Wrap(y, region.height);
                close = region.close[static_cast<std::size_t>(y * region.width + x)];
            }
        untold += close;
    }
    return untold;
}

std::vector<MapBlock> BlocksOf(const LayerRegion& region) {
    std::vector<MapBlock> blocks;
    ForEachBlockAt(region, region.phaseX, region.phaseY,
                   [&](const MapBlock& block) { blocks.push_back(block); });
    return blocks;
}

}  // namespace registration
