/*
 * Turns a decoded picture into the bytes of a capture. RipScreenshot settles the scale from the
 * area inside the frame, and Display cuts that area out and brings it down to one pixel a display
 * pixel. Pixels off the four greys are then either moved to the nearest one or only counted for a
 * warning, before the encoder reads the result. The crop and shrink errors caught on the way leave
 * as BadScreenshot, so a caller has one type to catch for them.
 */
#include "rip/screenshot.h"

#include <algorithm>

#include "capture/crop.h"
#include "capture/encoder.h"
#include "capture/enlargement.h"
#include "capture/grey.h"
#include "io/message.h"

namespace rip {
namespace {

using io::Message;

struct Inside {
    int width, height;
};

Inside InsideOf(const capture::Picture& picture, capture::Frame frame) {
    return {picture.Width() - frame.left - frame.right,
            picture.Height() - frame.top - frame.bottom};
}

// The least size in the error counts the frame, so the borders are taken off to say what the
// display itself needs: 340 with 10 left and 10 right reads as 320. The picture's own size is told
// whole.
BadScreenshot TooSmall(const capture::PictureTooSmall& error, const capture::Picture& picture,
                       capture::Frame frame, int scale) {
    std::string message = Message(
        "too small: %d x %d pixels, and the display%s needs at least %d x %d inside the frame "
        "%d,%d,%d,%d",
        error.picture.width, error.picture.height,
        scale == 1 ? "" : Message(" enlarged %d times", scale).c_str(),
        error.least.width - frame.left - frame.right, error.least.height - frame.top - frame.bottom,
        frame.left, frame.top, frame.right, frame.bottom);
    // The hint is given only when a border was being cut off and the whole picture, frame
    // included, has a size EnlargementOf accepts.
    if (frame.left + frame.top + frame.right + frame.bottom != 0 &&
        capture::EnlargementOf(picture.Width(), picture.Height()) != 0)
        message += " (--bare rips a saved display screenshot)";
    return BadScreenshot(message);
}

// The display at one pixel a display pixel, cropped for the mode.
capture::Picture Display(const capture::Picture& picture, const RipOptions& options, int scale) {
    const capture::CaptureMode mode = capture::ModeFor(options.halfAligned);
    try {
        if (scale == 1) return capture::CropDisplay(picture, mode, options.frame);
        // The frame is measured in the picture's own pixels, so it must go before the shrinking.
        // The second crop then only narrows to the mode, with no frame left to take off.
        const auto inside = capture::CropDisplay(picture, capture::kFullMode, options.frame, scale);
        return capture::CropDisplay(capture::Shrink(inside, scale), mode, capture::kNoFrame);
    } catch (const capture::PictureTooSmall& error) {
        throw TooSmall(error, picture, options.frame, scale);
    } catch (const capture::NotExactEnlargement& error) {
        throw BadScreenshot(error.what());
    }
}

// Looks only at the first mode.width pixels of a line, the part kept for the mode.
std::size_t CountOffGrey(const capture::Picture& display, capture::CaptureMode mode) {
    std::size_t count = 0;
    for (int y = 0; y < capture::kDisplayHeight; ++y)
        for (const capture::PixelWord pixel : display.ScanLine(y).first(mode.width))
            count += !capture::IsGrey(pixel);
    return count;
}

void MapToNearestGrey(capture::Picture& display, capture::CaptureMode mode) {
    for (int y = 0; y < capture::kDisplayHeight; ++y)
        for (capture::PixelWord& pixel : display.ScanLine(y).first(mode.width))
            pixel = capture::NearestGrey(pixel);
}

}  // namespace

Ripped RipScreenshot(const capture::Picture& picture, const RipOptions& options) {
    const capture::CaptureMode mode = capture::ModeFor(options.halfAligned);
    const Inside inside = InsideOf(picture, options.frame);
    // A scale of 0 in the options means it is to be found. EnlargementOf may answer 0 as well,
    // which is raised to 1 so that the picture is cropped as it stands; a 3 stays 3.
    const int scale = options.scale != 0
                          ? options.scale
                          : std::max(1, capture::EnlargementOf(inside.width, inside.height));
    capture::Picture display = Display(picture, options, scale);
    Ripped ripped;
    // Counted before any mapping, since afterwards there would be nothing to find; with --nearest
    // no warning is due.
    const std::size_t offGrey = options.nearest ? 0 : CountOffGrey(display, mode);
    if (options.nearest) MapToNearestGrey(display, mode);
    if (offGrey != 0)
        ripped.warnings.push_back(
            Message("%zu pixel%s not one of the four greys and count as white (--nearest takes the "
                    "nearest grey)",
                    offGrey, offGrey == 1 ? " is" : "s are"));
    // One side being larger is enough. A picture too small on either side has already thrown in
    // Display.
    if (scale == 1 &&
        (inside.width > capture::kDisplayWidth || inside.height > capture::kDisplayHeight))
        ripped.warnings.push_back(Message(
            "%d x %d pixels inside the frame, more than the display: the top-left %d x %d are "
            "ripped",
            inside.width, inside.height, capture::kDisplayWidth, capture::kDisplayHeight));
    ripped.capture = capture::EncodeCapture(display, mode);
    return ripped;
}

}  // namespace rip
