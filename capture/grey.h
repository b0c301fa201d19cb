#pragma once

#include "capture/picture.h"

namespace capture {

// The display's four greys as exact pixel words, and their 2-bit colour indices.
inline constexpr PixelWord kWhite = 0x00FFFFFF;
inline constexpr PixelWord kLightGrey = 0x00AAAAAA;
inline constexpr PixelWord kDarkGrey = 0x00555555;
inline constexpr PixelWord kBlack = 0x00000000;

// No nearest-colour matching: any other word, whatever its bits 24-31, is white.
constexpr int ColourIndex(PixelWord word) {
    switch (word) {
        case kBlack:
            return 3;
        case kDarkGrey:
            return 2;
        case kLightGrey:
            return 1;
        default:
            return 0;
    }
}

}  // namespace capture
