/*
 * Converts between a block's planar bytes and packed rows of 2 bits a pixel. Fill must have
 * written the rows before a TileRows over them can give keys or encode blocks. TileKeysOf starts
 * from the bytes instead and ends in the same TileKey, so its keys compare with those of Tile.
 */
#include "reading/tile_keys.h"

namespace reading {

using capture::kDisplayHeight;
using capture::kTileSide;

std::array<std::uint64_t, 4> TileKeysOf(std::span<const std::byte, capture::kBlockBytes> block) {
    std::array<std::uint64_t, 4> keys{};
    for (std::size_t tile = 0; tile < keys.size(); ++tile) {
        std::array<capture::PackedRow, kTileSide> rows{};
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const std::size_t at = tile * capture::kTileBytes + 2 * row;
            rows[row] = capture::ToPacked({block[at], block[at + 1]});
        }
        keys[tile] = TileKey(capture::FourRows(&rows[0]), capture::FourRows(&rows[4]));
    }
    return keys;
}

void TileRows::Fill(const capture::PackedGreys& greys, capture::PackedRow* rows) {
    constexpr int kWordPixels = capture::PackedGreys::kPixelsPerWord;
    static_assert(kWordPixels == kTileSide);
    for (int x = 0; x < kColumns; ++x) {
        const auto here = greys.Column(x / kWordPixels);
        capture::PackedRow* column = rows + At(x, 0);
        const int shift = capture::kBitsPerPixel * (x % kWordPixels);
        // An aligned column needs no second word, and the last one, x = 152, has none: it starts
        // word 19 of 0 to 19.
        if (shift == 0) {
            std::copy_n(here.begin(), kDisplayHeight, column);
            continue;
        }
        const auto next = greys.Column(x / kWordPixels + 1);
        // At x = 3 the shift is 6: five pixels come from `here`, and `next` >> 10 supplies the
        // other three.
        for (std::size_t y = 0; y < static_cast<std::size_t>(kDisplayHeight); ++y)
            column[y] = static_cast<capture::PackedRow>(here[y] << shift | next[y] >> (16 - shift));
    }
}

void TileRows::EncodeBlock(int left, int top,
                           std::span<std::byte, capture::kBlockBytes> block) const {
    std::size_t at = 0;
    for (const int ty : {top, top + kTileSide})
        for (const int tx : {left, left + kTileSide})
            for (int y = ty; y < ty + kTileSide; ++y, at += 2) {
                const capture::PlanarRow planar = capture::ToPlanar(rows_[At(tx, y)]);
                block[at] = planar.low, block[at + 1] = planar.high;
            }
}

}  // namespace reading
