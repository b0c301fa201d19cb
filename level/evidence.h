#pragma once

#include <optional>

#include "level/view.h"

namespace level {

// A placement rests on at least this many agreeing non-blank cells.
constexpr int kLeastAgreeing = 4;
// A place that disagrees with the other views on more cells than the best
// place, by this many, is not a rival of it.
constexpr int kRivalDisagreeing = 2;
// What one cell that disagrees with the other views costs a place, in cells
// that agree.
constexpr int kContradiction = 4;
// A place needs this many agreeing cells for each that disagrees with the
// other views (a tile that the game animates, say); more contradiction means
// a repeat of the true place, which the map may not reach.
constexpr int kMostContradicted = 16;

// How a view's cells meet what is already there: equal non-blank cells agree,
// unequal ones disagree; cells nothing saw, and blank on blank, say nothing.
// A block that only one view shows (most likely a sprite over the background)
// disagrees as a flaw, not as evidence of another place.
struct Score {
    int agree = 0, disagree = 0, flawed = 0;
    // A cell that contradicts the other views weighs more than one that agrees:
    // a repeat of the true place, shifted by the pattern's period, agrees on
    // many cells too.
    int Net() const { return agree - kContradiction * disagree; }
    template <class Once>
    void Count(const Cell& cell, const Cell& there, const Once& once) {
        if (cell == there)
            agree += cell.blank ? 0 : 1;
        else if (once(cell.block) || once(there.block))
            ++flawed;
        else
            ++disagree;
    }
};

// Another place is a rival of the best only when it disagrees with the other
// views hardly more: a place that many cells contradict is no place at all,
// however many others agree.
bool Rival(const Score& other, const Score& best);

// A clear majority of agreeing cells, and no rival nearly as good.
bool Clear(const Score& best, const std::optional<Score>& rival);

// Whether a view could start a region: laid on itself, it fits clearly only
// where it is. A view of blank and repeated blocks also fits shifted.
bool Distinct(const View& view);

}  // namespace level
