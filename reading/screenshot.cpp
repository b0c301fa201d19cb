#include "reading/screenshot.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "capture/crop.h"
#include "capture/encoder.h"
#include "capture/enlargement.h"
#include "capture/grey.h"
#include "io/message.h"
#include "reading/display_finder.h"

namespace reading {
namespace {

using io::Message;

struct Inside {
    int width, height;
};

// Nothing is clamped here: margins wider than the picture give a negative size.
Inside InsideOf(const capture::Picture& picture, capture::Frame frame) {
    return {picture.Width() - frame.left - frame.right,
            picture.Height() - frame.top - frame.bottom};
}

BadScreenshot TooSmall(const capture::PictureTooSmall& error, const capture::Picture& picture,
                       capture::Frame frame, int scale) {
    // `error.least` counts the frame's margins in, so they are taken off to state the size needed
    // inside it. The inner Message is a temporary, but it lives to the end of this full
    // expression, so its c_str() holds for the outer call.
    std::string message = Message(
        "too small: %d x %d pixels, and the display%s needs at least %d x %d inside the frame "
        "%d,%d,%d,%d",
        error.picture.width, error.picture.height,
        scale == 1 ? "" : Message(" enlarged %d times", scale).c_str(),
        error.least.width - frame.left - frame.right, error.least.height - frame.top - frame.bottom,
        frame.left, frame.top, frame.right, frame.bottom);
    // The hint is for a given frame on a picture whose whole size is already a bare display's.
    // Without a given frame, LayoutOf would have chosen no frame for that size.
    if (frame.left + frame.top + frame.right + frame.bottom != 0 &&
        capture::EnlargementOf(picture.Width(), picture.Height()) != 0)
        message += " (--bare rips a saved display screenshot)";
    return BadScreenshot(message);
}

// Where the display is: the frame given, or found from the picture's size;
// none when the size names no layout, and the display is looked for.
struct Layout {
    capture::Frame frame;
    // A string literal. FoundLayout compares it with "display", so renaming that one changes which
    // layouts go unmentioned.
    const char* name;
};

std::optional<Layout> LayoutOf(const capture::Picture& picture,
                               const std::optional<capture::Frame>& given) {
    if (given) return Layout{*given, *given == capture::kNoFrame ? "display" : "frame"};
    if (capture::EnlargementOf(picture.Width(), picture.Height()) != 0)
        return Layout{capture::kNoFrame, "display"};
    if (const int scale = capture::BorderEnlargementOf(picture.Width(), picture.Height()))
        return Layout{capture::BorderFrame(scale), "border"};
    const capture::Frame frame = capture::kWindowFrame;
    const int insideWidth = picture.Width() - frame.left - frame.right,
              insideHeight = picture.Height() - frame.top - frame.bottom;
    if (capture::EnlargementOf(insideWidth, insideHeight) != 0)
        return Layout{frame, "window frame"};
    // An emulator that shows its border shows it inside its window too.
    if (const int scale = capture::BorderEnlargementOf(insideWidth, insideHeight)) {
        const capture::Frame border = capture::BorderFrame(scale);
        return Layout{{frame.left + border.left, frame.top + border.top, frame.right + border.right,
                       frame.bottom + border.bottom},
                      "border in window frame"};
    }
    return std::nullopt;
}

// The display at one pixel a display pixel: its top-left 160 x 144 pixels.
capture::Picture CutDisplay(capture::Picture&& picture, capture::Frame frame, int scale) {
    // A saved display screenshot is the display already.
    if (scale == 1 && frame == capture::kNoFrame && picture.Width() == capture::kDisplayWidth &&
        picture.Height() == capture::kDisplayHeight)
        return std::move(picture);
    try {
        // The handler below takes only PictureTooSmall. A NotExactEnlargement passes through it to
        // CutOutDisplay, which then reads the cells instead.
        if (scale != 1)
            return capture::Shrink(capture::CropDisplay(picture, capture::kFullMode, frame, scale),
                                   scale);
        // One copy: the frame widened by whatever lies beyond the display.
        capture::RequireSize(picture, capture::LeastWindow(capture::kFullMode, frame));
        // Right and bottom are what is left after the display: a 200 x 160 picture with margins 10
        // left and 5 top gets 200 - 10 - 160 = 30 and 160 - 5 - 144 = 11. The size check comes
        // first because a smaller picture would make them negative.
        const capture::Frame display{frame.left, frame.top,
                                     picture.Width() - frame.left - capture::kDisplayWidth,
                                     picture.Height() - frame.top - capture::kDisplayHeight};
        return capture::CropDisplay(picture, capture::kFullMode, display);
    } catch (const capture::PictureTooSmall& error) {
        throw TooSmall(error, picture, frame, scale);
    }
}

// The window's rule on the encoded columns: the exact greys, any other colour
// white (counted in a warning) or, with --nearest, the nearest grey. Returns
// the pixels to encode: the display's own, or a copy with the nearest greys.
const capture::Picture& ApplyExactRule(const capture::Picture& display, capture::CaptureMode mode,
                                       bool nearest, capture::Picture& nearestGreys,
                                       std::vector<std::string>& warnings) {
    // Only pixels inside the mode's grid count; those in its margins are not encoded and so
    // deserve no warning.
    std::size_t offGrey = 0;
    for (int y = mode.top; y < mode.top + mode.height; ++y)
        for (const capture::PixelWord pixel : display.ScanLine(y).subspan(
                 static_cast<std::size_t>(mode.margin), static_cast<std::size_t>(mode.width)))
            offGrey += !capture::IsGrey(pixel);
    if (offGrey == 0) return display;
    if (!nearest) {
        warnings.push_back(
            Message("%zu pixel%s not one of the four greys and count as white (--nearest takes the "
                    "nearest grey)",
                    offGrey, offGrey == 1 ? " is" : "s are"));
        // The pixels go back unchanged: turning other colours white is left to the encoding.
        return display;
    }
    // The copy lives in the caller's variable, so the returned reference outlasts this call.
    // Pixels outside the grid keep their colours.
    nearestGreys = display;
    for (int y = mode.top; y < mode.top + mode.height; ++y)
        for (capture::PixelWord& pixel : nearestGreys.ScanLine(y).subspan(
                 static_cast<std::size_t>(mode.margin), static_cast<std::size_t>(mode.width)))
            pixel = capture::NearestGrey(pixel);
    return nearestGreys;
}

// "border 3x", or nothing for a bare 1x display.
std::string FoundLayout(const Layout& layout, int scale) {
    // The string_view makes this compare the characters rather than two pointers.
    if (std::string_view(layout.name) == "display" && scale == 1) return "";
    return Message("%s %dx", layout.name, scale);
}

void RequireFewDoubtful(const FoundDisplay& found) {
    constexpr int kCells = capture::kDisplayWidth * capture::kDisplayHeight;
    if (TooManyDoubtful(found.doubtful))
        throw BadScreenshot(
            Message("%zu of its %d cells are doubtful, too many to read the "
                    "display right",
                    found.doubtful, kCells));
}

// A picture of no known layout: the display looked for, and read from its
// cells unless it is an exact enlargement.
Display SearchedDisplay(const capture::Picture& picture) {
    std::optional<FoundDisplay> found = FindDisplay(picture);
    if (!found)
        throw BadScreenshot(
            Message("no display found: nowhere in its %d x %d pixels is a "
                    "160 x 144 display of four shades",
                    picture.Width(), picture.Height()));
    RequireFewDoubtful(*found);
    Display display;
    display.layout = found->placement.Describe(picture.Width(), picture.Height());
    display.found = display.layout + DoubtfulCells(found->doubtful);
    display.picture = std::move(found->display);
    display.doubtfulAt = std::move(found->doubtfulAt);
    const Placement& place = found->placement;
    display.frame = {static_cast<int>(place.left), static_cast<int>(place.top),
                     static_cast<int>(picture.Width() - place.left - place.width),
                     static_cast<int>(picture.Height() - place.top - place.height)};
    display.scale = static_cast<int>(std::lround(place.ScaleY()));
    display.placement = place;
    display.exact = found->exact;
    return display;
}

}  // namespace

namespace {

// More colours than the display's four: a lossy frame whose cells happen to
// be of one colour each, in shades near the display's.
bool MoreThanFourColours(const capture::Picture& display) {
    return ColoursOf(display).size() > kColours;
}

// The display read from its cells at its placement (smoothed or lossy).
void ReadDisplayFromCells(const capture::Picture& picture, Display& display) {
    FoundDisplay read = ReadFromCells(picture, display.placement);
    RequireFewDoubtful(read);
    display.picture = std::move(read.display);
    display.doubtfulAt = std::move(read.doubtfulAt);
    display.exact = false;
    display.found += DoubtfulCells(read.doubtful);
}

}  // namespace

Display CutOutDisplay(capture::Picture picture, const ReadOptions& options) {
    const std::optional<Layout> found = LayoutOf(picture, options.frame);
    if (!found) return SearchedDisplay(picture);
    const Layout& layout = *found;
    const Inside inside = InsideOf(picture, layout.frame);
    const int enlargement = capture::EnlargementOf(inside.width, inside.height);
    // A frame given around a display enlarged by no whole number (a video
    // at 1080 lines): all of what is inside is the display, read from its
    // cells, once they are large enough to have middles.
    if (options.scale == 0 && enlargement == 0 && inside.width >= 2 * capture::kDisplayWidth &&
        inside.height >= 2 * capture::kDisplayHeight) {
        Display display;
        display.placement = {double(layout.frame.left), double(layout.frame.top),
                             double(inside.width), double(inside.height)};
        display.layout = display.placement.Describe(picture.Width(), picture.Height());
        display.found = display.layout;
        display.insideWidth = inside.width, display.insideHeight = inside.height;
        display.frame = layout.frame;
        display.scale = static_cast<int>(std::lround(display.placement.ScaleY()));
        ReadDisplayFromCells(picture, display);
        return display;
    }
    const int scale = options.scale != 0 ? options.scale : std::max(1, enlargement);
    Display display{
        {},
        FoundLayout(layout, scale),
        scale == 1 &&
            (inside.width > capture::kDisplayWidth || inside.height > capture::kDisplayHeight),
        inside.width,
        inside.height,
        layout.frame,
        scale,
        {double(layout.frame.left), double(layout.frame.top),
         double(scale * capture::kDisplayWidth), double(scale * capture::kDisplayHeight)},
        FoundLayout(layout, scale),
        false,
        kExactGreys,
        {}};
    try {
        display.picture = CutDisplay(std::move(picture), layout.frame, scale);
        display.exact = true;
        // Cells of one colour each, in more colours than the display has,
        // are a lossy frame's: its shades are read as from any other cells.
        if (scale >= 2 && MoreThanFourColours(display.picture))
            ReadDisplayFromCells(picture, display);
    } catch (const capture::NotExactEnlargement&) {
        // Smoothed or lossy: each display pixel read from its cell.
        ReadDisplayFromCells(picture, display);
    }
    return display;
}

bool ChoosePalette(Display& display, const ReadOptions& options, RunPalettes& palettes) {
    // With the exact rule no palette applies and no pixel changes here, so earlier work on the
    // pixels still holds.
    if (options.exact) return true;
    Palette palette;
    try {
        palette = palettes.Choose(display.picture, options.palette, options.nearest);
    } catch (const PaletteError& error) {
        throw BadScreenshot(error.what());
    }
    display.palette = palette;
    if (palette != kExactGreys) {
        display.found += display.found.empty() ? "palette " : ", palette ";
        display.found += DescribePalette(palette);
    }
    return palettes.KeptPixels();
}

namespace {

// Which blocks of the grid hold a pixel read doubtfully; none when no pixel was.
std::vector<bool> HeldBackBlocks(const DoubtfulAt& doubtfulAt, capture::CaptureMode mode) {
    if (doubtfulAt.empty()) return {};
    std::vector<bool> heldBack;
    for (int y = 0; y < mode.BlocksDown(); ++y)
        for (int x = 0; x < mode.BlocksAcross(); ++x)
            heldBack.push_back(AnyDoubtful(doubtfulAt, mode.margin + x * capture::kBlockSide,
                                           mode.top + y * capture::kBlockSide, capture::kBlockSide,
                                           capture::kBlockSide));
    return heldBack;
}

// A display's rip; its capture only `withCapture`.
Ripped Rip(const Display& display, const ReadOptions& options, const std::optional<Alignment>& grid,
           bool withCapture) {
    Ripped ripped;
    ripped.mode = grid ? capture::AlignedAt(grid->x, grid->y) : ModeOf(options);
    ripped.undecided = grid && grid->evidence == Alignment::Evidence::Undecided;
    capture::Picture nearestGreys;
    const capture::Picture& pixels =
        options.exact ? ApplyExactRule(display.picture, ripped.mode, options.nearest, nearestGreys,
                                       ripped.warnings)
                      : display.picture;
    if (display.beyond)
        ripped.warnings.push_back(Message(
            "%d x %d pixels inside the frame, more than the display: the top-left %d x %d are "
            "ripped",
            display.insideWidth, display.insideHeight, capture::kDisplayWidth,
            capture::kDisplayHeight));
    ripped.found = display.found;
    if (grid) ripped.found += (ripped.found.empty() ? "" : ", ") + DescribeAlignment(*grid);
    if (withCapture) ripped.capture = capture::EncodeGrid(pixels, ripped.mode);
    ripped.heldBack = HeldBackBlocks(display.doubtfulAt, ripped.mode);
    return ripped;
}

}  // namespace

std::size_t Ripped::HeldBack() const {
    return static_cast<std::size_t>(std::count(heldBack.begin(), heldBack.end(), true));
}

std::vector<std::byte> SureBlocks(const Ripped& ripped) {
    if (ripped.heldBack.empty()) return ripped.capture;
    std::vector<std::byte> sure;
    for (std::size_t n = 0; n < ripped.heldBack.size(); ++n)
        if (!ripped.heldBack[n]) {
            const auto block =
                std::span(ripped.capture).subspan(n * capture::kBlockBytes, capture::kBlockBytes);
            sure.insert(sure.end(), block.begin(), block.end());
        }
    return sure;
}

Ripped RipDisplay(const Display& display, const ReadOptions& options,
                  const std::optional<Alignment>& grid) {
    return Rip(display, options, grid, true);
}

Ripped DescribeRip(const Display& display, const ReadOptions& options,
                   const std::optional<Alignment>& grid) {
    return Rip(display, options, grid, false);
}

Ripped RipScreenshot(capture::Picture picture, const ReadOptions& options, RunContext& run) {
    Display display = CutOutDisplay(std::move(picture), options);
    // The tiles, if any, are worked out after, from the greys.
    static_cast<void>(ChoosePalette(display, options, run.palettes));
    std::optional<PictureTiles> tiles;
    std::optional<Alignment> grid;
    // Searched after the palette step, so that it sees the greys. Without `alignFound` the grid
    // stays empty and RipDisplay falls back on ModeOf.
    if (options.alignFound) grid = run.grid.Find(display.picture, tiles);
    return RipDisplay(display, options, grid);
}

Ripped RipScreenshot(capture::Picture picture, const ReadOptions& options) {
    // A fresh context: no palette or grid from an earlier picture can influence this one.
    RunContext run;
    return RipScreenshot(std::move(picture), options, run);
}

}  // namespace reading
