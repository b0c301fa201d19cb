#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "capture/mode.h"
#include "capture/picture.h"

namespace rip {

// Where a display's block grid starts, and what said so.
struct Alignment {
    int x = 0, y = 0;
    enum class Evidence { KnownBlocks, Repetition, Undecided } evidence = Evidence::Undecided;
    bool operator==(const Alignment&) const = default;
};

// Whether a block is already in the tile set.
using KnownBlock = std::function<bool(std::span<const std::byte, capture::kBlockBytes>)>;

// Finds the start of the game's own block grid in a 160 x 144 display in the
// exact greys. The evidence, strongest first: whole blocks the tile set
// already holds; then repetition, since backgrounds are built of few tiles and
// blocks and a wrong grid cuts them into more pieces: distinct tile rows and
// columns for the start modulo 8, distinct blocks for it modulo 16. Blocks and
// rows of one colour count for nothing, and the majority decides, so that
// sprites and status bars sway nothing. When nothing decides, `fallback`
// (with Evidence::Undecided). Only the starts that repeat most are tried for
// known blocks, and with `everyStart` also the two of all 256 that a sample
// of their blocks says hold the most known ones.
Alignment FindAlignment(const capture::Picture& display, const KnownBlock& known,
                        Alignment fallback, bool everyStart = false);

// "aligned 5,3 by known blocks", "alignment undecided: 0,0 as the last".
std::string Describe(const Alignment& alignment);

}  // namespace rip
