#include "capture/decoder.h"

#include "capture/grey.h"
#include "capture/tile_row.h"

namespace capture {

void DecodeBlock(std::span<const std::byte, kBlockBytes> block, Picture& picture, int left,
                 int top) {
    // Tiles in block order: top-left, top-right, bottom-left, bottom-right.
    std::size_t at = 0;
    for (const int ty : {top, top + kTileSide})
        for (const int tx : {left, left + kTileSide})
            for (int row = 0; row < kTileSide; ++row, at += 2) {
                const auto pixels =
                    picture.ScanLine(ty + row).subspan(static_cast<std::size_t>(tx));
                const PlanarRow planar{block[at], block[at + 1]};
                for (int column = 0; column < kTileSide; ++column)
                    pixels[static_cast<std::size_t>(column)] =
                        kGreyOfIndex[static_cast<std::size_t>(PlanarIndex(planar, column))];
            }
}

bool OneColourBlock(std::span<const std::byte, kBlockBytes> block) {
    // One grey is the same low and high plane byte on every row, each all set or all clear.
    const std::byte low = block[0], high = block[1];
    if ((low != std::byte{0} && low != std::byte{0xFF}) ||
        (high != std::byte{0} && high != std::byte{0xFF}))
        return false;
    for (std::size_t at = 0; at < block.size(); at += 2)
        if (block[at] != low || block[at + 1] != high) return false;
    return true;
}

}  // namespace capture
