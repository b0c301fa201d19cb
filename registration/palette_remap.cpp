#include "registration/palette_remap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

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
// A fade (to black or white, and back) maps shades many to one, keeping
// their order: each step darkens or lightens, and the frame shows fewer
// shades than the one before, or more. No swap does that, and an inverted
// palette reverses the order. Counted over the whole frame, so that what
// moves between the two does not matter, a fade's mapping meets the frame's
// shades at least this many times as closely as any swap does.
constexpr long kFadeCloser = 2;

using Counts = std::array<long, 4>;

// How far the counts of shades `after` lie from those of `before` mapped
// shade by shade through `to`.
long CountsApart(const Counts& before, const Counts& after, const std::array<int, 4>& to) {
    Counts mapped{};
    for (std::size_t shade = 0; shade < 4; ++shade)
        mapped[static_cast<std::size_t>(to[shade])] += before[shade];
    long apart = 0;
    for (std::size_t shade = 0; shade < 4; ++shade) apart += std::abs(mapped[shade] - after[shade]);
    return apart;
}

// Calls `each` with every mapping of shades many to one in their order:
// what a step of a fade does.
template <class Each>
void ForEachFade(Each each) {
    for (int a = 0; a < 4; ++a)
        for (int b = a; b < 4; ++b)
            for (int c = b; c < 4; ++c)
                for (int d = c; d < 4; ++d)
                    if (!(a < b && b < c && c < d)) each(std::array<int, 4>{a, b, c, d});
}

// Whether the frame after is a step of a fade from the frame before (+1: a
// mapping of shades many to one in their order meets its counts of shades
// more closely than every swap), a step back (-1: the same the other way),
// or neither (0).
int FadeStep(const Counts& before, const Counts& after) {
    long swap = std::numeric_limits<long>::max(), into = swap, back = swap;
    std::array<int, 4> to{0, 1, 2, 3};
    do swap = std::min(swap, CountsApart(before, after, to));
    while (std::next_permutation(to.begin(), to.end()));
    ForEachFade([&](const std::array<int, 4>& fade) {
        into = std::min(into, CountsApart(before, after, fade));
        back = std::min(back, CountsApart(after, before, fade));
    });
    if (kFadeCloser * std::min(into, back) >= swap) return 0;
    return into <= back ? 1 : -1;
}

using Met = std::array<std::array<long, 4>, 4>;

// The pixels that a step of a fade explains where they stand: the best
// mapping many to one in order, before to after (`step` +1) or back (-1).
long FadeAgreeing(const Met& met, int step) {
    long most = 0;
    ForEachFade([&](const std::array<int, 4>& to) {
        long agree = 0;
        for (std::size_t one = 0; one < 4; ++one) {
            const auto other = static_cast<std::size_t>(to[one]);
            agree += step > 0 ? met[other][one] : met[one][other];
        }
        most = std::max(most, agree);
    });
    return most;
}

// A frame that agrees with the one before in most pixels is a step of a
// fade (a light screen's to white, a dark one's to black) only where the
// step explains the pixels where they stand, all but one in kUnexplained
// (a sprite, a little motion), and one in kLeastFadeShare more than no
// change does: far more than a sprite that comes or goes.
constexpr long kUnexplained = 16, kLeastFadeShare = 32;

// A frame that shows each of the four shades in at least this share of its
// pixels is in no fade: a fade's palette maps the four colours to three
// shades or fewer (sprites keep theirs, but cover little).
constexpr long kShownShare = 16;

constexpr std::uint64_t kLowBits = 0x0101010101010101;

// The sum of a word's eight bytes, each at most 255.
long ByteSum(std::uint64_t bytes) {
    const std::uint64_t pairs = (bytes & 0x00FF00FF00FF00FF) + (bytes >> 8 & 0x00FF00FF00FF00FF);
    return static_cast<long>((pairs * 0x0001000100010001) >> 48);
}

// Calls `each(i)` for each word of eight pixels, i its first pixel, in runs
// short enough that a byte lane counting one a word never overflows; `flush`
// after each run.
template <class Each, class Flush>
void InRuns(std::size_t pixels, Each each, Flush flush) {
    constexpr std::size_t kRun = 255 * 8;
    for (std::size_t from = 0; from + 8 <= pixels; from += kRun) {
        for (std::size_t i = from; i + 8 <= pixels && i < from + kRun; i += 8) each(i);
        flush();
    }
}

std::uint64_t WordAt(std::span<const std::uint8_t> shades, std::size_t i) {
    std::uint64_t word = 0;
    std::memcpy(&word, &shades[i], sizeof word);
    return word;
}

}  // namespace

// A frame's counts of each shade, eight pixels a word, each byte lane of a
// sum counting its pixel.
std::array<long, 4> CountShades(std::span<const std::uint8_t> shades) {
    std::array<long, 4> counts{};
    std::uint64_t ones = 0, twos = 0, threes = 0;
    InRuns(
        shades.size(),
        [&](std::size_t i) {
            const std::uint64_t word = WordAt(shades, i);
            const std::uint64_t low = word & kLowBits, high = word >> 1 & kLowBits;
            ones += low & ~high, twos += high & ~low, threes += low & high;
        },
        [&] {
            counts[1] += ByteSum(ones), counts[2] += ByteSum(twos), counts[3] += ByteSum(threes);
            ones = twos = threes = 0;
        });
    for (std::size_t i = shades.size() / 8 * 8; i < shades.size(); ++i) ++counts[shades[i] & 3u];
    counts[0] = static_cast<long>(shades.size()) - counts[1] - counts[2] - counts[3];
    return counts;
}

// How many pixels two frames show in the same shade, eight a word.
long SameShades(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    constexpr std::uint64_t kShade = 0x0303030303030303;
    long differ = 0;
    std::uint64_t apart = 0;
    InRuns(
        a.size(),
        [&](std::size_t i) {
            const std::uint64_t x = (WordAt(a, i) ^ WordAt(b, i)) & kShade;
            apart += (x | x >> 1) & kLowBits;
        },
        [&] { differ += ByteSum(apart), apart = 0; });
    for (std::size_t i = a.size() / 8 * 8; i < a.size(); ++i) differ += (a[i] & 3u) != (b[i] & 3u);
    return static_cast<long>(a.size()) - differ;
}

Remap PaletteRemap::Next(std::span<const std::uint8_t> shades) {
    const auto pixels = static_cast<long>(shades.size());
    const Counts counts = CountShades(shades);
    // A frame of one shade (a flash, the end of a fade) shows no picture to
    // tell its palette by, and none to tell the next frame's by.
    if (*std::max_element(counts.begin(), counts.end()) == pixels) {
        faded_ = true;
        return remap_;
    }
    const bool fourShades = std::all_of(counts.begin(), counts.end(), [pixels](long count) {
        return kShownShare * count >= pixels;
    });
    if (fourShades || ++fadedFor_ > kLongestFade) depth_ = 0;
    Step(shades, counts);
    if (depth_ == 0) fadedFor_ = 0;
    faded_ = depth_ > 0;
    before_.assign(shades.begin(), shades.end());
    beforeCounts_ = counts;
    return remap_;
}

void PaletteRemap::Step(std::span<const std::uint8_t> shades, const Counts& counts) {
    const auto pixels = static_cast<long>(shades.size());
    if (before_.size() != shades.size()) return;
    const long same = SameShades(shades, before_);
    const int step = FadeStep(beforeCounts_, counts);
    // Most frames agree with the one before in most pixels as they are: no
    // swap can be told there, and a fade only by the pixels it moved.
    if (2 * same > kMostOfTwo * pixels) {
        if (step == 0) return;
        const long faded = FadeAgreeing(MetOf(shades), step);
        if (kUnexplained * (pixels - faded) <= pixels && kLeastFadeShare * (faded - same) >= pixels)
            depth_ = std::clamp(depth_ + step, 0, kDeepestFade);
        return;
    }
    if (step != 0) {
        depth_ = std::clamp(depth_ + step, 0, kDeepestFade);
        return;
    }
    const Met met = MetOf(shades);
    const auto agreeing = [&](const Remap& swap) {
        long agree = 0;
        for (std::size_t shade = 0; shade < 4; ++shade) agree += met[shade][swap[shade]];
        return agree;
    };
    Remap best = kSameShades, swap = kSameShades;
    long most = agreeing(kSameShades);
    do
        if (const long agree = agreeing(swap); agree > most) most = agree, best = swap;
    while (std::next_permutation(swap.begin(), swap.end()));
    if (best != kSameShades && 2 * most >= kAtLeastOfTwo * pixels &&
        2 * same <= kMostOfTwo * pixels && most >= kTimesUnswapped * same) {
        Remap composed;
        for (std::size_t shade = 0; shade < 4; ++shade) composed[shade] = remap_[best[shade]];
        remap_ = composed;
    }
}

PaletteRemap::Met PaletteRemap::MetOf(std::span<const std::uint8_t> shades) const {
    Met met{};
    for (std::size_t i = 0; i < shades.size(); ++i) ++met[shades[i] & 3u][before_[i] & 3u];
    return met;
}

}  // namespace registration
