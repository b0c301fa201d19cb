#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/mode.h"
#include "capture/packed_greys.h"
#include "capture/tile_row.h"
#include "io/hash.h"

namespace reading {

// A tile's key, from its packed rows as two words of four (capture::FourRows).
constexpr std::uint64_t TileKey(std::uint64_t upperRows, std::uint64_t lowerRows) {
    return io::Mix(io::Mix(0, upperRows), lowerRows);
}

// A block's key, from its tiles' keys: top-left, top-right, bottom-left, bottom-right.
constexpr std::uint64_t BlockKey(std::uint64_t topLeft, std::uint64_t topRight,
                                 std::uint64_t bottomLeft, std::uint64_t bottomRight) {
    return io::Mix(io::Mix(io::Mix(topLeft, topRight), bottomLeft), bottomRight);
}

// The keys of the four blocks of one colour: white, light grey, dark grey, black.
inline constexpr auto kOneColourBlocks = [] {
    std::array<std::uint64_t, 4> keys{};
    for (std::size_t colour = 0; colour < keys.size(); ++colour) {
        // A row of one colour repeats its 2 bits; four such rows, one word.
        const std::uint64_t rows = 0x5555555555555555 * colour;
        const std::uint64_t tile = TileKey(rows, rows);
        keys[colour] = BlockKey(tile, tile, tile, tile);
    }
    return keys;
}();

// Whether a block is of one colour, from its key. Bitwise, not short-circuit:
// no branch to mispredict.
constexpr bool OneColourBlock(std::uint64_t blockKey) {
    return (blockKey == kOneColourBlocks[0]) | (blockKey == kOneColourBlocks[1]) |
           (blockKey == kOneColourBlocks[2]) | (blockKey == kOneColourBlocks[3]);
}

// The keys of a block's four tiles, from its 64 bytes as the tile set holds them.
std::array<std::uint64_t, 4> TileKeysOf(std::span<const std::byte, capture::kBlockBytes> block);

// Each pixel's 8-pixel row from it rightwards, as a packed row, stored a
// column at a time so that a tile's eight rows lie one after another in memory.
class TileRows {
public:
    static constexpr int kColumns = capture::kDisplayWidth - capture::kTileSide + 1;
    static constexpr std::size_t kCount =
        static_cast<std::size_t>(kColumns) * capture::kDisplayHeight;

    // The rows of a 160 x 144 display, from its words of 8 pixels: a row
    // starting inside a word is the end of that word and the start of the next.
    static void Fill(const capture::PackedGreys& greys, capture::PackedRow* rows);

    explicit TileRows(const capture::PackedRow* rows) : rows_(rows) {}
    capture::PackedRow Row(int x, int y) const { return rows_[At(x, y)]; }
    // A key of the 8 x 8 tile whose top-left is x, y, and whether it is one
    // colour: its rows rotate into themselves by a pixel. Bitwise, not
    // short-circuit: no branch to mispredict.
    std::uint64_t Tile(int x, int y, bool& oneColour) const {
        const std::uint64_t upper = capture::FourRows(&rows_[At(x, y)]);
        const std::uint64_t lower = capture::FourRows(&rows_[At(x, y + 4)]);
        oneColour = (upper == lower) & (upper == std::rotl(upper, capture::kBitsPerPixel));
        return TileKey(upper, lower);
    }
    // The 64 bytes of the 16 x 16 block whose top-left is x, y, as the encoder
    // writes them, from the rows rather than from the pixels again.
    void EncodeBlock(int left, int top, std::span<std::byte, capture::kBlockBytes> block) const;

private:
    static constexpr std::size_t At(int x, int y) {
        return static_cast<std::size_t>(x) * capture::kDisplayHeight + static_cast<std::size_t>(y);
    }
    const capture::PackedRow* rows_;
};

}  // namespace reading
