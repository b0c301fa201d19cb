#include "reading/display_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "capture/crop.h"
#include "capture/enlargement.h"
#include "capture/grey.h"
#include "capture/mode.h"
#include "reading/exact_search.h"
#include "reading/palette.h"

namespace reading {
namespace {

using capture::Picture;
using capture::PixelWord;

constexpr int kMostScale = 16;
// The shapes a display is shown in: its own (10:9), and stretched to 4:3 or
// 16:9, as (width, height) ratios.
constexpr double kShapes[][2] = {{10, 9}, {4, 3}, {16, 9}};
// A window resized freely stretches its display to any shape: from half as
// wide as its own to twice as wide.
constexpr double kLeastStretch = 0.5, kMostStretch = 2.0;
// A bar's pixels are its corner's colour, each channel within this.
constexpr int kBarChannel = 24;
// Two places' cells are about as sharp when their blur differs by less than
// this share of the larger, and this much.
constexpr double kBlurSlack = 0.25;
constexpr double kBlurFloor = 0.01;
// Cells are read, not taken whole, from this scale up.
constexpr double kLeastCellRead = 2;
// Bars on two sides are as wide to within this many pixels.
constexpr int kBarSlack = 2;
// A place fits no display when more than this share of its cells is doubtful.
constexpr double kNoDisplay = 0.25;
// A display read with at most this share of its cells doubtful is read surely.
constexpr double kSureRead = 0.01;

bool Whole(double value) {
    return value == std::floor(value);
}

bool LikeBar(PixelWord pixel, PixelWord bar) {
    return capture::ChannelsWithin(pixel, bar, kBarChannel);
}

bool RowIsBar(const Picture& picture, int y, int left, int right, PixelWord bar) {
    for (int x = left; x < right; ++x)
        if (!LikeBar(picture.At(x, y), bar)) return false;
    return true;
}

bool ColumnIsBar(const Picture& picture, int x, int top, int bottom, PixelWord bar) {
    for (int y = top; y < bottom; ++y)
        if (!LikeBar(picture.At(x, y), bar)) return false;
    return true;
}

// What is left inside the rows and columns at the edges that are all the
// top-left corner's colour.
struct Box {
    int left, top, right, bottom;
};
Box InsideBars(const Picture& picture) {
    const PixelWord bar = picture.At(0, 0);
    Box box{0, 0, picture.Width(), picture.Height()};
    while (box.top < box.bottom && RowIsBar(picture, box.top, box.left, box.right, bar)) ++box.top;
    while (box.bottom > box.top && RowIsBar(picture, box.bottom - 1, box.left, box.right, bar))
        --box.bottom;
    while (box.left < box.right && ColumnIsBar(picture, box.left, box.top, box.bottom, bar))
        ++box.left;
    while (box.right > box.left && ColumnIsBar(picture, box.right - 1, box.top, box.bottom, bar))
        --box.right;
    return box;
}

// The bars of a picture letterboxed or pillarboxed, from what lies inside
// the edges of one colour: those as wide on both sides. An edge of one
// colour on one side only is the display's own.
Box Bars(const Picture& picture, Box box) {
    if (std::abs(box.left - (picture.Width() - box.right)) > kBarSlack)
        box.left = 0, box.right = picture.Width();
    if (std::abs(box.top - (picture.Height() - box.bottom)) > kBarSlack)
        box.top = 0, box.bottom = picture.Height();
    return box;
}

// How much of the place lies over the bars around the box, in pixels.
double OverBars(const Placement& place, const Box& box) {
    const double insideWidth = std::max(0.0, std::min(place.left + place.width, double(box.right)) -
                                                 std::max(place.left, double(box.left)));
    const double insideHeight =
        std::max(0.0, std::min(place.top + place.height, double(box.bottom)) -
                          std::max(place.top, double(box.top)));
    return place.width * place.height - insideWidth * insideHeight;
}

bool Fits(const Picture& picture, const Placement& place) {
    return place.left >= 0 && place.top >= 0 && place.width >= capture::kDisplayWidth &&
           place.height >= capture::kDisplayHeight &&
           place.left + place.width <= picture.Width() + 1e-9 &&
           place.top + place.height <= picture.Height() + 1e-9;
}

// The box as it is, and widened (or heightened) about its middle to each
// shape of the display, on whole pixels.
void AroundBox(const Box& box, std::vector<Placement>& places) {
    const double width = box.right - box.left, height = box.bottom - box.top;
    places.push_back({double(box.left), double(box.top), width, height});
    // Below 2x a box widened to a shape would be a guess at whole pixels.
    if (height < kLeastCellRead * capture::kDisplayHeight) return;
    for (const auto& shape : kShapes) {
        const double across = std::round(height * shape[0] / shape[1]);
        places.push_back(
            {std::round(box.left + (width - across) / 2), double(box.top), across, height});
        const double down = std::round(width * shape[1] / shape[0]);
        places.push_back(
            {double(box.left), std::round(box.top + (height - down) / 2), width, down});
    }
}

// Whether the columns left and right of a place, from its top down, are
// all of one colour, and the place's own edge columns are not: the pillars
// of a window wider than its display, not a plain part of a larger picture.
bool BetweenPillars(const Picture& picture, int left, int top, int across) {
    const PixelWord pillar = picture.At(0, picture.Height() - 1);
    bool edgeSeen = false;
    for (int y = top; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); x += x + 1 == left ? across + 1 : 1)
            if (!LikeBar(picture.At(x, y), pillar)) return false;
        edgeSeen |= !LikeBar(picture.At(left, y), pillar) ||
                    !LikeBar(picture.At(left + across - 1, y), pillar);
    }
    return edgeSeen;
}

// Whole-number enlargements under a bar between pillars of one colour (an
// emulator's window wider than its display), the largest first. Tried last:
// at 1x any place is an exact enlargement.
void BetweenPillars(const Picture& picture, std::vector<Placement>& places) {
    const int width = picture.Width(), height = picture.Height();
    for (int scale = kMostScale; scale >= 1; --scale) {
        const int across = scale * capture::kDisplayWidth, down = scale * capture::kDisplayHeight;
        if (across < width && down < height && (width - across) % 2 == 0 &&
            BetweenPillars(picture, (width - across) / 2, height - down, across))
            places.push_back({double((width - across) / 2), double(height - down), double(across),
                              double(down)});
    }
}

// Whole-number enlargements as wide as the picture under or over a bar, and
// as high as it beside one.
void BesideBars(const Picture& picture, std::vector<Placement>& places) {
    const int width = picture.Width(), height = picture.Height();
    for (int scale = 1; scale <= kMostScale; ++scale) {
        const int across = scale * capture::kDisplayWidth, down = scale * capture::kDisplayHeight;
        if (across == width && down < height)
            for (const int top : {height - down, 0, (height - down) / 2})
                places.push_back({0, double(top), double(across), double(down)});
        if (down == height && across < width)
            for (const int left : {width - across, 0, (width - across) / 2})
                places.push_back({double(left), 0, double(across), double(down)});
    }
}

// Whether a display read shows two to four colours: a picture of the
// display, not a plain stretch of a desktop, nor something of more colours.
bool ShowsADisplay(const Picture& display) {
    const std::size_t colours = ColoursOf(display).size();
    return colours > 1 && colours <= kColours;
}

// Where a display may lie in a picture of no known layout: the whole
// picture; inside the bars of one colour at its edges (`inside`: black bars,
// a plain background), as it is or widened to the display's shape, 4:3 or
// 16:9; and a whole-number enlargement as wide (or as high) as the picture,
// under or over a bar (an emulator's menu bar); under a bar between
// pillars. The whole picture may
// be the display stretched to any shape (a window resized freely); another
// place only to the shapes a display is shown in.
std::vector<Placement> PlacesToTry(const Picture& picture, const Box& inside) {
    std::vector<Placement> places{{0, 0, double(picture.Width()), double(picture.Height())}};
    if (inside.right > inside.left && inside.bottom > inside.top) AroundBox(inside, places);
    BesideBars(picture, places);
    BetweenPillars(picture, places);
    std::vector<Placement> fitting;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Placement& place = places[i];
        const double shape = place.ScaleX() / place.ScaleY();
        const bool duplicate = std::find(fitting.begin(), fitting.end(), place) != fitting.end();
        const bool shaped =
            i == 0 ? shape > kLeastStretch && shape < kMostStretch : shape > 0.95 && shape < 1.65;
        if (Fits(picture, place) && shaped && !duplicate) fitting.push_back(place);
    }
    return fitting;
}

// The display at a place that is a whole-number enlargement on whole pixels
// whose every cell is one colour: the picture's own pixels.
std::optional<FoundDisplay> ExactDisplay(const Picture& picture, const Placement& placement) {
    const double scale = placement.ScaleX();
    if (scale != placement.ScaleY() || !Whole(scale) || !Whole(placement.left) ||
        !Whole(placement.top))
        return std::nullopt;
    try {
        return FoundDisplay{
            capture::Shrink(
                capture::CutOut(picture, static_cast<int>(placement.left),
                                static_cast<int>(placement.top), static_cast<int>(placement.width),
                                static_cast<int>(placement.height)),
                static_cast<int>(scale)),
            placement,
            0,
            {},
            0,
            true};
    } catch (const capture::NotExactEnlargement&) {
        return std::nullopt;  // smoothed or lossy
    }
}

// An exact place that is not the whole picture may lie a cell or more off
// the display, over a plain stretch beside it as exact (a window on a black
// desktop): the surest exact place at its scale or larger wins.
FoundDisplay SurestExact(const Picture& picture, FoundDisplay exact) {
    const Placement& place = exact.placement;
    if (place.width == picture.Width() && place.height == picture.Height()) return exact;
    if (const std::optional<Placement> anywhere = FindExactAnywhere(picture))
        if (anywhere->ScaleX() >= place.ScaleX())
            if (std::optional<FoundDisplay> surer = ExactDisplay(picture, *anywhere)) return *surer;
    return exact;
}

}  // namespace

FoundDisplay FromCells(const CellColours& cells, int pictureWidth, int pictureHeight,
                       const Placement& placement) {
    Shades shades = ToShades(cells);
    // A bilinear enlargement blends the middle of a cell too, unless it is
    // an odd whole number of pixels: read the cells with the blend undone
    // as well, and keep the surer reading.
    if (shades.doubtful > 0) {
        Shades unblurred = ToShades(Unblurred(cells, pictureWidth, pictureHeight, placement));
        if (unblurred.doubtful < shades.doubtful) shades = std::move(unblurred);
    }

    return {std::move(shades.display),    placement,  shades.doubtful,
            std::move(shades.doubtfulAt), cells.blur, false};
}

FoundDisplay ReadFromCells(const Picture& picture, const Placement& placement) {
    return FromCells(ReadCells(picture, placement), picture.Width(), picture.Height(), placement);
}

FoundDisplay ReadFromCells(const capture::GreyPlane& plane, const Placement& placement) {
    return FromCells(ReadCells(plane, placement), plane.width, plane.height, placement);
}

namespace {

// Whether the pixels right around a place at 1x are mostly of colours its
// display (read there as it is) does not show: a display is framed, where a
// stretch of a larger picture of few colours (text) goes on past any edge.
bool EndsAtItsEdges(const Picture& picture, const FoundDisplay& found) {
    const Placement& place = found.placement;
    const int left = static_cast<int>(place.left), top = static_cast<int>(place.top);
    const int right = left + static_cast<int>(place.width),
              bottom = top + static_cast<int>(place.height);
    const std::vector<PixelWord> colours = ColoursOf(found.display);
    long around = 0, alike = 0;
    const auto look = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height()) return;
        ++around;
        alike += std::find(colours.begin(), colours.end(), picture.At(x, y)) != colours.end();
    };
    for (int x = left - 1; x <= right; ++x) look(x, top - 1), look(x, bottom);
    for (int y = top; y < bottom; ++y) look(left - 1, y), look(right, y);
    return 2 * alike < around;
}

// The display at the top-left inside an emulator window's frame, in a
// picture larger than the window (a screenshot of more of the desktop, or of
// a window grown past its display): the largest whole-number enlargement
// there that shows a display exactly. Tried last: at 1x any place is exact,
// and a plain stretch of a desktop at any scale; read from cells, text on a
// desktop reads as surely as a display.
std::optional<FoundDisplay> AtTheFramesCorner(const Picture& picture) {
    const capture::Frame frame = capture::kWindowFrame;
    for (int scale = kMostScale; scale >= 1; --scale) {
        const Placement place{double(frame.left), double(frame.top),
                              double(scale * capture::kDisplayWidth),
                              double(scale * capture::kDisplayHeight)};
        if (!Fits(picture, place)) continue;
        if (std::optional<FoundDisplay> found = ExactDisplay(picture, place);
            found && ShowsADisplay(found->display) &&
            (scale > 1 || EndsAtItsEdges(picture, *found)))
            return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FoundDisplay> FindDisplay(const Picture& picture) {
    const Box inside = InsideBars(picture);
    const Box bars = Bars(picture, inside);
    // The surest place: the fewest doubtful cells; then the sharpest cells,
    // unless they are about as sharp: then the place least over the bars
    // around (a display of stripes reads as sharp stretched over them).
    auto surer = [&](const FoundDisplay& a, const FoundDisplay& b) {
        if (a.doubtful != b.doubtful) return a.doubtful < b.doubtful;
        const double slack = kBlurSlack * std::max(a.blur, b.blur) + kBlurFloor;
        if (std::abs(a.blur - b.blur) > slack) return a.blur < b.blur;
        return OverBars(a.placement, bars) < OverBars(b.placement, bars);
    };
    const std::vector<Placement> places = PlacesToTry(picture, inside);
    for (const Placement& place : places)
        if (std::optional<FoundDisplay> exact = ExactDisplay(picture, place))
            return SurestExact(picture, std::move(*exact));
    std::optional<FoundDisplay> best;
    for (const Placement& place : places) {
        // A cell under two pixels wide has no middle to read.
        if (std::min(place.ScaleX(), place.ScaleY()) < kLeastCellRead) continue;
        FoundDisplay found = ReadFromCells(picture, place);
        if (!best || surer(found, *best)) best = std::move(found);
    }
    // Read doubtfully, or not at all: an exact enlargement elsewhere, a
    // window among others on a desktop, is surer. A display read surely
    // (a lossy frame) is not looked past.
    const auto cells = static_cast<double>(capture::kDisplayWidth * capture::kDisplayHeight);
    if (!best || static_cast<double>(best->doubtful) > kSureRead * cells) {
        if (const std::optional<Placement> anywhere = FindExactAnywhere(picture, 1))
            if (std::optional<FoundDisplay> exact = ExactDisplay(picture, *anywhere)) return exact;
        if (std::optional<FoundDisplay> corner = AtTheFramesCorner(picture)) return corner;
    }
    if (!best || static_cast<double>(best->doubtful) > kNoDisplay * cells) return std::nullopt;
    return best;
}

}  // namespace reading
