#pragma once

#include <cstdint>
#include <optional>

#include "level/view.h"

namespace level {

// A view is found on the map by its windows of 2 x 2 cells: a single block
// recurs all over a level, four side by side far less.
constexpr int kWindowSide = 2;

// The key of the window whose top-left cell is i, j; none for a window of one
// block, which is everywhere in a wall or the sky.
std::optional<std::uint64_t> WindowKey(const View& view, int i, int j);

template <class Visit>
void ForEachWindow(const View& view, const Visit& visit) {
    for (int j = 0; j + kWindowSide <= view.down; ++j)
        for (int i = 0; i + kWindowSide <= view.across; ++i)
            if (const auto key = WindowKey(view, i, j)) visit(*key, i, j);
}

}  // namespace level
