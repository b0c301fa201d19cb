/*
 * Works out which four colours a display is drawn in and rewrites its pixels as the four greys. A
 * palette given by the caller wins; otherwise the display's own colours decide, and one with fewer
 * than four is matched against palettes found earlier in the run, so the order of the displays
 * matters. found_ holds the palettes read off displays with four colours, met_ every palette
 * chosen so far. ToGreys() takes a palette and maps by position, entry 0 becoming the first grey.
 * What cannot be settled throws PaletteError.
 */
#include "rip/palette.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <unordered_map>

#include "io/message.h"

namespace rip {
namespace {

using capture::Picture;
using capture::PixelWord;
using io::Message;

constexpr std::size_t kColours = std::tuple_size_v<Palette>;

bool Holds(std::span<const PixelWord> colours, PixelWord colour) {
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

// The display's colours in the order met, at most one beyond a palette's four.
std::vector<PixelWord> ColoursOf(const Picture& display) {
    std::vector<PixelWord> colours;
    PixelWord last = ~PixelWord{0};  // never a pixel word
    for (int y = 0; y < display.Height(); ++y)
        for (const PixelWord pixel : display.ScanLine(y)) {
            if (pixel == last) continue;  // runs of one colour are the rule
            last = pixel;
            if (Holds(colours, pixel)) continue;
            colours.push_back(pixel);
            // A fifth colour settles that there are too many, so the scan stops; TooManyColours()
            // counts them all anew for its message.
            if (colours.size() > kColours) return colours;
        }
    return colours;
}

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
    // Equal counts go to the colour met first, by row and then column, so the message does not
    // depend on the map's order.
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
    // Takes exactly four colours, as Found() makes sure: the copy is bounded only by the span's
    // length.
    Palette palette;
    std::copy(colours.begin(), colours.end(), palette.begin());
    std::sort(palette.begin(), palette.end(),
              [](PixelWord a, PixelWord b) { return Brightness(a) > Brightness(b); });
    // After the sort equals stand side by side, so comparing neighbours finds them.
    for (std::size_t i = 1; i < kColours; ++i)
        if (Brightness(palette[i - 1]) == Brightness(palette[i]))
            throw PaletteError(
                Message("two of its four colours, %s and %s, are equally bright; "
                        "--palette W,L,D,B says which is lighter",
                        Hex(palette[i - 1]).c_str(), Hex(palette[i]).c_str()));
    return palette;
}

// The index of the entry closest in brightness. A tie keeps the earlier entry: at 150, between
// entries of 200 and 100, the first stays.
std::size_t NearestInBrightness(const Palette& palette, PixelWord colour) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < kColours; ++i)
        if (std::abs(Brightness(palette[i]) - Brightness(colour)) <
            std::abs(Brightness(palette[nearest]) - Brightness(colour)))
            nearest = i;
    return nearest;
}

}  // namespace

std::string Hex(PixelWord colour) {
    // The top byte is masked off, so 0xFF0080C0 reads 0080C0.
    return Message("%06X", static_cast<unsigned>(colour & 0xFFFFFF));
}

std::string Describe(const Palette& palette) {
    std::string text;
    for (const PixelWord colour : palette) {
        if (!text.empty()) text += ',';
        text += Hex(colour);
    }
    return text;
}

// A given palette is taken without looking at the display, and goes into met_ but not found_, so
// it is no candidate for later displays. The flag returned is true only where Found() recognises
// the exact greys, not for a given palette equal to them.
RunPalettes::Choice RunPalettes::Choose(const Picture& display, const std::optional<Palette>& given,
                                        bool nearest) {
    if (!given) return Found(display, nearest);
    Remember(*given);
    return {*given, false};
}

RunPalettes::Choice RunPalettes::Found(const Picture& display, bool nearest) {
    const std::vector<PixelWord> met = ColoursOf(display);
    const auto within = [&](const Palette& palette) {
        return std::all_of(met.begin(), met.end(),
                           [&](PixelWord colour) { return Holds(palette, colour); });
    };
    // Tested before the count of four, so the exact greys never enter found_. A display without
    // pixels passes too, having no colour that fails.
    if (met.size() <= kColours && within(kExactGreys)) {
        // White and black alone fit the greys and many a palette met before:
        // they do not make the exact greys a palette of the run.
        if (std::none_of(met_.begin(), met_.end(), within)) Remember(kExactGreys);
        return {kExactGreys, true};
    }
    if (met.size() == kColours) {
        const Palette palette = Ranked(met);
        // A palette seen again keeps its place: after displays of A, B and A, found_.back() is B.
        if (std::find(found_.begin(), found_.end(), palette) == found_.end())
            found_.push_back(palette);
        Remember(palette);
        return {palette, false};
    }
    if (met.size() > kColours) {
        if (!nearest) throw TooManyColours(display);
        const Palette palette = found_.empty() ? kExactGreys : found_.back();
        Remember(palette);
        return {palette, false};
    }
    // Fewer than four colours cannot be ranked alone, so a palette holding all of them is sought.
    // The earliest found in the run wins, and the known ones are tried only after those.
    const Palette* match = nullptr;
    if (const auto earlier = std::find_if(found_.begin(), found_.end(), within);
        earlier != found_.end())
        match = &*earlier;
    else if (const auto known =
                 std::find_if(std::begin(kKnownPalettes), std::end(kKnownPalettes), within);
             known != std::end(kKnownPalettes))
        match = known;
    else
        throw PaletteError(
            Message("its colours %s are of no palette met in this run or known; "
                    "--palette W,L,D,B says which they are",
                    List(met).c_str()));
    // match points into found_ or the known palettes, and Remember() can grow only met_, so it is
    // still valid for the return.
    Remember(*match);
    return {*match, false};
}

void RunPalettes::Remember(const Palette& palette) {
    if (std::find(met_.begin(), met_.end(), palette) == met_.end()) met_.push_back(palette);
}

void ToGreys(Picture& display, const Palette& palette, bool nearest) {
    // last and lastGrey change together, so a run of one colour is looked up once; they start as a
    // true pair, entry 0 and its grey. last keeps the word from before the rewrite. The picture is
    // changed in place, so when a colour is refused the pixels before it are already greys.
    PixelWord last = palette[0];
    PixelWord lastGrey = capture::kGreyOfIndex[0];
    for (int y = 0; y < display.Height(); ++y)
        for (PixelWord& pixel : display.ScanLine(y)) {
            if (pixel != last) {
                const auto at = std::find(palette.begin(), palette.end(), pixel);
                std::size_t index = static_cast<std::size_t>(at - palette.begin());
                // index is 4 here, beyond the greys, until the nearest entry replaces it.
                if (at == palette.end()) {
                    if (!nearest)
                        throw PaletteError(Message(
                            "its colour %s (first at %d,%d) is not in the palette %s; --nearest "
                            "takes the nearest",
                            Hex(pixel).c_str(),
                            static_cast<int>(&pixel - display.ScanLine(y).data()), y,
                            Describe(palette).c_str()));
                    index = NearestInBrightness(palette, pixel);
                }
                last = pixel;
                lastGrey = capture::kGreyOfIndex[index];
            }
            pixel = lastGrey;
        }
}

}  // namespace rip
