#include "registration/palette_remap.h"

#include <algorithm>

namespace registration {
namespace {

// Recorded frames of play move a few pixels apart: standing still, most of
// their pixels agree. A frame whose pixels disagree with the frame before in
// at least half, and agree with it through one swap of shades in at least
// half and twice as many as unswapped, is the frame before's picture in
// another palette: a change of palette comes with a change of screen as
// often as not (a death), but by chance a swap meets no more than as many
// pixels as no swap does.
constexpr long kAtLeastOfTwo = 1;  // the pixels agreeing when swapped, in halves
constexpr long kMostOfTwo = 1;     // the pixels agreeing unswapped, in halves
constexpr long kTimesUnswapped = 2;

}  // namespace

Remap PaletteRemap::Next(std::span<const std::uint8_t> shades) {
    const auto pixels = static_cast<long>(shades.size());
    // Most frames agree with the one before in most pixels as they are: no
    // swap can be told there, and no more need be counted.
    if (before_.size() == shades.size()) {
        long same = 0;
        for (std::size_t i = 0; i < shades.size(); ++i) same += shades[i] == before_[i];
        if (2 * same > kMostOfTwo * pixels) {
            std::copy(shades.begin(), shades.end(), before_.begin());
            return remap_;
        }
    }
    std::array<long, 4> counts{};
    for (const std::uint8_t shade : shades) ++counts[shade & 3u];
    // A frame of one shade (a flash, the end of a fade) shows no picture to
    // tell its palette by, and none to tell the next frame's by.
    if (*std::max_element(counts.begin(), counts.end()) == pixels) return remap_;
    if (before_.size() != shades.size()) {
        before_.assign(shades.begin(), shades.end());
        return remap_;
    }
    // How often each shade of this frame stands where the frame before shows each.
    std::array<std::array<long, 4>, 4> met{};
    for (std::size_t i = 0; i < shades.size(); ++i) ++met[shades[i] & 3u][before_[i] & 3u];
    const auto agreeing = [&](const Remap& swap) {
        long agree = 0;
        for (std::size_t shade = 0; shade < 4; ++shade) agree += met[shade][swap[shade]];
        return agree;
    };
    Remap best = kSameShades, swap = kSameShades;
    long most = agreeing(kSameShades);
    const long same = most;
    do
        if (const long agree = agreeing(swap); agree > most) most = agree, best = swap;
    while (std::next_permutation(swap.begin(), swap.end()));
    if (best != kSameShades && 2 * most >= kAtLeastOfTwo * pixels &&
        2 * same <= kMostOfTwo * pixels && most >= kTimesUnswapped * same) {
        Remap composed;
        for (std::size_t shade = 0; shade < 4; ++shade) composed[shade] = remap_[best[shade]];
        remap_ = composed;
    }
    before_.assign(shades.begin(), shades.end());
    return remap_;
}

}  // namespace registration
