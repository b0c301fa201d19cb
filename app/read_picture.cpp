/*
 * Turns a picture into a rip with its preview, and words the result for the status line. The
 * display is cut out first, then its palette chosen, then its blocks ripped; each step builds on
 * the one before.
 */
#include "app/read_picture.h"

#include <stdexcept>
#include <utility>

#include "capture/crop.h"
#include "io/message.h"
#include "reading/read_options.h"

ReadPicture ReadClipboardPicture(capture::Picture picture, bool halfAligned,
                                 reading::RunPalettes& palettes) {
    reading::ReadOptions options;
    options.halfAligned = halfAligned;
    try {
        reading::Display display = reading::CutOutDisplay(std::move(picture), options);
        static_cast<void>(reading::ChoosePalette(display, options, palettes));
        ReadPicture read;
        read.ripped = reading::RipDisplay(display, options, std::nullopt);
        // Comes after the rip, whose mode determines the cut.
        read.shown = capture::GridOf(display.picture, read.ripped.mode);
        read.usual = display.frame == capture::kWindowFrame && display.scale == 1 &&
                     display.palette == reading::kExactGreys;
        return read;
    } catch (const reading::BadScreenshot& error) {
        // Only BadScreenshot is reworded; other exceptions pass through unchanged.
        throw std::runtime_error(
            io::Message("The clipboard picture cannot be ripped: %s", error.what()));
    }
}

// Three new blocks and two doubtful ones give "3 new blocks, 2 held back, read doubtfully"; an
// unusual reading and any warnings follow, each after a semicolon.
std::string DescribeRip(const ReadPicture& read, std::size_t newBlocks) {
    std::string said = io::Message("%zu new block%s", newBlocks, newBlocks == 1 ? "" : "s");
    if (const std::size_t heldBack = read.ripped.HeldBack(); heldBack != 0)
        said += io::Message(", %zu held back, read doubtfully", heldBack);
    if (!read.usual) said += "; read as " + read.ripped.found;
    for (const std::string& warning : read.ripped.warnings) said += "; " + warning;
    return said;
}
