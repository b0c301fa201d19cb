#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/mode.h"
#include "capture/picture.h"
#include "reading/alignment.h"
#include "reading/cells.h"
#include "reading/grid_looks.h"
#include "reading/palette.h"
#include "reading/read_options.h"

namespace reading {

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
    // A flag a block of the grid, in the capture's order: a pixel of it was
    // read doubtfully, so it is not merged (a lossy or damaged frame's guess
    // must not enter the tile set, which only grows). Empty when none was.
    std::vector<bool> heldBack;
    std::size_t HeldBack() const;
};

// The capture's blocks that were read surely: those to merge.
std::vector<std::byte> SureBlocks(const Ripped& ripped);

// A screenshot's display at one pixel a display pixel, in the greys once its
// palette is chosen (unless --exact), before its grid is cut out.
struct Display {
    capture::Picture picture;
    std::string found;    // as in Ripped
    bool beyond = false;  // more than the display inside the frame, at 1x
    int insideWidth = 0, insideHeight = 0;
    capture::Frame frame = capture::kNoFrame;  // where it was found, and enlarged
    int scale = 1;
    Placement placement;            // where it lies in the picture, in picture pixels
    std::string layout;             // what `found` says of that
    bool exact = false;             // the picture's own pixels, not read from cells
    Palette palette = kExactGreys;  // once chosen
    DoubtfulAt doubtfulAt;          // read from cells: those read doubtfully
};

// Finds the display in a screenshot's picture (the frame given, or from its
// size) and undoes an exact enlargement. It needs nothing of the run, so
// pictures may be cut out side by side.
Display CutOutDisplay(capture::Picture picture, const ReadOptions& options);

// Turns a display's colours into the greys through the palette given or found
// (none with --exact), in the run's order, and names the palette in `found`.
// Returns whether every pixel stayed as it was: what was worked out from the
// pixels before still holds only then. Throws BadScreenshot.
[[nodiscard]] bool ChoosePalette(Display& display, const ReadOptions& options,
                                 RunPalettes& palettes);

// Encodes a display as the window encodes the same picture in the exact greys
// from the clipboard: with --exact, by the window's rule on colours; the block
// grid asked for or, with --align auto, the one found (`grid`).
Ripped RipDisplay(const Display& display, const ReadOptions& options,
                  const std::optional<Alignment>& grid);
// The same without the capture (left empty), for a picture whose line is
// told but whose capture is not kept: its grid, what was found and the
// warnings. With --exact its warnings still come from its pixels.
Ripped DescribeRip(const Display& display, const ReadOptions& options,
                   const std::optional<Alignment>& grid);

// What a run of single screenshots carries from one to the next.
struct RunContext {
    RunPalettes palettes;
    GridLooks grid;
};

// All of it for one screenshot, as a run's next picture.
Ripped RipScreenshot(capture::Picture picture, const ReadOptions& options, RunContext& run);
// The same as the only picture of a run.
Ripped RipScreenshot(capture::Picture picture, const ReadOptions& options);

}  // namespace reading
