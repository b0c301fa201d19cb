#include "reading/exact_search.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/grey.h"
#include "capture/mode.h"
#include "reading/palette.h"

namespace reading {
namespace {

using capture::Picture;

// The enlargements looked for; larger ones fill a picture, and its bars
// or menu bar find them.
constexpr int kLeastScale = 2, kMostScale = 4;
// At 1x every stretch of two-colour text is as exact as a display. There a
// display is taken only under a window's menu or title bar: this many rows
// directly above it that show smoothed text, neighbours of near colours.
constexpr int kBarRows = 16;
// The bar's text lies over at least one in this many of its columns.
constexpr int kBarShare = 4;
// A display shows at least this many edges between its cells each way: a
// plain stretch of a desktop shows none.
constexpr long kLeastEdges = 64;
constexpr int kMostColours = 4;
// Two shades of a display differ by more than this in some channel.
constexpr int kNearColours = 24;
// A display shows edges in at least this many of its columns and of its
// rows: the corner where two windows meet shows them in one of each.
constexpr int kLeastLinesWithEdges = 8;
// A line of an enlarged display repeats the next with at least these edges.
constexpr int kLeastLineEdges = 8;

// Counts over any rectangle of a picture, by a table of sums from the top-left.
class Sums {
public:
    Sums(int width, int height)
        : width_(width), table_(static_cast<std::size_t>((width + 1) * (height + 1))) {}
    // Adds the row y's values, once every row above is in.
    void Row(int y, const std::vector<std::int32_t>& values) {
        std::int32_t run = 0;
        for (int x = 0; x < width_; ++x) {
            run += values[static_cast<std::size_t>(x)];
            At(x + 1, y + 1) = At(x + 1, y) + run;
        }
    }
    long Of(int left, int top, int right, int bottom) const {
        return long{At(right, bottom)} - At(left, bottom) - At(right, top) + At(left, top);
    }

private:
    std::int32_t& At(int x, int y) {
        return table_[static_cast<std::size_t>(y * (width_ + 1) + x)];
    }
    std::int32_t At(int x, int y) const {
        return table_[static_cast<std::size_t>(y * (width_ + 1) + x)];
    }
    int width_;
    std::vector<std::int32_t> table_;
};

// Where two pixels side by side (`across`) or one above the other differ:
// 1 at the first of the two.
struct Edges {
    Edges(const Picture& picture, bool across)
        : width(picture.Width()),
          height(picture.Height()),
          at(static_cast<std::size_t>(width * height)) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int nx = across ? x + 1 : x, ny = across ? y : y + 1;
                at[static_cast<std::size_t>(y * width + x)] =
                    nx < width && ny < height && picture.At(x, y) != picture.At(nx, ny);
            }
    }
    int width, height;
    std::vector<std::uint8_t> at;
};

// Where a pixel and the next one across or below differ only a little:
// smoothed text and lossy noise show them, a display's shades never.
Sums RoughSums(const Picture& picture) {
    Sums sums(picture.Width(), picture.Height());
    std::vector<std::int32_t> rough(static_cast<std::size_t>(picture.Width()));
    auto near = [](capture::PixelWord a, capture::PixelWord b) {
        return a != b && capture::ChannelsWithin(a, b, kNearColours);
    };
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const capture::PixelWord pixel = picture.At(x, y);
            rough[static_cast<std::size_t>(x)] =
                (x + 1 < picture.Width() && near(pixel, picture.At(x + 1, y))) ||
                (y + 1 < picture.Height() && near(pixel, picture.At(x, y + 1)));
        }
        sums.Row(y, rough);
    }
    return sums;
}

// The edges counted over rectangles: those that fall between the cells of
// a grid of one scale and phase, and those off it.
struct EdgeSums {
    Sums onGrid, offGrid;
};

EdgeSums SumsOf(const Edges& edges, bool across, int scale, int phase) {
    EdgeSums sums{Sums(edges.width, edges.height), Sums(edges.width, edges.height)};
    std::vector<std::int32_t> on(static_cast<std::size_t>(edges.width)), off(on.size());
    for (int y = 0; y < edges.height; ++y) {
        for (int x = 0; x < edges.width; ++x) {
            const bool edge = edges.at[static_cast<std::size_t>(y * edges.width + x)] != 0;
            // An edge after the last pixel of a cell lies between cells.
            const bool between = ((across ? x : y) - phase + scale) % scale == scale - 1;
            on[static_cast<std::size_t>(x)] = edge && between;
            off[static_cast<std::size_t>(x)] = edge && !between;
        }
        sums.onGrid.Row(y, on), sums.offGrid.Row(y, off);
    }
    return sums;
}

// The colours of a stretch of a display: at most four, each far from the
// others (a lossy frame blends its edges into colours a step apart).
class Shades {
public:
    // Whether the colour is one of them, or may join them.
    bool Take(capture::PixelWord colour) {
        for (const capture::PixelWord known : colours_) {
            if (known == colour) return true;
            if (capture::ChannelsWithin(known, colour, kNearColours)) return false;
        }
        if (colours_.size() == kMostColours) return false;
        colours_.push_back(colour);
        return true;
    }
    bool Has(capture::PixelWord colour) const {
        return std::find(colours_.begin(), colours_.end(), colour) != colours_.end();
    }
    // Whether all of them are colours of one emulator's palette.
    bool OfAKnownPalette() const { return KnownPaletteOf(colours_).has_value(); }

private:
    std::vector<capture::PixelWord> colours_;
};

// Whether some line of the picture repeats the line below it, pixel for
// pixel, over as many pixels as a display `scale` times wide, in a
// display's colours and with edges among them: an exact enlargement does,
// and a lossy or smoothed picture does not.
bool LinesRepeat(const Picture& picture, int scale) {
    const int least = scale * capture::kDisplayWidth;
    for (int y = 0; y + 1 < picture.Height(); ++y) {
        const auto line = picture.ScanLine(y), below = picture.ScanLine(y + 1);
        int run = 0, edges = 0;
        Shades shades;
        for (std::size_t x = 0; x < line.size(); ++x) {
            if (line[x] != below[x] || !shades.Take(line[x])) {
                run = edges = 0;
                shades = Shades();
                if (line[x] != below[x] || !shades.Take(line[x])) continue;
            }
            edges += x + 1 < line.size() && line[x] != line[x + 1];
            if (++run >= least && edges >= kLeastLineEdges) return true;
        }
    }
    return false;
}

// A place's colours, when they are a display's: at most four, far apart.
std::optional<Shades> ColoursOf(const Picture& picture, const Placement& place, int scale) {
    Shades shades;
    for (int y = 0; y < capture::kDisplayHeight; ++y)
        for (int x = 0; x < capture::kDisplayWidth; ++x)
            if (!shades.Take(picture.At(static_cast<int>(place.left) + x * scale,
                                        static_cast<int>(place.top) + y * scale)))
                return std::nullopt;
    return shades;
}

// Whether a place at 1x ends where a bar above it ends: the row just above
// it shows, in each of its columns, a colour that the place does not (text
// in the display's colours, a display's own rows, go on across the line).
// And the place's colours must be an emulator's palette's, not a window's
// own greys (a bar's border line) beside the display's.
bool BarAcross(const Picture& picture, const Placement& place, const Shades& shades) {
    if (!shades.OfAKnownPalette()) return false;
    const int left = static_cast<int>(place.left), top = static_cast<int>(place.top);
    for (int x = left; x < left + capture::kDisplayWidth; ++x)
        if (shades.Has(picture.At(x, top - 1))) return false;
    return true;
}

struct Candidate {
    Placement place;
    long edges = -1;
};

long Total(const EdgeSums& sums, int left, int top, int right, int bottom) {
    return sums.onGrid.Of(left, top, right, bottom) + sums.offGrid.Of(left, top, right, bottom);
}

// The edges between a place's outermost pixels, left to right and top to
// bottom, and the pixels just outside it.
long Frame(const EdgeSums& sideways, const EdgeSums& upright, int left, int top, int right,
           int bottom) {
    long frame = Total(sideways, right, top, right + 1, bottom + 1) +
                 Total(upright, left, bottom, right + 1, bottom + 1);
    if (left > 0) frame += Total(sideways, left - 1, top, left, bottom + 1);
    if (top > 0) frame += Total(upright, left, top - 1, right + 1, top);
    return frame;
}

// Whether edges between cells show in enough of a place's columns and
// rows, not only along a line or two.
bool Spread(const EdgeSums& sideways, const EdgeSums& upright, int left, int top, int scale) {
    int columns = 0, rows = 0;
    for (int i = 0; i + 1 < capture::kDisplayWidth && columns < kLeastLinesWithEdges; ++i) {
        const int x = left + i * scale + scale - 1;
        columns += sideways.onGrid.Of(x, top, x + 1, top + scale * capture::kDisplayHeight) > 0;
    }
    for (int j = 0; j + 1 < capture::kDisplayHeight && rows < kLeastLinesWithEdges; ++j) {
        const int y = top + j * scale + scale - 1;
        rows += upright.onGrid.Of(left, y, left + scale * capture::kDisplayWidth, y + 1) > 0;
    }
    return columns >= kLeastLinesWithEdges && rows >= kLeastLinesWithEdges;
}

// Whether a place at 1x lies directly under a window's bar, its text over
// much of the place's width, and shows no smoothed colours itself. Its last
// column and row are told against what is past them, and left out.
bool UnderABar(const Sums& roughs, int left, int top, int right, int bottom) {
    if (top < kBarRows || roughs.Of(left, top, right, bottom) != 0) return false;
    int columns = 0;
    for (int x = left; x <= right; ++x) columns += roughs.Of(x, top - kBarRows, x + 1, top) > 0;
    return columns * kBarShare >= right + 1 - left;
}

// The best place at one scale and phase of the cells' grid.
// `roughs`, at 1x alone, where pixels differ a little (RoughSums).
void Look(const Picture& picture, const EdgeSums& sideways, const EdgeSums& upright, int scale,
          int phaseX, int phaseY, const Sums* roughs, Candidate& best) {
    const int across = scale * capture::kDisplayWidth, down = scale * capture::kDisplayHeight;
    for (int top = phaseY; top + down <= picture.Height(); top += scale)
        for (int left = phaseX; left + across <= picture.Width(); left += scale) {
            // The edges inside: those past its last column or row are its border.
            const int right = left + across - 1, bottom = top + down - 1;
            if (sideways.offGrid.Of(left, top, right, bottom + 1) != 0 ||
                upright.offGrid.Of(left, top, right + 1, bottom) != 0)
                continue;
            const long ways = sideways.onGrid.Of(left, top, right, bottom + 1),
                       downs = upright.onGrid.Of(left, top, right + 1, bottom);
            if (ways < kLeastEdges || downs < kLeastEdges) continue;
            // A display is set off from what is around it: of the places
            // that are as exact, a cell or more beside it, the one framed.
            const long edges =
                (ways + downs + Frame(sideways, upright, left, top, right, bottom)) / scale;
            if (edges <= best.edges) continue;
            if (roughs && !UnderABar(*roughs, left, top, right, bottom)) continue;
            const Placement place{double(left), double(top), double(across), double(down)};
            if (!Spread(sideways, upright, left, top, scale)) continue;
            const std::optional<Shades> shades = ColoursOf(picture, place, scale);
            if (!shades || (roughs && !BarAcross(picture, place, *shades))) continue;
            best = {place, edges};
        }
}

}  // namespace

std::optional<Placement> FindExactAnywhere(const capture::Picture& picture, int leastScale) {
    const bool enlarged = LinesRepeat(picture, kLeastScale);
    if (!enlarged && (leastScale > 1 || !LinesRepeat(picture, 1))) return std::nullopt;
    const Edges sideways(picture, true), upright(picture, false);
    // The largest first: a display enlarged 4x is a display of twice its
    // size enlarged 2x, and each quarter of it one at 2x.
    for (int scale = enlarged ? kMostScale : 1; scale >= std::max(leastScale, 1); --scale) {
        const std::optional<Sums> roughs =
            scale == 1 ? std::optional<Sums>(RoughSums(picture)) : std::nullopt;
        Candidate best;
        for (int phaseX = 0; phaseX < scale; ++phaseX) {
            const EdgeSums across = SumsOf(sideways, true, scale, phaseX);
            for (int phaseY = 0; phaseY < scale; ++phaseY)
                Look(picture, across, SumsOf(upright, false, scale, phaseY), scale, phaseX, phaseY,
                     roughs ? &*roughs : nullptr, best);
        }
        if (best.edges >= 0) return best.place;
    }
    return std::nullopt;
}

}  // namespace reading
