#pragma once

#include <array>
#include <cstdlib>

#include "capture/picture.h"

namespace capture {

// The display's four greys as exact pixel words, and their 2-bit colour indices.
inline constexpr PixelWord kWhite = 0x00FFFFFF;
inline constexpr PixelWord kLightGrey = 0x00AAAAAA;
inline constexpr PixelWord kDarkGrey = 0x00555555;
inline constexpr PixelWord kBlack = 0x00000000;
inline constexpr std::array<PixelWord, 4> kGreyOfIndex{kWhite, kLightGrey, kDarkGrey, kBlack};

// Whether each of two colours' red, green and blue lie at most `most` apart.
constexpr bool ChannelsWithin(PixelWord a, PixelWord b, int most) {
    for (const int shift : {16, 8, 0}) {
        const int difference =
            static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (difference > most || -difference > most) return false;
    }
    return true;
}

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

// The index of a word known to be one of the greys, without a branch: a
// grey's low two bits are the inverse of its index.
constexpr int IndexOfGrey(PixelWord grey) {
    return static_cast<int>(~grey & 3);
}
static_assert(IndexOfGrey(kWhite) == 0 && IndexOfGrey(kLightGrey) == 1 &&
              IndexOfGrey(kDarkGrey) == 2 && IndexOfGrey(kBlack) == 3);

constexpr bool IsGrey(PixelWord word) {
    return (word == kWhite) | (word == kLightGrey) | (word == kDarkGrey) | (word == kBlack);
}

// A word's bits that keep it from being one of the greys, none for a grey:
// a grey's 24 bits are one 2-bit pattern over and over, its top 8 clear.
// Without a branch, so that the compiler tests many words at once.
constexpr PixelWord NotGreyBits(PixelWord word) {
    return ((word ^ word >> 2) & 0x3FFFFF) | (word & 0xFF000000);
}
static_assert(NotGreyBits(kWhite) == 0 && NotGreyBits(kLightGrey) == 0 &&
              NotGreyBits(kDarkGrey) == 0 && NotGreyBits(kBlack) == 0 &&
              NotGreyBits(0x00AAAAAB) != 0 && NotGreyBits(0xFF000000) != 0);

// The grey closest in RGB distance. The greys lie on the grey axis, so that is
// the grey closest to the mean of the three channels.
constexpr PixelWord NearestGrey(PixelWord word) {
    const int sum = static_cast<int>((word >> 16 & 0xFF) + (word >> 8 & 0xFF) + (word & 0xFF));
    PixelWord nearest = kWhite;
    int best = 3 * 0xFF;
    for (const PixelWord grey : kGreyOfIndex) {
        const int distance = std::abs(3 * static_cast<int>(grey & 0xFF) - sum);
        if (distance < best) best = distance, nearest = grey;
    }
    return nearest;
}

}  // namespace capture
