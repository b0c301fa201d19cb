#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "level/view.h"

namespace level {

// A map region's cells, row by row: a tile set's block number + 1, or 0 for
// a cell that no placed view saw.
struct Region {
    int across = 0, down = 0;
    std::vector<std::uint32_t> cells;
    std::string name;  // what the map calls it; none: "region N"

    std::uint32_t At(int x, int y) const { return cells[static_cast<std::size_t>(y * across + x)]; }
};

// Where one view went: its top-left cell in a region.
struct Placement {
    std::size_t region = 0;
    int x = 0, y = 0;
    auto operator<=>(const Placement&) const = default;
};

struct LevelMap {
    std::vector<Region> regions;
    std::vector<std::optional<Placement>> placements;  // a view each, in order; none: left out
    std::size_t Placed() const;
};

// Places views on one map by their blocks alone. A view goes where its cells
// agree with the views already placed on the most cells, when it is clear: a
// clear majority of the non-blank cells it shares with the map agree, and no
// other place comes close. A view that agrees with nothing placed starts a new
// region once nothing else can be placed; a view that could go in several
// places (one of only blank and repeated blocks) is left out. Views left out
// are tried again whenever the map grows where they might fit.
LevelMap PlaceViews(std::span<const View> views);

}  // namespace level
