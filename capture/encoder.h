#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/mode.h"
#include "capture/picture.h"
#include "capture/picture_size.h"

namespace capture {

// Encodes the 16 x 16 pixels whose top-left is (left, top) as one block of
// four 8 x 8 tiles: top-left, top-right, bottom-left, bottom-right.
void EncodeBlock(const Picture& picture, int left, int top,
                 std::span<std::byte, kBlockBytes> block);

// The same bytes for a block given as its colour indices (0 to 3), row by
// row: EncodeBlock of the block drawn in the greys, without drawing it.
void EncodeShades(std::span<const std::uint8_t, kBlockSide * kBlockSide> shades,
                  std::span<std::byte, kBlockBytes> block);

// Encodes the picture's top-left mode.width x mode.height pixels (the display
// cut to the mode's grid) as 16 x 16 blocks,
// row by row, each four 8 x 8 tiles: top-left, top-right, bottom-left,
// bottom-right. Returns mode.byteSize bytes.
std::vector<std::byte> EncodeCapture(const Picture& display, CaptureMode mode);

// The same bytes for the whole display, cut to the mode's grid as it goes:
// EncodeCapture(GridOf(display, mode), mode) without the copy.
std::vector<std::byte> EncodeGrid(const Picture& display, CaptureMode mode);

}  // namespace capture
