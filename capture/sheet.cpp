/*
 * Draws encoded blocks as a sheet, one row of cells a call: DrawSheetRow takes the band's width
 * from SheetSizeOf, picks that row's blocks and has DrawBlocks decode them onto white.
 */
#include "capture/sheet.h"

#include <algorithm>
#include <stdexcept>

#include "capture/decoder.h"
#include "capture/grey.h"
#include "capture/mode.h"

namespace capture {
namespace {

// Draws blocks [first, end) into a picture whose row 0 is the sheet's row `top`.
void DrawBlocks(std::span<const std::byte> blocks, int columns, std::size_t first, std::size_t end,
                Picture& picture, int top) {
    for (std::size_t index = first; index < end; ++index) {
        const auto x = static_cast<int>(index % static_cast<std::size_t>(columns)) * kBlockSide;
        const auto y = static_cast<int>(index / static_cast<std::size_t>(columns)) * kBlockSide;
        // Subtracting `top` turns sheet rows into band rows: in 16 columns, block 18 is at (32,
        // 16) on the sheet and at (32, 0) in band 1.
        DecodeBlock(blocks.subspan(index * kBlockBytes).first<kBlockBytes>(), picture, x, y - top);
    }
}

}  // namespace

SheetSize SheetSizeOf(std::size_t blockCount, int columns) {
    if (columns < 1) throw std::invalid_argument("A sheet needs at least one column");
    const auto across = std::min<std::size_t>(blockCount, static_cast<std::size_t>(columns));
    // Rounds up: 17 blocks in 16 columns take 2 rows, no blocks take none.
    const auto down =
        (blockCount + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
    return {static_cast<int>(across) * kBlockSide, static_cast<int>(down) * kBlockSide};
}

Picture DrawSheetRow(std::span<const std::byte> blocks, int columns, std::size_t row) {
    const std::size_t count = blocks.size() / kBlockBytes;
    const SheetSize size = SheetSizeOf(count, columns);
    Picture band(size.width, kBlockSide, kWhite);
    // Both ends stop at `count`, so a short last row leaves white cells and a row past it draws
    // nothing.
    const std::size_t first = std::min(count, row * static_cast<std::size_t>(columns));
    const std::size_t end = std::min(count, first + static_cast<std::size_t>(columns));
    DrawBlocks(blocks, columns, first, end, band, static_cast<int>(row) * kBlockSide);
    return band;
}

}  // namespace capture
