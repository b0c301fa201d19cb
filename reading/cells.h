#pragma once

// A display read from a picture of it at any scale, even one not a whole
// number, smoothed or lossy: each display pixel from the inner pixels of its
// cell, and then its shade from the clusters that the cells' brightness
// forms.

#include <cstddef>
#include <string>
#include <vector>

#include "capture/grey_plane.h"
#include "capture/picture.h"

namespace reading {

// Where the display lies in a picture, in picture pixels: each display
// pixel's cell is width / 160 by height / 144 pixels.
struct Placement {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
    double ScaleX() const;
    double ScaleY() const;
    // "display at 0,22 in 320 x 310, 2x"; "…, 12 x 7.5x" when stretched.
    std::string Describe(int pictureWidth, int pictureHeight) const;
};

// Which display pixels were read doubtfully, a flag each, row by row; empty
// when none was.
using DoubtfulAt = std::vector<bool>;
// Whether any display pixel of the rectangle was read doubtfully.
bool AnyDoubtful(const DoubtfulAt& doubtfulAt, int left, int top, int width, int height);

// Each cell's mean colour, over its inner pixels (a cell's edges are what
// smoothing and lossy coding smear), and how far their brightness spreads.
struct CellColours {
    capture::Picture means;   // 160 x 144
    std::vector<int> spread;  // the brightest inner pixel's brightness less the darkest's
    // The spreads over most of each cell, all told, for each level by which
    // neighbouring cells differ: low where the cells' edges are the
    // picture's, high where cells straddle them.
    double blur = 0;
    // The means and spreads over most of each cell: what is surer where a
    // sharp enlargement was coded lossily, and each pixel took some noise.
    capture::Picture wideMeans;
    std::vector<int> wideSpread;
};
CellColours ReadCells(const capture::Picture& picture, const Placement& placement);
// The same from a picture's brightness alone: each mean a grey. Without
// `wide`, only the cells' middles are read, and `blur` and the wide means
// are left out.
CellColours ReadCells(const capture::GreyPlane& plane, const Placement& placement,
                      bool wide = true);

// The cells as they were before a bilinear enlargement blended each with its
// neighbours: what the inner pixels took from the neighbouring cells, by
// their distance from the cell's centre, taken back (a few rounds).
// The picture is `pictureWidth` x `pictureHeight`.
CellColours Unblurred(const CellColours& cells, int pictureWidth, int pictureHeight,
                      const Placement& placement);

// The cells as at most four shades: their brightness clustered, each
// cluster's colour that of a known palette when all are near one, else the
// mean of its clear cells. A cell is doubtful when its inner pixels disagree
// or its brightness lies well between two shades; it takes the nearer.
struct Shades {
    capture::Picture display;  // 160 x 144, each pixel its shade's colour
    std::size_t doubtful = 0;
    DoubtfulAt doubtfulAt;
};
Shades ToShades(const CellColours& cells);

// Whether a display read with this many doubtful cells is to be refused:
// more than one cell in twenty.
bool TooManyDoubtful(std::size_t doubtful);
// ", 3 doubtful cells" for a file's line, or nothing.
std::string DoubtfulCells(std::size_t doubtful);

}  // namespace reading
