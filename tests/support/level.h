#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "capture/picture.h"

namespace testing_support {

// A view of a level: what the display showed, and where its top-left pixel
// was in the level.
struct View {
    capture::Picture picture;
    int x, y;
    bool sprites;  // whether sprites were painted over it
};

// A scrolling level built as levels are, of blocks of the real screens:
// sky and other one-colour areas, runs and patterns of a few blocks, a few
// unique ones. Views of the display are cut at random pixel positions, and
// some get small 8 x 8 or 8 x 16 sprites painted on them.
struct Level {
    capture::Picture picture;
    std::vector<View> views;
};
Level MakeLevel(std::uint32_t seed, int blocksAcross = 40, int blocksDown = 20, int views = 60);

// Where the level's own block grid starts in a view: the column and row.
std::pair<int, int> TrueGrid(const View& view);

// A view's whole blocks on the level's own grid: the ideal rip of it.
std::vector<std::byte> TrueCapture(const View& view);

}  // namespace testing_support
