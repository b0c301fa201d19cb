#pragma once

#include <new>
#include <optional>
#include <string>

#include "capture/picture_size.h"
#include "io/posix_file.h"
#include "reading/alignment.h"
#include "reading/screenshot.h"
#include "rip/inputs.h"
#include "rip/options.h"
#include "rip/png.h"
#include "video/frame.h"

namespace rip {

// A picture made ready on a worker thread, away from the run's order.
struct Decoded {
    Input input;
    // None for a damaged stretch of a stream, a repeat, or a picture that
    // cannot be read (`problem` says why).
    std::optional<reading::Display> display;
    // For --align auto, worked out from the pixels once needed; they hold
    // while the palette keeps every pixel.
    std::optional<reading::PictureTiles> tiles;
    std::string problem;
    bool paletteChosen = false;  // a display that waited comes back in the greys
};

// Reads and cuts out an input's display. Each input is its own guard: what
// goes wrong with one is its `problem`. Its tiles for --align auto are worked
// out only if a session of play does not take it.
Decoded DecodeInput(Input input, const RipOptions& options);

// The reason as the tail of a sentence: "no such file or directory".
std::string Lowered(std::string reason);

// What `step` makes of a picture; any trouble with it comes out as
// BadScreenshot, saying why in the words of a line. Each picture is its own
// guard: nothing about one picture stops the run.
template <typename Step>
auto Guarded(const Step& step) -> decltype(step()) {
    try {
        return step();
    } catch (const io::FileError& error) {
        throw reading::BadScreenshot(Lowered(error.Reason()));
    } catch (const PngError& error) {
        throw reading::BadScreenshot(error.what());
    } catch (const capture::PictureTooLarge& error) {
        throw reading::BadScreenshot(Lowered(error.what()));
    } catch (const video::VideoError& error) {
        throw reading::BadScreenshot(error.what());
    } catch (const std::bad_alloc&) {
        throw reading::BadScreenshot("out of memory");
    }
}

}  // namespace rip
