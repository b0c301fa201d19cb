#pragma once

#include <cstddef>

#include "io/formats.h"

namespace capture {

// The handheld's display and the emulator window's frame around it.
inline constexpr int kDisplayWidth = 160;
inline constexpr int kDisplayHeight = 144;

struct Frame {
    int left, top, right, bottom;
    constexpr bool operator==(const Frame&) const = default;
};
inline constexpr Frame kWindowFrame{4, 42, 4, 23};
inline constexpr Frame kNoFrame{0, 0, 0, 0};  // a saved display screenshot

// Many emulators save the display inside a border picture of their own, the
// display at (48, 40) of 256 x 224; enlarged N times, every side N times.
inline constexpr int kBorderWidth = 256;
inline constexpr int kBorderHeight = 224;
inline constexpr int kBorderLeft = 48;
inline constexpr int kBorderTop = 40;
constexpr Frame BorderFrame(int scale) {
    return {scale * kBorderLeft, scale * kBorderTop,
            scale * (kBorderWidth - kDisplayWidth - kBorderLeft),
            scale * (kBorderHeight - kDisplayHeight - kBorderTop)};
}

using io::kBlockBytes;
using io::kBlockSide;
using io::kTileBytes;
using io::kTileSide;

// Which whole 16 x 16 blocks of the display are encoded: those of the block
// grid that starts at column `margin` and row `top` of the display. The window
// has two modes, the grid at 0,0 (all 160 columns) and at 8,0 (the 144 columns
// that put it half a block further right); a command-line run may ask for any
// start from 0 to 15 each way.
struct CaptureMode {
    int width;   // encoded columns, a multiple of the block side
    int margin;  // the grid's first column; the window drops as many at each side
    std::size_t byteSize;
    int top = 0;                  // the grid's first row
    int height = kDisplayHeight;  // encoded rows, a multiple of the block side

    constexpr int BlocksAcross() const { return width / kBlockSide; }
    constexpr int BlocksDown() const { return height / kBlockSide; }
    constexpr int BlockCount() const { return BlocksAcross() * BlocksDown(); }
    constexpr bool operator==(const CaptureMode&) const = default;
};

// The grid that starts at column x and row y: every whole block from there.
constexpr CaptureMode AlignedAt(int x, int y) {
    const int across = (kDisplayWidth - x) / kBlockSide;
    const int down = (kDisplayHeight - y) / kBlockSide;
    return {across * kBlockSide, x, static_cast<std::size_t>(across * down) * kBlockBytes, y,
            down * kBlockSide};
}

inline constexpr CaptureMode kFullMode = AlignedAt(0, 0);
inline constexpr CaptureMode kHalfAlignedMode = AlignedAt(kTileSide, 0);

static_assert(kFullMode.width == kDisplayWidth && kFullMode.margin == 0 &&
              kFullMode.byteSize == 5760);
static_assert(kHalfAlignedMode.width == kDisplayWidth - kBlockSide &&
              kHalfAlignedMode.margin == kTileSide && kHalfAlignedMode.byteSize == 5184);

constexpr CaptureMode ModeFor(bool halfAligned) {
    return halfAligned ? kHalfAlignedMode : kFullMode;
}

}  // namespace capture
