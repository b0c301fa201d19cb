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

// Which columns of the display are encoded: all 160, or the 144 that put the
// block grid half a block further right.
struct CaptureMode {
    int width;   // encoded columns, a multiple of the block side
    int margin;  // columns dropped at each side inside the frame
    std::size_t byteSize;

    constexpr int BlocksAcross() const { return width / kBlockSide; }
    constexpr int BlocksDown() const { return kDisplayHeight / kBlockSide; }
    constexpr int BlockCount() const { return BlocksAcross() * BlocksDown(); }
    constexpr bool operator==(const CaptureMode&) const = default;
};

inline constexpr CaptureMode kFullMode{kDisplayWidth, 0, 5760};
inline constexpr CaptureMode kHalfAlignedMode{kDisplayWidth - kBlockSide, kTileSide, 5184};

static_assert(kFullMode.byteSize == kFullMode.BlockCount() * kBlockBytes);
static_assert(kHalfAlignedMode.byteSize == kHalfAlignedMode.BlockCount() * kBlockBytes);

constexpr CaptureMode ModeFor(bool halfAligned) {
    return halfAligned ? kHalfAlignedMode : kFullMode;
}

}  // namespace capture
