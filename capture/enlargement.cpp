/*
 * Tells from a picture's size how many times the display or the border was enlarged, and brings an
 * enlarged display back to its own size. Size alone cannot show that the pixels were merely
 * repeated, so Shrink checks each cell before it keeps one pixel of it.
 */
#include "capture/enlargement.h"

#include <algorithm>

#include "capture/mode.h"
#include "io/message.h"

namespace capture {
namespace {

bool CellIsOneColour(const Picture& enlarged, int left, int top, int scale) {
    const PixelWord colour = enlarged.At(left, top);
    for (int y = top; y < top + scale; ++y) {
        const auto row = enlarged.ScanLine(y).subspan(static_cast<std::size_t>(left),
                                                      static_cast<std::size_t>(scale));
        if (!std::all_of(row.begin(), row.end(), [&](PixelWord p) { return p == colour; }))
            return false;
    }
    return true;
}

// The N for which width x height is exactly N times base.
int ScaleOf(int width, int height, int baseWidth, int baseHeight) {
    // 0 stands for no exact enlargement. With a 160 x 144 base, a width of 480 gives 3, and the
    // height must then be exactly 432.
    if (width <= 0 || width % baseWidth != 0) return 0;
    const int scale = width / baseWidth;
    return height == scale * baseHeight ? scale : 0;
}

}  // namespace

int EnlargementOf(int width, int height) {
    return ScaleOf(width, height, kDisplayWidth, kDisplayHeight);
}

int BorderEnlargementOf(int width, int height) {
    return ScaleOf(width, height, kBorderWidth, kBorderHeight);
}

Picture Shrink(const Picture& enlarged, int scale) {
    // A larger picture passes too; only its top-left part of scale times the display's size is
    // read.
    if (scale < 1 || enlarged.Width() < scale * kDisplayWidth ||
        enlarged.Height() < scale * kDisplayHeight)
        throw NotExactEnlargement(
            io::Message("a %d x %d picture is not the display enlarged %d times", enlarged.Width(),
                        enlarged.Height(), scale));
    Picture display(kDisplayWidth, kDisplayHeight);
    for (int y = 0; y < kDisplayHeight; ++y)
        for (int x = 0; x < kDisplayWidth; ++x) {
            // At scale 3, display pixel 2,1 stands for columns 6 to 8 and rows 3 to 5.
            if (!CellIsOneColour(enlarged, x * scale, y * scale, scale))
                throw NotExactEnlargement(
                    io::Message("not an exact %dx enlargement: the %d x %d pixels at %d,%d are not "
                                "all one colour (smoothed when it was enlarged?)",
                                scale, scale, scale, x * scale, y * scale));
            // The cell is one colour by now, so its top-left pixel speaks for all of it.
            display.Set(x, y, enlarged.At(x * scale, y * scale));
        }
    return display;
}

}  // namespace capture
