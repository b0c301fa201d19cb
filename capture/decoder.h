#pragma once

#include <cstddef>
#include <span>

#include "capture/mode.h"
#include "capture/picture.h"

namespace capture {

// Draws one 64-byte block as 16 x 16 grey pixels with its top-left at (left, top).
void DecodeBlock(std::span<const std::byte, kBlockBytes> block, Picture& picture, int left,
                 int top);

// Whether every pixel of an encoded block is the same grey: sky, a wall's
// inside, nothing that tells one place from another.
bool OneColourBlock(std::span<const std::byte, kBlockBytes> block);

}  // namespace capture
