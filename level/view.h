#pragma once

#include <cstdint>
#include <vector>

namespace level {

// One cell of a view: the tile set's number of the block seen there, and
// whether that block is one colour (sky, a wall's inside: it says nothing of
// where a view lies).
struct Cell {
    std::uint32_t block = 0;
    bool blank = false;
    bool operator==(const Cell&) const = default;
};

// What one screenshot showed, on the level's own block grid: `across` x `down`
// cells, row by row.
struct View {
    int across = 0, down = 0;
    std::vector<Cell> cells;

    const Cell& At(int x, int y) const { return cells[static_cast<std::size_t>(y * across + x)]; }
};

}  // namespace level
