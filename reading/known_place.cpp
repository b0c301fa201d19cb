/*
 * Remembers where a display lay in one picture and reads later frames at that spot without
 * searching again. Reading goes from cheap to costly: the cells' middles, then the whole cells,
 * then shades that may be in doubt. Each step returns as soon as its result is sure, and an empty
 * result means the place no longer serves.
 */
#include "reading/known_place.h"

#include <algorithm>

#include "capture/mode.h"
#include "reading/display_finder.h"

namespace reading {
namespace {

bool OneColour(const capture::Picture& picture) {
    // The first pixel stands for all the others, so the picture must have at least one.
    const capture::PixelWord first = picture.At(0, 0);
    for (int y = 0; y < picture.Height(); ++y)
        for (const capture::PixelWord pixel : picture.ScanLine(y))
            if (pixel != first) return false;
    return true;
}

bool NoSpread(const CellColours& cells) {
    return std::all_of(cells.spread.begin(), cells.spread.end(), [](int s) { return s == 0; });
}

// Whether most of each cell is one level: its mean is then its pixels' own.
bool Exact(const CellColours& cells) {
    return cells.blur == 0 && NoSpread(cells);
}

}  // namespace

std::optional<KnownPlace> PlaceToKeep(const Display& display, int width, int height) {
    if (OneColour(display.picture)) return std::nullopt;
    // Keeps `layout` rather than `found`, so one frame's note on doubtful cells is not carried to
    // later frames.
    return KnownPlace{display.placement, display.layout, display.frame, display.scale,
                      display.exact,     width,          height};
}

std::optional<Display> ReadAtPlace(const capture::GreyPlane& plane, const KnownPlace& place) {
    const Placement& at = place.placement;
    // Sizes must match exactly, while the place may touch the border: left 40 with width 320 fits
    // a plane 360 wide.
    if (plane.width != place.pictureWidth || plane.height != place.pictureHeight ||
        at.left + at.width > plane.width || at.top + at.height > plane.height)
        return std::nullopt;
    Display display;
    display.layout = place.layout;
    display.found = place.layout;
    display.frame = place.frame;
    display.scale = place.scale;
    display.placement = at;
    // The cells' middles first: most frames read surely from those alone,
    // just as from the whole cells.
    CellColours middles = ReadCells(plane, at, false);
    // Even middles alone do not prove an exact enlargement, so this shortcut also needs the place
    // to have been learned from one.
    if (place.exact && NoSpread(middles)) {
        display.picture = std::move(middles.means);
        display.exact = true;
        return display;
    }
    Shades shades = ToShades(middles);
    // A single doubtful cell is enough to go on to the whole cells.
    if (shades.doubtful == 0) {
        display.picture = std::move(shades.display);
        return display;
    }
    CellColours cells = ReadCells(plane, at);
    if (Exact(cells)) {
        display.picture = std::move(cells.means);
        display.exact = true;
        return display;
    }
    FoundDisplay read = FromCells(cells, plane.width, plane.height, at);
    if (TooManyDoubtful(read.doubtful)) return std::nullopt;
    // Only `found` gains the note on doubtful cells; `layout` stays as the place had it.
    display.found += DoubtfulCells(read.doubtful);
    display.picture = std::move(read.display);
    display.doubtfulAt = std::move(read.doubtfulAt);
    return display;
}

}  // namespace reading
