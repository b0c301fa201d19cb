#pragma once

#include <vector>

#include "registration/session.h"

namespace registration {

// Where the blocks of one phase start along a side of a map of `size`
// pixels: on a map that wraps, a block may go on past its edge.
std::vector<int> BlockStarts(int phase, int size, bool wraps);

// The phases, 0 to 7 each way (row by row, 64 flags), at which the map may
// have its 8 x 8 tile lattice: those at which the fewest tiles draw it.
std::vector<bool> TileLattices(const LayerRegion& region);

// Gives the region the phase on a tile lattice it may have whose whole
// blocks repeat most; on a tie the one of more distinct blocks the tile set
// knows, then the first (row by row, from 0, 0).
void ChoosePhase(LayerRegion& region, const KnownBlock& known);

}  // namespace registration
