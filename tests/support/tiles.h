#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/picture.h"

namespace testing_support {

// Reads pixel (x, y) back out of encoded blocks by the byte-and-bit formula of
// the tile layout, independently of how the encoder walks the picture.
capture::Picture DecodeBlocks(std::span<const std::byte> blocks, int width, int height);

// A 64-byte block that differs from every block made with another id.
std::vector<std::byte> MakeBlock(std::uint32_t id);
// Blocks first, first + 1, ..., first + count - 1, concatenated.
std::vector<std::byte> MakeBlocks(std::uint32_t first, std::size_t count);
std::vector<std::byte> Concat(std::initializer_list<std::span<const std::byte>> parts);

}  // namespace testing_support
