#pragma once

#include <cstdint>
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

}  // namespace testing_support
