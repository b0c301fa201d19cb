#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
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
// Writes blocks 0 .. count - 1 to `file` a part at a time, so that a tile set
// of millions of blocks is never held whole.
void WriteManyBlocks(const std::filesystem::path& file, std::size_t count);

std::vector<std::byte> Concat(std::initializer_list<std::span<const std::byte>> parts);

// Blocks from a small alphabet of rows, as real graphics are: many blocks alike
// but for a few bytes, which is where a weak index would go wrong.
std::vector<std::byte> LookalikeBlocks(std::mt19937& random, std::size_t count);

// The plain merge rule, written the slow way: compare each capture block with
// every stored block, append it when none is equal. A partial tail is dropped.
std::vector<std::byte> MergedTheSlowWay(std::vector<std::byte> tileSet,
                                        std::span<const std::byte> capture);

}  // namespace testing_support
