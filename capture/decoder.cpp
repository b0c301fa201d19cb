#include "capture/decoder.h"

#include "capture/grey.h"

namespace capture {

PixelWord GetPixelBits(std::byte low, std::byte high, int column) {
    const int bit = kTileSide - 1 - column;
    const int index =
        (std::to_integer<int>(low) >> bit & 1) | (std::to_integer<int>(high) >> bit & 1) << 1;
    return kGreyOfIndex[static_cast<std::size_t>(index)];
}

void DecodeBlock(std::span<const std::byte, kBlockBytes> block, Picture& picture, int left,
                 int top) {
    // Tiles in block order: top-left, top-right, bottom-left, bottom-right.
    std::size_t at = 0;
    for (const int ty : {top, top + kTileSide})
        for (const int tx : {left, left + kTileSide})
            for (int row = 0; row < kTileSide; ++row, at += 2) {
                const auto pixels =
                    picture.ScanLine(ty + row).subspan(static_cast<std::size_t>(tx));
                for (int column = 0; column < kTileSide; ++column)
                    pixels[static_cast<std::size_t>(column)] =
                        GetPixelBits(block[at], block[at + 1], column);
            }
}

}  // namespace capture
