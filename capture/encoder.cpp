#include "capture/encoder.h"

#include <stdexcept>

#include "capture/grey.h"
#include "capture/message.h"

namespace capture {
namespace {

constexpr std::byte ColumnMask(int column) {
    return std::byte{0x80} >> column;
}

// Emits one tile whose top-left pixel is (left, top); returns the position after it.
std::size_t EncodeTile(const Picture& picture, int left, int top, std::span<std::byte> out,
                       std::size_t at) {
    for (int row = 0; row < kTileSide; ++row, at += 2) {
        const auto pixels = picture.ScanLine(top + row).subspan(static_cast<std::size_t>(left));
        for (int column = 0; column < kTileSide; ++column)
            PutPixelBits(pixels[static_cast<std::size_t>(column)], out[at], out[at + 1], column);
    }
    return at;
}

void RequireSize(const Picture& display, CaptureMode mode) {
    if (display.Width() >= mode.width && display.Height() >= kDisplayHeight) return;
    throw std::invalid_argument(Message("Cannot encode a %d x %d picture: it needs %d x %d",
                                        display.Width(), display.Height(), mode.width,
                                        kDisplayHeight));
}

}  // namespace

void PutPixelBits(PixelWord word, std::byte& low, std::byte& high, int column) {
    const int index = ColourIndex(word);
    const std::byte mask = ColumnMask(column);
    if (index & 1) low |= mask;
    if (index & 2) high |= mask;
}

void EncodeBlock(const Picture& picture, int left, int top,
                 std::span<std::byte, kBlockBytes> block) {
    std::size_t at = 0;
    for (const int ty : {top, top + kTileSide})
        for (const int tx : {left, left + kTileSide}) at = EncodeTile(picture, tx, ty, block, at);
}

std::vector<std::byte> EncodeCapture(const Picture& display, CaptureMode mode) {
    RequireSize(display, mode);
    std::vector<std::byte> capture(mode.byteSize);
    auto next = std::span(capture).begin();
    for (int y0 = 0; y0 < kDisplayHeight; y0 += kBlockSide)
        for (int x0 = 0; x0 < mode.width; x0 += kBlockSide, next += kBlockBytes)
            EncodeBlock(display, x0, y0, std::span<std::byte, kBlockBytes>(next, kBlockBytes));
    return capture;
}

}  // namespace capture
