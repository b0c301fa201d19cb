/*
 * Packs pixels into 64-byte blocks, each four tiles of 8 x 8 with two plane bytes a row. Whole
 * grids go through EncodeFrom, which checks the picture's size once and then walks the blocks from
 * left to right and top to bottom. EncodeShades starts from ready shade indices instead of a
 * picture but lays its tiles out in the same order, so both kinds of block can be compared byte
 * for byte.
 */
#include "capture/encoder.h"

#include "capture/picture_size.h"
#include "capture/tile_row.h"

namespace capture {
namespace {

// Emits one tile whose top-left pixel is (left, top); returns the position after it.
std::size_t EncodeTile(const Picture& picture, int left, int top, std::span<std::byte> out,
                       std::size_t at) {
    for (int row = 0; row < kTileSide; ++row, at += 2) {
        const auto pixels = picture.ScanLine(top + row).subspan(static_cast<std::size_t>(left));
        const PlanarRow planar = EncodeRow(pixels.first<kTileSide>());
        out[at] = planar.low, out[at + 1] = planar.high;
    }
    return at;
}

// The blocks of the mode's width and height whose grid starts at left, top.
std::vector<std::byte> EncodeFrom(const Picture& picture, CaptureMode mode, int left, int top) {
    // The crop has made sure of the size; this keeps any other caller in bounds.
    RequireSize(picture, {left + mode.width, top + mode.height});
    // The loops below do not check the buffer's end: byteSize has to match the grid, as 160 x 144
    // pixels would need 10 x 9 blocks or 5,760 bytes.
    std::vector<std::byte> capture(mode.byteSize);
    auto next = std::span(capture).begin();
    for (int y0 = top; y0 < top + mode.height; y0 += kBlockSide)
        for (int x0 = left; x0 < left + mode.width; x0 += kBlockSide, next += kBlockBytes)
            EncodeBlock(picture, x0, y0, std::span<std::byte, kBlockBytes>(next, kBlockBytes));
    return capture;
}

}  // namespace

// Checks no bounds itself: the caller makes sure that the 16 x 16 pixels from (left, top) lie
// inside the picture. The four tiles start at bytes 0, 16, 32 and 48.
void EncodeBlock(const Picture& picture, int left, int top,
                 std::span<std::byte, kBlockBytes> block) {
    std::size_t at = 0;
    for (const int ty : {top, top + kTileSide})
        for (const int tx : {left, left + kTileSide}) at = EncodeTile(picture, tx, ty, block, at);
}

void EncodeShades(std::span<const std::uint8_t, kBlockSide * kBlockSide> shades,
                  std::span<std::byte, kBlockBytes> block) {
    std::size_t at = 0;
    for (const int ty : {0, kTileSide})
        for (const int tx : {0, kTileSide})
            for (int row = 0; row < kTileSide; ++row, at += 2) {
                PlanarRow planar;
                // The shades lie row by row across the whole block, not tile by tile: row 1,
                // column 2 of the top-right tile is shade 1 * 16 + 8 + 2 = 26.
                for (int column = 0; column < kTileSide; ++column)
                    PutPlanarIndex(
                        planar, column,
                        shades[static_cast<std::size_t>((ty + row) * kBlockSide + tx + column)]);
                block[at] = planar.low, block[at + 1] = planar.high;
            }
}

std::vector<std::byte> EncodeCapture(const Picture& display, CaptureMode mode) {
    return EncodeFrom(display, mode, 0, 0);
}

// Skips the mode's margin and top within the display, where EncodeCapture starts at the picture's
// own corner.
std::vector<std::byte> EncodeGrid(const Picture& display, CaptureMode mode) {
    return EncodeFrom(display, mode, mode.margin, mode.top);
}

}  // namespace capture
