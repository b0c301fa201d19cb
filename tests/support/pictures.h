#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "capture/mode.h"
#include "capture/picture.h"
#include "capture/sheet.h"

namespace testing_support {

// The picture rolled right by dx and down by dy; what leaves one side comes
// back at the other, as when a game scrolls its background.
capture::Picture Shifted(const capture::Picture& picture, int dx, int dy);

// Every pixel as a scale x scale cell, as emulators save enlarged screenshots.
capture::Picture Enlarged(const capture::Picture& picture, int scale);

// The picture inside a frame of `colour`.
capture::Picture Framed(const capture::Picture& picture, capture::Frame frame,
                        capture::PixelWord colour = 0x00204090);

// The picture in other colours: each exact grey replaced by the colour of
// its index, as an emulator's palette shows the display.
capture::Picture Recoloured(const capture::Picture& picture,
                            const std::array<capture::PixelWord, 4>& colours);

// The whole sheet at once, from its rows: the blocks of a tile set drawn in
// the four greys, `columns` to a row.
capture::Picture DrawSheet(std::span<const std::byte> blocks, int columns = capture::kSheetColumns);

}  // namespace testing_support
