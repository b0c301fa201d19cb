#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/mode.h"
#include "capture/picture.h"
#include "rip/alignment.h"
#include "rip/options.h"
#include "rip/palette.h"

namespace rip {

// A screenshot that cannot be ripped; the message says why.
class BadScreenshot : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Ripped {
    std::vector<std::byte> capture;                  // what goes into mosaro.bin
    capture::CaptureMode mode = capture::kFullMode;  // its grid
    std::string found;  // the layout and palette, when not a bare 1x display in
                        // the exact greys: "border 3x, palette C6DE8C,..."
    std::vector<std::string> warnings;
    bool undecided = false;  // --align auto found no evidence for the grid
};

// What a run carries from one picture to the next.
struct RunContext {
    RunPalettes palettes;
    // Whether tiles.bin holds a block, for --align auto; alone, it holds none.
    KnownBlock known = [](std::span<const std::byte, capture::kBlockBytes>) { return false; };
    KnownTiles knownTiles;  // the tiles of tiles.bin's blocks, for --align auto
    Alignment alignment;    // where the last picture's grid started
    bool lastTry = false;   // the run's last look at pictures nothing decided
    // After the last looks: what is still undecided is ripped where the run's
    // grid was, without looking again (a look then would see the blocks of
    // grids guessed before it).
    bool looksDone = false;
};

// A screenshot's display at one pixel a display pixel, in the greys unless
// --exact, before its grid is cut out.
struct Display {
    capture::Picture picture;
    std::string found;    // as in Ripped
    bool beyond = false;  // more than the display inside the frame, at 1x
    int insideWidth = 0, insideHeight = 0;
    // For --align auto, worked out with the display when it is cut out; kept
    // only while the palette leaves every pixel as it was.
    std::optional<PictureTiles> tiles;
};

// Finds the display in a screenshot's picture (the frame given, or from its
// size) and undoes an exact enlargement; for --align auto, its tiles too, as
// if it were in the exact greys. It needs nothing of the run, so pictures may
// be cut out side by side.
Display CutOutDisplay(capture::Picture picture, const RipOptions& options);
// Turns a display's colours into the greys through the palette given or found
// (none with --exact), in the run's order.
void ChoosePalette(Display& display, const RipOptions& options, RunContext& run);
// Both.
Display PrepareDisplay(capture::Picture picture, const RipOptions& options, RunContext& run);

// Encodes a display as the window encodes the same picture in the exact greys
// from the clipboard: with --exact, by the window's rule on colours; the block
// grid asked for or, with --align auto, found. With `mayWait`, a display whose
// grid nothing decided is left as it is, and the result is undecided with no
// capture. A display that is ripped is used up. `run` holds what the run has
// found so far.
Ripped RipDisplay(Display& display, const RipOptions& options, RunContext& run,
                  bool mayWait = false);

// Both, for one screenshot.
Ripped RipScreenshot(capture::Picture picture, const RipOptions& options, RunContext& run);
// The same as the only picture of a run.
Ripped RipScreenshot(capture::Picture picture, const RipOptions& options);

}  // namespace rip
