#include "registration/bands.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "registration/lanes.h"
#include "registration/stretches.h"

namespace registration {
namespace {

// A line stands still when it moved in at most this share of the pairs that
// show it textured: a status bar's changing digits look like motion now and
// then, and a far background that moves does so in more pairs than that.
constexpr double kStillSlack = 0.1;
// What a band costs, in capped mismatches a weighed pair.
constexpr long kBandCost = 16;
// Two stretches are bands of their own only if they moved differently in at
// least this share of the pairs in which either moved.
constexpr double kLeastDiffering = 0.5;
// A stretch whose motion strays from a steady share of the playfield's in
// more than this share of the pairs is sprites, not a band.
constexpr double kLeastStray = 0.25;

// A status bar shows the same lines in most frames, up to what changes in
// place (a score's digits, a counting tile): a line is the same as another
// while at most this share of its pixels differ.
constexpr double kChangedShare = 0.25;
// A score changes now and then, so a status bar's line is the same as in
// one frame of reference in at least this share of the frames. The lines of
// still rooms that the camera cuts between are so only where most rooms
// show the same there.
constexpr double kLeastSame = 0.8;
// The lines a still line is compared with: the pairs' frames at as many
// places spread over the session.
constexpr std::size_t kReferences = 8;

const Motion kStill{0, 0};

// Whether each line stood still in (nearly) every pair that shows it, and
// whether it was ever seen textured.
struct LineStillness {
    std::vector<bool> still, seen;
};

// Whether line y of a pair moved: standing still costs more than its
// cheapest motion, counted pixel by pixel and piece by piece alike. A digit
// that changes in place makes more pixels differ standing still than at
// some motion, but not more pieces.
bool LineMoved(const PairLook& pair, int y) {
    const PairSummary& costs = pair.costs;
    if (!costs.Moved(y)) return false;
    const auto line = static_cast<std::size_t>(y);
    return costs.Weighed(costs.IndexOf(kStill))[line] > costs.Weighed(costs.Cheapest(y))[line];
}

// How many pixels of line y differ between two frames, in place.
int Differing(const PlaneFrame& a, const PlaneFrame& b, int y) {
    int differ = 0;
    for (int w = 0; w < a.Words(); ++w) differ += lanes::BitCount(a.DifferFrom(b, y, y, 0, w));
    return differ;
}

// For each line, in how many of the pairs that show it textured it is the
// same as in one of the frames of reference that shows it most often: a
// status bar's line is nearly always the same, a line of still rooms as
// often as its room is shown.
std::vector<int> SameAsMost(std::span<const PairLook> pairs, int height) {
    std::vector<int> most(static_cast<std::size_t>(height));
    const std::size_t step = std::max<std::size_t>(1, pairs.size() / kReferences);
    const auto changed = static_cast<int>(kChangedShare * pairs.front().after->Width());
    for (std::size_t r = 0; r < pairs.size(); r += step) {
        const PlaneFrame& reference = *pairs[r].after;
        for (int y = 0; y < height; ++y) {
            if (!reference.Textured(y)) continue;
            int same = 0;
            for (const PairLook& pair : pairs)
                same += pair.after->Textured(y) && Differing(*pair.after, reference, y) <= changed;
            auto& line = most[static_cast<std::size_t>(y)];
            line = std::max(line, same);
        }
    }
    return most;
}

LineStillness StillLines(std::span<const PairLook> pairs, int height) {
    std::vector<int> moved(static_cast<std::size_t>(height)), shown(moved.size());
    for (const PairLook& pair : pairs) {
        for (int y = 0; y < height; ++y) {
            if (!pair.after->Textured(y)) continue;
            ++shown[static_cast<std::size_t>(y)];
            moved[static_cast<std::size_t>(y)] += LineMoved(pair, y);
        }
    }
    const std::vector<int> same = pairs.empty() ? moved : SameAsMost(pairs, height);
    LineStillness lines{std::vector<bool>(moved.size()), std::vector<bool>(moved.size())};
    for (std::size_t y = 0; y < moved.size(); ++y) {
        lines.seen[y] = shown[y] > 0;
        lines.still[y] = moved[y] <= kStillSlack * shown[y] && same[y] >= kLeastSame * shown[y];
    }
    return lines;
}

// The still lines from one edge inward: through lines never seen textured, up
// to the first that moved; none unless one of them was seen standing still.
int StillFromEdge(const LineStillness& lines, int from, int step, int height) {
    int end = from, evidence = 0;
    for (int y = from; y >= 0 && y < height; y += step) {
        const auto i = static_cast<std::size_t>(y);
        if (lines.seen[i] && !lines.still[i]) break;
        evidence += lines.seen[i];
        end = y + step;
    }
    return evidence > 0 ? end : from;
}

// Band finding weighs the pairs in which something moved, and for each only
// the motions that some line of it preferred.
std::vector<Weighed> WeighPairs(std::span<const PairLook> pairs, int top, int bottom) {
    constexpr std::size_t kMostPairs = 256;
    std::vector<const PairLook*> moving;
    for (const PairLook& pair : pairs) {
        for (int y = top; y < bottom; ++y)
            if (pair.after->Textured(y) && pair.costs.Moved(y)) {
                moving.push_back(&pair);
                break;
            }
    }
    std::vector<Weighed> weighed;
    const std::size_t step = std::max<std::size_t>(1, moving.size() / kMostPairs);
    for (std::size_t i = 0; i < moving.size(); i += step) {
        const PairSummary& costs = moving[i]->costs;
        Weighed one{moving[i], {costs.IndexOf(kStill)}, 0, {}};
        for (int y = top; y < bottom; ++y) {
            if (!moving[i]->after->Textured(y)) continue;
            const int k = costs.Cheapest(y);
            if (std::find(one.motions.begin(), one.motions.end(), k) == one.motions.end())
                one.motions.push_back(k);
        }
        one.lines = bottom - top;
        one.sums.assign(one.motions.size() * static_cast<std::size_t>(one.lines + 1), 0);
        for (std::size_t m = 0; m < one.motions.size(); ++m) {
            std::int32_t* sums = &one.sums[m * static_cast<std::size_t>(one.lines + 1)];
            const std::uint16_t* lines = costs.Weighed(one.motions[m]);
            for (int y = top; y < bottom; ++y) sums[y - top + 1] = sums[y - top] + lines[y];
        }
        weighed.push_back(std::move(one));
    }
    return weighed;
}

// The cheapest cut of lines 0 to `lines` - 1 into stretches, each paying
// `bandCost`: where lines moved differently, a cut pays for itself.
std::vector<int> CheapestCuts(const StretchTable& stretches, int lines, long bandCost) {
    constexpr long kNever = std::numeric_limits<long>::max();
    const auto side = static_cast<std::size_t>(lines + 1);
    std::vector<long> best(side, kNever);
    std::vector<int> from(best.size(), 0);
    best[0] = 0;
    for (int b = kLeastBand; b <= lines; ++b)
        for (int a = 0; a + kLeastBand <= b; ++a) {
            const long before = best[static_cast<std::size_t>(a)];
            if (before == kNever) continue;
            const long cost = before + stretches.Of(a, b) + bandCost;
            if (cost < best[static_cast<std::size_t>(b)])
                best[static_cast<std::size_t>(b)] = cost, from[static_cast<std::size_t>(b)] = a;
        }
    std::vector<int> cuts{lines};
    for (int b = lines; b > 0; b = from[static_cast<std::size_t>(b)])
        cuts.insert(cuts.begin(), from[static_cast<std::size_t>(b)]);
    return cuts;  // 0, the cuts, lines
}

// In what share of the pairs a stretch's motion strays by more than a pixel
// from a steady share of the playfield's: a parallax band scrolls at a fixed
// fraction of the playfield's speed (a still band at none) and strays by its
// rounding alone, while sprites over a blank stretch move each their own way.
double Stray(const std::vector<int>& own, const std::vector<int>& field, const PairSummary& costs) {
    double along = 0, square = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const Motion o = costs.MotionOf(own[i]), f = costs.MotionOf(field[i]);
        along += o.dx * f.dx + o.dy * f.dy;
        square += f.dx * f.dx + f.dy * f.dy;
    }
    const double share = square == 0 ? 0 : along / square;
    int strays = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const Motion o = costs.MotionOf(own[i]), f = costs.MotionOf(field[i]);
        strays += std::max(std::abs(o.dx - share * f.dx), std::abs(o.dy - share * f.dy)) > 1.0;
    }
    return own.empty() ? 0 : strays / static_cast<double>(own.size());
}

// Moves each cut to where the two bands beside it cost least.
void SettleCuts(const StretchTable& stretches, std::vector<int>& cuts) {
    for (std::size_t c = 1; c + 1 < cuts.size(); ++c) {
        long best = std::numeric_limits<long>::max();
        for (int at = cuts[c - 1] + kLeastBand; at + kLeastBand <= cuts[c + 1]; ++at) {
            const long cost = stretches.Of(cuts[c - 1], at) + stretches.Of(at, cuts[c + 1]);
            if (cost < best) best = cost, cuts[c] = at;
        }
    }
}

// Joins each stretch that is no band of its own (its motions stray from any
// steady share of the playfield's) to the band below it, or above at the
// bottom, the most straying first, until every stretch left is a band. The
// playfield is the stretch that the others stray from least.
void JoinSprites(const std::vector<Weighed>& weighed, const StretchTable& table,
                 std::vector<int>& cuts) {
    const PairSummary& costs = weighed.front().pair->costs;
    for (;;) {
        const std::size_t stretches = cuts.size() - 1;
        if (stretches < 2) return;
        std::vector<std::vector<int>> motions(stretches);
        for (std::size_t i = 0; i < stretches; ++i)
            StretchCost(weighed, cuts[i], cuts[i + 1], &motions[i]);
        std::vector<double> strays(stretches);
        double least = std::numeric_limits<double>::max();
        for (std::size_t field = 0; field < stretches; ++field) {
            std::vector<double> from(stretches);
            double total = 0;
            for (std::size_t i = 0; i < stretches; ++i)
                total +=
                    std::min(from[i] = Stray(motions[i], motions[field], costs), 2 * kLeastStray);
            if (total < least) least = total, strays = from;
        }
        const auto worst = std::max_element(strays.begin(), strays.end()) - strays.begin();
        if (strays[static_cast<std::size_t>(worst)] <= kLeastStray) return;
        const auto at = static_cast<std::size_t>(worst);
        cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(at + 1 < stretches ? at + 1 : at));
        SettleCuts(table, cuts);
    }
}

// Takes out each cut whose two sides moved alike in most pairs: a frame torn
// at a varying line makes the lines on either side of any cut disagree in a
// few pairs, while a parallax band disagrees with its neighbour nearly
// whenever either moves.
void DropWeakCuts(const std::vector<Weighed>& weighed, const StretchTable& stretches,
                  std::vector<int>& cuts) {
    for (std::size_t c = 1; c + 1 < cuts.size();) {
        std::vector<int> above, below;
        StretchCost(weighed, cuts[c - 1], cuts[c], &above);
        StretchCost(weighed, cuts[c], cuts[c + 1], &below);
        const PairSummary& costs = weighed.front().pair->costs;
        int moved = 0, differ = 0;
        for (std::size_t i = 0; i < above.size(); ++i) {
            if (costs.MotionOf(above[i]) == Motion{} && costs.MotionOf(below[i]) == Motion{})
                continue;
            ++moved;
            differ += above[i] != below[i];
        }
        if (differ >= kLeastDiffering * moved) {
            ++c;
            continue;
        }
        cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(c));
        SettleCuts(stretches, cuts);
        c = 1;
    }
}

// The stretch top to bottom - 1 cut into bands where that costs less than
// what the bands cost.
std::vector<Band> CutStretch(std::span<const PairLook> pairs, int top, int bottom) {
    const std::vector<Weighed> weighed = WeighPairs(pairs, top, bottom);
    const int lines = bottom - top;
    if (weighed.empty() || lines < 2 * kLeastBand) return {{top, bottom, false}};
    const StretchTable stretches(weighed, lines);
    std::vector<int> cuts =
        CheapestCuts(stretches, lines, kBandCost * static_cast<long>(weighed.size()));
    DropWeakCuts(weighed, stretches, cuts);
    JoinSprites(weighed, stretches, cuts);
    std::vector<Band> bands;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
        bands.push_back({top + cuts[i], top + cuts[i + 1], false});
    return bands;
}

}  // namespace

Band MovingLines(std::span<const PairLook> pairs, int height) {
    const LineStillness lines = StillLines(pairs, height);
    const int top = StillFromEdge(lines, 0, 1, height);
    const int bottom = StillFromEdge(lines, height - 1, -1, height) + 1;
    if (bottom <= top) return {0, height, false};  // nothing ever moved
    return {top, bottom, false};
}

std::vector<Band> FindBands(std::span<const PairLook> pairs, int height) {
    const Band lines = MovingLines(pairs, height);
    const int top = lines.top, bottom = lines.bottom;
    std::vector<Band> bands;
    if (top > 0) bands.push_back({0, top, true});
    const std::vector<Band> moving = CutStretch(pairs, top, bottom);
    bands.insert(bands.end(), moving.begin(), moving.end());
    if (bottom < height) bands.push_back({bottom, height, true});
    return bands;
}

}  // namespace registration
