#pragma once

#include <cstddef>
#include <string>

#include "capture/picture.h"
#include "reading/palette.h"
#include "reading/screenshot.h"

// A clipboard picture read as mosaro-rip reads a file given no options: its
// layout, scale and palette found from the picture, on the block grid the
// window asks for.
struct ReadPicture {
    capture::Picture shown;  // the display in the greys, cut to the grid
    reading::Ripped ripped;
    bool usual = true;  // the exact greys in the window's own frame, at 1x
};

// Throws std::runtime_error, naming the clipboard picture and the reason,
// when the picture cannot be read right; nothing is guessed.
ReadPicture ReadClipboardPicture(capture::Picture picture, bool halfAligned,
                                 reading::RunPalettes& palettes);

// What the status line says of a rip: its new blocks, and what was found
// when it is not the usual.
std::string DescribeRip(const ReadPicture& read, std::size_t newBlocks);
