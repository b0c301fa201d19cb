/*
 * Makes, decodes and merges 64-byte blocks in plain ways that tests can hold against the real
 * code. MakeBlock is the base: MakeBlocks joins its blocks for consecutive ids, and
 * WriteManyBlocks writes those runs out in parts. LookalikeBlocks instead makes blocks that are
 * hard to tell apart, and MergedTheSlowWay computes the expected tile set.
 */
#include "support/tiles.h"

#include <fcntl.h>

#include <algorithm>

#include "capture/grey.h"
#include "io/posix_file.h"

namespace testing_support {

capture::Picture DecodeBlocks(std::span<const std::byte> blocks, int width, int height) {
    constexpr capture::PixelWord kByIndex[] = {capture::kWhite, capture::kLightGrey,
                                               capture::kDarkGrey, capture::kBlack};
    capture::Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Block, then 8 x 8 tile within it, then the two bytes of the pixel row. In a picture
            // 32 wide, pixel (21, 10) is in block 1, tile 2, row 2: 64 + 32 + 4 = 100. The width
            // must be a multiple of 16 and the blocks must cover the picture.
            const std::size_t at = 64 * ((y / 16) * (width / 16) + x / 16) +
                                   16 * (2 * ((y / 8) % 2) + (x / 8) % 2) + 2 * (y % 8);
            // The leftmost pixel is the highest bit: x = 21 is column 5 of its tile, so bit 2.
            const int bit = 7 - x % 8;
            const int low = (std::to_integer<int>(blocks[at]) >> bit) & 1;
            const int high = (std::to_integer<int>(blocks[at + 1]) >> bit) & 1;
            // The second byte carries the high bit: low 0 and high 1 give index 2, dark grey.
            picture.Set(x, y, kByIndex[low | high << 1]);
        }
    return picture;
}

std::vector<std::byte> MakeBlock(std::uint32_t id) {
    std::vector<std::byte> block(64);
    std::uint32_t state = id * 2654435761u + 12345u;
    for (std::size_t i = 0; i < block.size(); ++i) {
        // Unsigned arithmetic wraps, so an id gives the same bytes everywhere. The top byte is
        // used because the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        block[i] = static_cast<std::byte>(state >> 24);
    }
    // The id itself makes blocks with different ids differ for certain.
    for (int i = 0; i < 4; ++i) block[i] = static_cast<std::byte>(id >> (8 * i));
    return block;
}

std::vector<std::byte> MakeBlocks(std::uint32_t first, std::size_t count) {
    std::vector<std::byte> blocks;
    blocks.reserve(count * 64);
    for (std::size_t i = 0; i < count; ++i) {
        const auto block = MakeBlock(first + static_cast<std::uint32_t>(i));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    return blocks;
}

void WriteManyBlocks(const std::filesystem::path& file, std::size_t count) {
    // Blocks per part. For a count of 5000 the parts hold 4096 and 904 blocks, the second written
    // at byte 4096 * 64 = 262144.
    constexpr std::size_t kPart = 4096;
    const io::UniqueFd fd = io::OpenFile(file, O_WRONLY | O_CREAT | O_TRUNC, "write");
    for (std::size_t first = 0; first < count; first += kPart)
        io::WriteAt(fd.Get(),
                    MakeBlocks(static_cast<std::uint32_t>(first), std::min(kPart, count - first)),
                    static_cast<off_t>(first * 64), file);
}

std::vector<std::byte> Concat(std::initializer_list<std::span<const std::byte>> parts) {
    std::vector<std::byte> all;
    for (const auto part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::byte> LookalikeBlocks(std::mt19937& random, std::size_t count) {
    std::vector<std::byte> blocks(count * 64);
    // Each run of 8 bytes is filled with one of three values. A block has 8 runs, so only 3^8 =
    // 6561 different blocks exist and repeats are to be expected.
    for (std::size_t row = 0; row < blocks.size(); row += 8) {
        const int pattern = static_cast<int>(random() % 3);
        for (std::size_t i = 0; i < 8; ++i)
            blocks[row + i] = std::byte(pattern == 0 ? 0x00 : pattern == 1 ? 0xFF : 0x0F);
    }
    return blocks;
}

std::vector<std::byte> MergedTheSlowWay(std::vector<std::byte> tileSet,
                                        std::span<const std::byte> capture) {
    // Rounds down to whole blocks, so 130 bytes become 128 and new blocks start on a boundary.
    tileSet.resize(tileSet.size() / 64 * 64);
    for (std::size_t at = 0; at + 64 <= capture.size(); at += 64) {
        bool stored = false;
        // The bound is read afresh for each capture block, so blocks just appended are compared
        // too and a repeat within the capture is stored once.
        for (std::size_t old = 0; old < tileSet.size() && !stored; old += 64)
            stored =
                std::equal(capture.begin() + at, capture.begin() + at + 64, tileSet.begin() + old);
        if (!stored) tileSet.insert(tileSet.end(), capture.begin() + at, capture.begin() + at + 64);
    }
    return tileSet;
}

}  // namespace testing_support
