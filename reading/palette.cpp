#include "reading/palette.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "io/message.h"

namespace reading {
namespace {

using capture::Picture;
using capture::PixelWord;
using io::Message;

constexpr PixelWord kNoPixel = ~PixelWord{0};  // bits 24-31 are never set in a pixel
constexpr std::size_t kGroup = 4;

bool Holds(std::span<const PixelWord> colours, PixelWord colour) {
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

// Whether the palette holds every one of the colours.
bool HoldsAll(const Palette& palette, std::span<const PixelWord> colours) {
    return std::all_of(colours.begin(), colours.end(),
                       [&](PixelWord colour) { return Holds(palette, colour); });
}

// Four colours and what each becomes, four pixels at a time: the per-pixel
// work of a screenshot in another palette, which must cost little next to
// decoding it.
class ColourMap {
public:
    ColourMap(const Palette& from, const Palette& to)
        : colours_(from), becomes_(to), same_(from == to) {
#if defined(__SSE2__)
        for (std::size_t i = 0; i < kColours; ++i) {
            from_[i] = _mm_set1_epi32(static_cast<int>(from[i]));
            to_[i] = _mm_set1_epi32(static_cast<int>(to[i]));
        }
#endif
    }

    // Whether each of the four pixels is one of the colours.
    bool AllKnown(const PixelWord* pixels) const {
#if defined(__SSE2__)
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        __m128i any = _mm_setzero_si128();
        for (std::size_t i = 0; i < kColours; ++i)
            any = _mm_or_si128(any, _mm_cmpeq_epi32(four, from_[i]));
        return _mm_movemask_epi8(any) == 0xFFFF;
#else
        return std::all_of(pixels, pixels + kGroup,
                           [&](PixelWord p) { return Holds(colours_, p); });
#endif
    }

    // Replaces the pixels (four or fewer) by what their colours become and
    // notes the colours met, when all are among the colours; otherwise changes
    // nothing and says so.
    bool Map(std::span<PixelWord> pixels, unsigned& met) const {
#if defined(__SSE2__)
        if (pixels.size() == kGroup) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data()));
            __m128i any = _mm_setzero_si128(), mapped = _mm_setzero_si128();
            unsigned seen = 0;
            for (std::size_t i = 0; i < kColours; ++i) {
                const __m128i equal = _mm_cmpeq_epi32(four, from_[i]);
                any = _mm_or_si128(any, equal);
                mapped = _mm_or_si128(mapped, _mm_and_si128(equal, to_[i]));
                seen |= static_cast<unsigned>(_mm_movemask_epi8(equal) != 0) << i;
            }
            if (_mm_movemask_epi8(any) != 0xFFFF) return false;
            if (!same_) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels.data()), mapped);
            met |= seen;
            return true;
        }
#endif
        std::array<std::size_t, kGroup> index{};
        for (std::size_t p = 0; p < pixels.size(); ++p) {
            index[p] = static_cast<std::size_t>(
                std::find(colours_.begin(), colours_.end(), pixels[p]) - colours_.begin());
            if (index[p] == kColours) return false;
        }
        for (std::size_t p = 0; p < pixels.size(); ++p) {
            pixels[p] = becomes_[index[p]];
            met |= 1u << index[p];
        }
        return true;
    }

    // Map() over the groups of a row, stopping before the first group with a
    // pixel of no colour; returns how many pixels it mapped.
    std::size_t MapRow(std::span<PixelWord> row, unsigned& met) const {
        std::size_t x = 0;
#if defined(__SSE2__)
        // The colours met are gathered for the whole row: a test per group
        // for each colour cost more than the mapping.
        __m128i seen[kColours] = {};
        for (; x + kGroup <= row.size(); x += kGroup) {
            auto* at = reinterpret_cast<__m128i*>(row.data() + x);
            const __m128i four = _mm_loadu_si128(at);
            __m128i any = _mm_setzero_si128(), mapped = _mm_setzero_si128();
            for (std::size_t i = 0; i < kColours; ++i) {
                const __m128i equal = _mm_cmpeq_epi32(four, from_[i]);
                any = _mm_or_si128(any, equal);
                mapped = _mm_or_si128(mapped, _mm_and_si128(equal, to_[i]));
                seen[i] = _mm_or_si128(seen[i], equal);
            }
            if (_mm_movemask_epi8(any) != 0xFFFF) break;
            if (!same_) _mm_storeu_si128(at, mapped);
        }
        for (std::size_t i = 0; i < kColours; ++i)
            met |= static_cast<unsigned>(_mm_movemask_epi8(seen[i]) != 0) << i;
        if (x + kGroup <= row.size()) return x;  // stopped at a group of another colour
#endif
        for (; x < row.size(); x += kGroup) {
            const auto group = row.subspan(x, std::min(kGroup, row.size() - x));
            if (!Map(group, met)) return x;
        }
        return x;
    }

private:
    Palette colours_, becomes_;
    bool same_;  // every colour stays: the exact greys, as most screenshots are
#if defined(__SSE2__)
    __m128i from_[kColours], to_[kColours];
#endif
};

// Maps the display's pixels through `map` a row at a time, noting which of
// its colours were met (bit n for colour n). Stops at the first pixel of no
// colour of the map and returns how many pixels it mapped.
std::size_t MapWhileKnown(Picture& display, const ColourMap& map, unsigned& met) {
    std::size_t mapped = 0;
    for (int y = 0; y < display.Height(); ++y) {
        const auto row = display.ScanLine(y);
        const std::size_t inRow = map.MapRow(row, met);
        mapped += inRow;
        if (inRow != row.size()) return mapped;
    }
    return mapped;
}

// Maps back the first `count` pixels that MapWhileKnown mapped.
void MapBack(Picture& display, const ColourMap& back, std::size_t count) {
    unsigned met = 0;
    for (int y = 0; y < display.Height() && count != 0; ++y) {
        const auto row = display.ScanLine(y);
        for (std::size_t x = 0; x < row.size() && count != 0; x += kGroup) {
            const auto group = row.subspan(x, std::min({kGroup, row.size() - x, count}));
            back.Map(group, met);
            count -= group.size();
        }
    }
}

}  // namespace

std::vector<PixelWord> ColoursOf(const Picture& display) {
    std::vector<PixelWord> colours;
    Palette known;
    known.fill(kNoPixel);
    ColourMap knownMap(known, known);
    for (int y = 0; y < display.Height(); ++y) {
        const auto row = display.ScanLine(y);
        for (std::size_t x = 0; x < row.size(); x += kGroup) {
            const auto group = row.subspan(x, std::min(kGroup, row.size() - x));
            if (group.size() == kGroup && knownMap.AllKnown(group.data())) continue;
            for (const PixelWord pixel : group) {
                if (Holds(colours, pixel)) continue;
                colours.push_back(pixel);
                if (colours.size() > kColours) return colours;
                known[colours.size() - 1] = pixel;
                knownMap = ColourMap(known, known);
            }
        }
    }
    return colours;
}

namespace {

// Why a display of more than four colours has no palette: how many colours,
// and where the rarest first stands, most likely a stray one.
PaletteError TooManyColours(const Picture& display) {
    struct Seen {
        std::size_t count = 0;
        int x = 0, y = 0;
    };
    std::unordered_map<PixelWord, Seen> colours;
    for (int y = 0; y < display.Height(); ++y) {
        const auto row = display.ScanLine(y);
        for (std::size_t x = 0; x < row.size(); ++x) {
            Seen& seen = colours[row[x]];
            if (seen.count++ == 0) seen.x = static_cast<int>(x), seen.y = y;
        }
    }
    const auto rarest = std::min_element(colours.begin(), colours.end(), [](auto& a, auto& b) {
        return std::tie(a.second.count, a.second.y, a.second.x) <
               std::tie(b.second.count, b.second.y, b.second.x);
    });
    return PaletteError(
        Message("it has %zu colours, more than the display's four (the rarest, "
                "%s, first at %d,%d); --nearest takes the nearest of the palette",
                colours.size(), Hex(rarest->first).c_str(), rarest->second.x, rarest->second.y));
}

std::string List(std::span<const PixelWord> colours) {
    std::string list;
    for (const PixelWord colour : colours) {
        if (!list.empty()) list += ", ";
        list += Hex(colour);
    }
    return list;
}

// Four colours ranked by brightness, lightest first; two alike cannot be told apart.
Palette Ranked(std::span<const PixelWord> colours) {
    Palette palette;
    std::copy(colours.begin(), colours.end(), palette.begin());
    std::sort(palette.begin(), palette.end(),
              [](PixelWord a, PixelWord b) { return Brightness(a) > Brightness(b); });
    for (std::size_t i = 1; i < kColours; ++i)
        if (Brightness(palette[i - 1]) == Brightness(palette[i]))
            throw PaletteError(
                Message("two of its four colours, %s and %s, are equally bright; "
                        "--palette W,L,D,B says which is lighter",
                        Hex(palette[i - 1]).c_str(), Hex(palette[i]).c_str()));
    return palette;
}

std::size_t NearestInBrightness(const Palette& palette, PixelWord colour) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < kColours; ++i)
        if (std::abs(Brightness(palette[i]) - Brightness(colour)) <
            std::abs(Brightness(palette[nearest]) - Brightness(colour)))
            nearest = i;
    return nearest;
}

}  // namespace

std::optional<Palette> KnownPaletteOf(std::span<const PixelWord> colours) {
    const auto known =
        std::find_if(std::begin(kKnownPalettes), std::end(kKnownPalettes),
                     [&](const Palette& palette) { return HoldsAll(palette, colours); });
    if (known == std::end(kKnownPalettes)) return std::nullopt;
    return *known;
}

std::string Hex(PixelWord colour) {
    return Message("%06X", static_cast<unsigned>(colour & 0xFFFFFF));
}

std::string DescribePalette(const Palette& palette) {
    std::string text;
    for (const PixelWord colour : palette) {
        if (!text.empty()) text += ',';
        text += Hex(colour);
    }
    return text;
}

Palette RunPalettes::Choose(Picture& display, const std::optional<Palette>& given, bool nearest) {
    if (given) {
        ToGreys(display, *given, nearest);
        keptPixels_ = *given == kExactGreys && !nearest;
        Remember(*given);
        return *given;
    }
    // The screenshots of a run mostly share one palette: the display is
    // mapped by the last one while its colours are noted, and it takes the
    // long way only when a colour is not of that palette or the rules choose
    // another for the colours met.
    const Palette guess = last_;
    unsigned seen = 0;
    const std::size_t mapped = MapWhileKnown(display, ColourMap(guess, kExactGreys), seen);
    if (mapped == static_cast<std::size_t>(display.Width()) * display.Height()) {
        std::vector<PixelWord> met;
        for (std::size_t index = 0; index < kColours; ++index)
            if (seen >> index & 1) met.push_back(guess[index]);
        const Palette palette = ByRules(met);
        keptPixels_ = guess == kExactGreys;
        if (palette == guess) return Take(palette, met);
    }
    MapBack(display, ColourMap(kExactGreys, guess), mapped);
    const std::vector<PixelWord> met = ColoursOf(display);
    Palette palette;
    if (met.size() <= kColours)
        palette = ByRules(met);
    else if (nearest)
        palette = found_.empty() ? kExactGreys : found_.back();
    else
        throw TooManyColours(display);
    ToGreys(display, palette, nearest);
    keptPixels_ = palette == kExactGreys && !nearest;
    return Take(palette, met);
}

Palette RunPalettes::ByRules(std::span<const PixelWord> met) const {
    const auto within = [&](const Palette& palette) { return HoldsAll(palette, met); };
    if (within(kExactGreys)) return kExactGreys;
    if (met.size() == kColours) return Ranked(met);
    if (const auto earlier = std::find_if(found_.begin(), found_.end(), within);
        earlier != found_.end())
        return *earlier;
    if (const std::optional<Palette> known = KnownPaletteOf(met)) return *known;
    throw PaletteError(
        Message("its colours %s are of no palette met in this run or known; "
                "--palette W,L,D,B says which they are",
                List(met).c_str()));
}

Palette RunPalettes::Take(const Palette& palette, std::span<const PixelWord> met) {
    last_ = palette;
    const auto within = [&](const Palette& other) { return HoldsAll(other, met); };
    if (palette == kExactGreys && within(kExactGreys)) {
        // White and black alone fit the greys and many a palette met before:
        // they do not make the exact greys a palette of the run.
        if (std::none_of(met_.begin(), met_.end(), within)) Remember(kExactGreys);
        return palette;
    }
    if (met.size() == kColours && std::find(found_.begin(), found_.end(), palette) == found_.end())
        found_.push_back(palette);
    Remember(palette);
    return palette;
}

void RunPalettes::Remember(const Palette& palette) {
    if (std::find(met_.begin(), met_.end(), palette) == met_.end()) met_.push_back(palette);
}

void ToGreys(Picture& display, const Palette& palette, bool nearest) {
    const ColourMap toGreys(palette, kExactGreys);
    for (int y = 0; y < display.Height(); ++y) {
        const auto row = display.ScanLine(y);
        for (std::size_t x = 0; x < row.size(); x += kGroup) {
            const auto group = row.subspan(x, std::min(kGroup, row.size() - x));
            unsigned met = 0;
            if (toGreys.Map(group, met)) continue;
            for (PixelWord& pixel : group) {
                const auto at = std::find(palette.begin(), palette.end(), pixel);
                std::size_t index = static_cast<std::size_t>(at - palette.begin());
                if (at == palette.end()) {
                    if (!nearest)
                        throw PaletteError(Message(
                            "its colour %s (first at %d,%d) is not in the palette %s; --nearest "
                            "takes the nearest",
                            Hex(pixel).c_str(), static_cast<int>(&pixel - row.data()), y,
                            DescribePalette(palette).c_str()));
                    index = NearestInBrightness(palette, pixel);
                }
                pixel = kExactGreys[index];
            }
        }
    }
}

}  // namespace reading
