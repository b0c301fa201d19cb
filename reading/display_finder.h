#pragma once

#include <cstddef>
#include <optional>

#include "capture/picture.h"
#include "reading/cells.h"

namespace reading {

// A display read from where it lies in a picture.
struct FoundDisplay {
    capture::Picture display;  // 160 x 144, in at most four colours once read from cells
    Placement placement;
    std::size_t doubtful = 0;  // cells read, but not surely
    DoubtfulAt doubtfulAt;     // which they are
    double blur = 0;           // as CellColours::blur; 0 when exact
    bool exact = false;        // every cell one colour: the picture's own pixels
};

// The display at a placement read from its cells (an enlargement that is
// smoothed, lossy or by no whole number).
FoundDisplay ReadFromCells(const capture::Picture& picture, const Placement& placement);
FoundDisplay ReadFromCells(const capture::GreyPlane& plane, const Placement& placement);
// The same from the cells once read, of a picture of that size.
FoundDisplay FromCells(const CellColours& cells, int pictureWidth, int pictureHeight,
                       const Placement& placement);

// The display from the place where it reads most surely (fewest doubtful
// cells), of the places a display may lie in a picture of no known layout:
// the whole picture; inside bars of one colour at its edges (black bars, a
// plain background), as it is or widened to the display's shape, 4:3 or
// 16:9; and a whole-number enlargement as wide (or as high) as the picture,
// under or over a bar (an emulator's menu bar). None when no place fits a
// display at all. Below 2x a place must be an exact enlargement: a smaller
// cell has no middle to read.
std::optional<FoundDisplay> FindDisplay(const capture::Picture& picture);

}  // namespace reading
