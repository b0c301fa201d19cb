#pragma once

#include <optional>
#include <utility>

#include "capture/mode.h"
#include "reading/palette.h"

namespace reading {

// How a screenshot is read: where its display is, at what scale, through
// which palette, and on which block grid. Nothing given: found from the
// picture, as both programs do by default.
struct ReadOptions {
    bool halfAligned = false;  // the grid at 8,0
    // The block grid starts at column X, row Y of the display.
    std::optional<std::pair<int, int>> align;
    bool alignFound = false;  // the block grid found from the pictures
    // The frame around the display; none given: found from the picture's size.
    std::optional<capture::Frame> frame;
    int scale = 0;                   // 0 finds an exact enlargement
    std::optional<Palette> palette;  // none: found from the colours
    bool exact = false;              // the exact greys only, other colours white
    bool nearest = false;            // other colours to the nearest of the palette
};

// The block grid the options ask for (the one found is the screenshot's own).
capture::CaptureMode ModeOf(const ReadOptions& options);

}  // namespace reading
