#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "io/formats.h"
#include "registration/bands.h"
#include "registration/plane_frame.h"
#include "registration/session.h"

namespace registration {

// A band's layer from its places on a map that does not wrap: its regions'
// pixels by the frames' votes, folded where the map repeats, and cut on the
// phase whose blocks repeat most.
Layer BuildLayer(const FrameStore& frames, const Band& band,
                 const std::vector<std::optional<Place>>& places, const KnownBlock& known);

// The map that frames vote for at their places, flat (it does not wrap):
// frame pixel x, y at `place` is map pixel place.x + x - left,
// place.y + y - top.
struct FlatMap {
    LayerRegion map;
    int left = 0, top = 0;
};
FlatMap VoteFlat(const FrameStore& frames, const Band& band,
                 std::vector<std::pair<std::uint32_t, Place>> placed);

// The region's blocks whose every pixel some frame showed, row by row.
std::vector<MapBlock> BlocksOf(const LayerRegion& region);

// How many of those blocks hold a pixel whose vote stayed close: where a
// sprite standing in many passes cannot be told from the background.
std::size_t UntoldBlocks(const LayerRegion& region);

}  // namespace registration
