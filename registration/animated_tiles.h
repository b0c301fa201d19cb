#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "registration/bands.h"
#include "registration/frame_store.h"
#include "registration/session.h"

namespace registration {

// Animated background tiles (water, a torch): the game rewrites a tile's
// data every few frames, so one place of the map shows the tile's phases in
// turn. The phases are the blocks of the region's grid that a frame showed
// whole, other than the map's there, that came back at a place after
// another block showed there while the place stayed in view, at two places
// at least in the same frame: a tile's phase changes everywhere at once. A
// sprite passing shows each of its blocks at a place once, and one that
// blinks where it stands shows its blocks at their own places.
//
// Each place where phases showed is set to the phase held there most (the
// votes of its pixels may mix phases); the phases are returned, where the
// frames first showed them coming back. `placed` are
// the region's frames in order, at their places on its map (cut on its
// grid already).
std::vector<MapBlock> AnimatedPhases(const FrameStore& frames, const Band& band,
                                     LayerRegion& region,
                                     std::span<const std::pair<std::uint32_t, Place>> placed);

}  // namespace registration
