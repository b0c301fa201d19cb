#pragma once

#include <cstddef>

namespace capture {

// The handheld's display and the emulator window's frame around it.
inline constexpr int kDisplayWidth = 160;
inline constexpr int kDisplayHeight = 144;

struct Frame {
    int left, top, right, bottom;
};
inline constexpr Frame kWindowFrame{4, 42, 4, 23};
inline constexpr Frame kNoFrame{0, 0, 0, 0};  // a saved display screenshot

// 16 x 16 blocks of four 8 x 8 tiles, each tile two bit-plane bytes a row.
inline constexpr int kTileSide = 8;
inline constexpr int kBlockSide = 2 * kTileSide;
inline constexpr std::size_t kTileBytes = 2 * kTileSide;
inline constexpr std::size_t kBlockBytes = 4 * kTileBytes;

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

// The least picture a mode can crop inside a frame.
constexpr int MinimumWidth(CaptureMode mode, Frame frame = kWindowFrame) {
    return mode.width + 2 * mode.margin + frame.left + frame.right;
}
constexpr int MinimumHeight(Frame frame = kWindowFrame) {
    return kDisplayHeight + frame.top + frame.bottom;
}

}  // namespace capture
