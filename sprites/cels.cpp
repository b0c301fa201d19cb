/*
 * Recognises repeated appearances of an object and merges them into one cel. Add turns the object
 * into a set of possible values for each pixel and tries it, in four flips, on earlier cels of its
 * size. The first cel that agrees is narrowed to the common values; if none does, a new cel
 * begins. cels_ and seen_ grow together, so one index names a cel and its sightings, and bySize_
 * holds those indices. Cels turns the narrowed sets into pixels.
 */
#include "sprites/cels.h"

#include <algorithm>

#include "registration/session.h"

namespace sprites {
namespace {

constexpr Flip kFlips[] = {Flip::None, Flip::X, Flip::Y, Flip::XY};
constexpr std::uint8_t kMayBeClear = 1 << 4;
constexpr std::uint8_t kAnything = 0x1F;
// An appearance is tried on at most this many cels of its size, the first
// made: a run whose registration fails makes thousands of one size.
constexpr std::size_t kMostTried = 64;

// What each pixel of the object may be in its sprite.
std::vector<std::uint8_t> MayBe(const Object& object) {
    std::vector<std::uint8_t> may(object.pixels.size());
    for (std::size_t i = 0; i < may.size(); ++i) {
        const std::uint8_t pixel = object.pixels[i], behind = object.behind[i];
        // Shade 2 shown gives 0b00100. A clear pixel over shade 1 gives 0b10010: the sprite is
        // shade 1 there, or transparent.
        may[i] = pixel != kClear ? static_cast<std::uint8_t>(1u << pixel)
                 : behind != registration::kUnseen
                     ? static_cast<std::uint8_t>(1u << behind | kMayBeClear)
                     : kAnything;
    }
    return may;
}

// Two sets with no common bit contradict each other, so one such pixel rules the cel out. Both
// vectors must have the same length, which grouping by size ensures.
bool Fits(const std::vector<std::uint8_t>& cel, const std::vector<std::uint8_t>& seen) {
    for (std::size_t i = 0; i < cel.size(); ++i)
        if ((cel[i] & seen[i]) == 0) return false;
    return true;
}

}  // namespace

const char* FlipName(Flip flip) {
    switch (flip) {
        case Flip::None:
            return "none";
        case Flip::X:
            return "x";
        case Flip::Y:
            return "y";
        case Flip::XY:
            return "xy";
    }
    return "none";
}

std::vector<std::uint8_t> Flipped(int width, int height, const std::vector<std::uint8_t>& pixels,
                                  Flip flip) {
    const bool x = (static_cast<int>(flip) & 1) != 0, y = (static_cast<int>(flip) & 2) != 0;
    std::vector<std::uint8_t> out(pixels.size());
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            out[static_cast<std::size_t>(row * width + column)] = pixels[static_cast<std::size_t>(
                (y ? height - 1 - row : row) * width + (x ? width - 1 - column : column))];
    return out;
}

std::size_t CelBook::Add(const Object& object, std::size_t frame) {
    const std::vector<std::uint8_t> may = MayBe(object);
    std::vector<std::size_t>& ofSize = bySize_[{object.width, object.height}];
    // The object is its cel flipped so: flipped back, it lies on the cel.
    std::vector<std::vector<std::uint8_t>> flipped;
    if (!ofSize.empty())
        for (const Flip flip : kFlips)
            flipped.push_back(Flipped(object.width, object.height, may, flip));
    for (std::size_t k = 0; k < ofSize.size() && k < kMostTried; ++k) {
        Possible& cel = cels_[ofSize[k]];
        for (const Flip flip : kFlips) {
            // kFlips is in the order of the enum's values, so a flip's value is its index here.
            const std::vector<std::uint8_t>& seen = flipped[static_cast<std::size_t>(flip)];
            if (!Fits(cel.may, seen)) continue;
            // Fits found a common bit at each pixel, so no set becomes empty. 0b10010 with 0b11000
            // leaves 0b10000: transparent.
            for (std::size_t i = 0; i < seen.size(); ++i) cel.may[i] &= seen[i];
            seen_[ofSize[k]].push_back({frame, object.x, object.y, flip});
            return ofSize[k];
        }
    }
    ofSize.push_back(cels_.size());
    cels_.push_back({object.width, object.height, may});
    seen_.push_back({{frame, object.x, object.y, Flip::None}});
    return cels_.size() - 1;
}

std::vector<Cel> CelBook::Cels() const {
    std::vector<Cel> cels;
    for (const Possible& possible : cels_) {
        Cel cel{possible.width, possible.height, {}};
        for (const std::uint8_t may : possible.may) {
            // Opaque where one shade is left; transparent where it may be.
            std::uint8_t pixel = kClear;
            // Without the transparent bit exactly one shade bit is left.
            if ((may & kMayBeClear) == 0)
                for (std::uint8_t shade = 0; shade < 4; ++shade)
                    if (may & (1u << shade)) pixel = shade;
            cel.pixels.push_back(pixel);
        }
        cels.push_back(std::move(cel));
    }
    return cels;
}

}  // namespace sprites
