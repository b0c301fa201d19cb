#include "reading/cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "capture/grey.h"
#include "capture/mode.h"
#include "io/message.h"
#include "reading/palette.h"

namespace reading {
namespace {

using capture::Picture;
using capture::PixelWord;

// A cell's inner part: this share of its width and height is cut off at
// each side. A bilinear enlargement blends every pixel but the cell's very
// middle with its neighbours.
constexpr double kEdgeShare = 0.375;
// How sharp a cell is, told over most of it: where a display is read at the
// wrong place or scale, its cells straddle the picture's edges.
constexpr double kSharpEdgeShare = 0.15;
// Brightness as a level from 0 to 255.
constexpr int kLevels = 256;
constexpr int kLevelOf = 1000;  // Brightness() per level
// Two shades at least this many levels apart; nearer clusters are one shade.
constexpr int kLeastGap = 24;
// A cell is doubtful when its inner pixels spread over more than this share
// of the gap to the nearest other shade, or it lies farther than this share
// of the gap from its own.
constexpr double kSpreadShare = 0.6;
constexpr double kOffShare = 0.3;
// A cluster's colour is a known palette's when every channel lies this near.
constexpr int kNearChannel = 28;
constexpr int kRounds = 12;
// Cells this sharp (CellColours::blur) were enlarged by nearest neighbour.
constexpr double kSharpBlur = 0.1;

int Level(PixelWord colour) {
    return Brightness(colour) / kLevelOf;
}

// The picture pixels whose centres lie within the cell's middle: its inner
// part, and at least half a pixel each side of its centre, so that a cell
// of an even width gives both pixels beside its centre alike.
std::pair<int, int> InnerSpan(double start, double size, int limit, double edge = kEdgeShare) {
    const double centre = start + size / 2, half = std::max(size * (0.5 - edge), 0.5);
    const int first = static_cast<int>(std::ceil(centre - half - 0.5));
    const int end = static_cast<int>(std::floor(centre + half - 0.5)) + 1;
    return {std::clamp(first, 0, limit - 1), std::clamp(end, first + 1, limit)};
}

int Channel(PixelWord colour, int shift) {
    return static_cast<int>(colour >> shift & 0xFF);
}

PixelWord Mean(const std::array<long, 3>& sums, long count) {
    auto channel = [&](int i) { return static_cast<PixelWord>((sums[i] + count / 2) / count); };
    return channel(0) << 16 | channel(1) << 8 | channel(2);
}

// A cell's inner pixels: their mean colour, and how far their brightness
// spreads.
struct Inner {
    PixelWord mean;
    int spread;
};
Inner InnerOf(const Picture& picture, std::pair<int, int> rows, std::pair<int, int> columns) {
    std::array<long, 3> sums{};
    int darkest = std::numeric_limits<int>::max(), brightest = 0;
    for (int v = rows.first; v < rows.second; ++v)
        for (const PixelWord pixel : picture.ScanLine(v).subspan(
                 static_cast<std::size_t>(columns.first),
                 static_cast<std::size_t>(columns.second - columns.first))) {
            sums[0] += Channel(pixel, 16), sums[1] += Channel(pixel, 8),
                sums[2] += Channel(pixel, 0);
            const int level = Level(pixel);
            darkest = std::min(darkest, level), brightest = std::max(brightest, level);
        }
    const long count =
        static_cast<long>(rows.second - rows.first) * (columns.second - columns.first);
    return {Mean(sums, count), brightest - darkest};
}

Inner InnerOf(const capture::GreyPlane& plane, std::pair<int, int> rows,
              std::pair<int, int> columns) {
    const std::array<std::uint8_t, 256>& levels = *plane.levels;
    int sum = 0, darkest = 255, brightest = 0;
    for (int v = rows.first; v < rows.second; ++v) {
        const std::uint8_t* row = plane.Row(v).data();
        for (int u = columns.first; u < columns.second; ++u) {
            const int level = levels[row[u]];
            sum += level;
            darkest = std::min(darkest, level), brightest = std::max(brightest, level);
        }
    }
    const int count = (rows.second - rows.first) * (columns.second - columns.first);
    return {static_cast<PixelWord>((sum + count / 2) / count) * 0x010101, brightest - darkest};
}

// The rows of the next cells asked of memory while these are read: a
// video's frame is decoded a dozen frames ahead, long out of the caches,
// and a cell's middle is too little of a row for the processor to guess.
void AskAhead(const Picture&, std::pair<int, int>, const std::vector<std::pair<int, int>>&) {}
void AskAhead(const capture::GreyPlane& plane, std::pair<int, int> rows,
              const std::vector<std::pair<int, int>>& columns) {
    constexpr int kLine = 64;
    for (int v = rows.first; v < rows.second; ++v) {
        const std::uint8_t* row = plane.Row(v).data();
        for (int u = columns.front().first; u < columns.back().second; u += kLine)
            __builtin_prefetch(row + u);
    }
}

int WidthOf(const Picture& picture) {
    return picture.Width();
}
int HeightOf(const Picture& picture) {
    return picture.Height();
}
int WidthOf(const capture::GreyPlane& plane) {
    return plane.width;
}
int HeightOf(const capture::GreyPlane& plane) {
    return plane.height;
}

// How far neighbouring cells differ, in levels, all told.
long Contrast(const Picture& means) {
    long contrast = 0;
    for (int y = 0; y < means.Height(); ++y)
        for (int x = 0; x < means.Width(); ++x) {
            const int level = Level(means.At(x, y));
            if (x + 1 < means.Width()) contrast += std::abs(level - Level(means.At(x + 1, y)));
            if (y + 1 < means.Height()) contrast += std::abs(level - Level(means.At(x, y + 1)));
        }
    return contrast;
}

std::size_t Nearest(const std::vector<double>& centres, int level) {
    std::size_t nearest = 0;
    for (std::size_t c = 1; c < centres.size(); ++c)
        if (std::abs(level - centres[c]) < std::abs(level - centres[nearest])) nearest = c;
    return nearest;
}

// Brightness levels clustered: k-means from evenly spread centres, clusters
// nearer than kLeastGap merged, empty ones dropped.
std::vector<double> Clusters(const std::array<long, kLevels>& histogram) {
    int low = 0, high = kLevels - 1;
    while (low < high && histogram[static_cast<std::size_t>(low)] == 0) ++low;
    while (high > low && histogram[static_cast<std::size_t>(high)] == 0) --high;
    std::vector<double> centres;
    for (int i = 0; i < 4; ++i) centres.push_back(low + (high - low) * (2 * i + 1) / 8.0);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<double> sum(centres.size()), count(centres.size());
        for (int level = low; level <= high; ++level) {
            const long n = histogram[static_cast<std::size_t>(level)];
            if (n == 0) continue;
            const std::size_t nearest = Nearest(centres, level);
            sum[nearest] += static_cast<double>(n) * level;
            count[nearest] += static_cast<double>(n);
        }
        std::vector<double> next;
        for (std::size_t c = 0; c < centres.size(); ++c)
            if (count[c] > 0) next.push_back(sum[c] / count[c]);
        // Clusters too near to be two shades become one, midway between.
        std::vector<double> merged;
        for (const double centre : next)
            if (!merged.empty() && centre - merged.back() < kLeastGap)
                merged.back() = (merged.back() + centre) / 2;
            else
                merged.push_back(centre);
        if (merged == centres) break;
        centres = merged;
    }
    return centres;
}

// The gap from shade c to the nearest other shade; a lone shade has all levels.
double GapOf(const std::vector<double>& centres, std::size_t c) {
    double gap = kLevels;
    if (c > 0) gap = std::min(gap, centres[c] - centres[c - 1]);
    if (c + 1 < centres.size()) gap = std::min(gap, centres[c + 1] - centres[c]);
    return gap;
}

// The colours of a known palette, one for each cluster, lightest first, when
// each lies near its cluster's; else the clusters' own.
std::vector<PixelWord> Snapped(std::vector<PixelWord> colours) {
    for (const Palette& palette : kKnownPalettes) {
        std::vector<PixelWord> chosen;
        std::size_t at = 0;
        for (const PixelWord colour : colours) {
            while (at < palette.size() &&
                   !capture::ChannelsWithin(palette[at], colour, kNearChannel))
                ++at;
            if (at == palette.size()) break;
            chosen.push_back(palette[at++]);
        }
        if (chosen.size() == colours.size()) return chosen;
    }
    return colours;
}

}  // namespace

double Placement::ScaleX() const {
    return width / capture::kDisplayWidth;
}
double Placement::ScaleY() const {
    return height / capture::kDisplayHeight;
}

std::string Placement::Describe(int pictureWidth, int pictureHeight) const {
    const std::string across = io::Message("%g", ScaleX()), down = io::Message("%g", ScaleY());
    return io::Message("display at %g,%g in %d x %d, %sx", left, top, pictureWidth, pictureHeight,
                       (across == down ? across : across + " x " + down).c_str());
}

namespace {

template <typename Pixels>
CellColours ReadCellsOf(const Pixels& picture, const Placement& placement, bool wideToo) {
    const double cellWidth = placement.ScaleX(), cellHeight = placement.ScaleY();
    CellColours cells{Picture(capture::kDisplayWidth, capture::kDisplayHeight), {}, 0, {}, {}};
    if (wideToo) cells.wideMeans = Picture(capture::kDisplayWidth, capture::kDisplayHeight);
    long wide = 0;
    cells.spread.reserve(
        static_cast<std::size_t>(capture::kDisplayWidth * capture::kDisplayHeight));
    // Each column's spans, the same for every row.
    std::vector<std::pair<int, int>> columns, wideColumns;
    for (int x = 0; x < capture::kDisplayWidth; ++x) {
        const double left = placement.left + x * cellWidth;
        columns.push_back(InnerSpan(left, cellWidth, WidthOf(picture)));
        wideColumns.push_back(InnerSpan(left, cellWidth, WidthOf(picture), kSharpEdgeShare));
    }
    for (int y = 0; y < capture::kDisplayHeight; ++y) {
        const double top = placement.top + y * cellHeight;
        const auto rows = InnerSpan(top, cellHeight, HeightOf(picture));
        const auto wideRows = InnerSpan(top, cellHeight, HeightOf(picture), kSharpEdgeShare);
        if (y + 1 < capture::kDisplayHeight)
            AskAhead(picture, InnerSpan(top + cellHeight, cellHeight, HeightOf(picture)), columns);
        for (int x = 0; x < capture::kDisplayWidth; ++x) {
            const auto at = static_cast<std::size_t>(x);
            const Inner inner = InnerOf(picture, rows, columns[at]);
            cells.means.Set(x, y, inner.mean);
            cells.spread.push_back(inner.spread);
            if (!wideToo) continue;
            const Inner most = InnerOf(picture, wideRows, wideColumns[at]);
            wide += most.spread;
            cells.wideMeans.Set(x, y, most.mean);
            cells.wideSpread.push_back(most.spread);
        }
    }
    if (!wideToo) return cells;
    cells.blur = static_cast<double>(wide) / static_cast<double>(Contrast(cells.means) + 1);
    return cells;
}

}  // namespace

CellColours ReadCells(const Picture& picture, const Placement& placement) {
    return ReadCellsOf(picture, placement, true);
}

CellColours ReadCells(const capture::GreyPlane& plane, const Placement& placement, bool wide) {
    return ReadCellsOf(plane, placement, wide);
}

namespace {

// What a cell's inner pixels take from the cell before, the cell itself and
// the cell after, along one axis, bilinearly: by each pixel's distance from
// the cell's centre, in display pixels.
struct Blend {
    double before = 0, own = 1, after = 0;
    // The most that any inner pixel takes from the cell before and after.
    double mostBefore = 0, mostAfter = 0;
};
std::vector<Blend> Blends(double start, double size, int cells, int limit) {
    std::vector<Blend> blends;
    for (int k = 0; k < cells; ++k) {
        const auto [first, end] = InnerSpan(start + k * size, size, limit);
        Blend blend{0, 0, 0};
        for (int p = first; p < end; ++p) {
            const double offset = (p + 0.5 - start) / size - 0.5 - k;
            const double away = std::min(std::abs(offset), 1.0);
            (offset < 0 ? blend.before : blend.after) += away;
            double& most = offset < 0 ? blend.mostBefore : blend.mostAfter;
            most = std::max(most, away);
            blend.own += 1 - away;
        }
        const double n = end - first;
        blends.push_back(
            {blend.before / n, blend.own / n, blend.after / n, blend.mostBefore, blend.mostAfter});
    }
    return blends;
}

// A blended cell's inner pixels spread by what its neighbours lent them:
// each pixel lies off the cell's own brightness by at most its share of
// each neighbour's difference. Only what is left over tells a doubtful cell.
void LeaveOutLent(CellColours& cells, const std::vector<Blend>& across,
                  const std::vector<Blend>& down) {
    const Picture& means = cells.means;
    const int width = means.Width(), height = means.Height();
    auto level = [&](int x, int y) {
        return Level(means.At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1)));
    };
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++i) {
            const Blend& h = across[static_cast<std::size_t>(x)];
            const Blend& v = down[static_cast<std::size_t>(y)];
            const double wx[3] = {h.mostBefore, 1, h.mostAfter},
                         wy[3] = {v.mostBefore, 1, v.mostAfter};
            const int own = level(x, y);
            double lent = 0;
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    if (k != 1 || j != 1)
                        lent += wx[k] * wy[j] * std::abs(level(x + k - 1, y + j - 1) - own);
            int& spread = cells.spread[i];
            spread = std::max(0, spread - static_cast<int>(std::lround(lent)));
        }
}

}  // namespace

CellColours Unblurred(const CellColours& cells, int pictureWidth, int pictureHeight,
                      const Placement& placement) {
    constexpr int kUnblurRounds = 3;
    const int width = capture::kDisplayWidth, height = capture::kDisplayHeight;
    const std::vector<Blend> across =
        Blends(placement.left, placement.ScaleX(), width, pictureWidth);
    const std::vector<Blend> down =
        Blends(placement.top, placement.ScaleY(), height, pictureHeight);
    CellColours sharp = cells;
    for (const int shift : {16, 8, 0}) {
        std::vector<double> seen(static_cast<std::size_t>(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                seen[static_cast<std::size_t>(y * width + x)] =
                    Channel(cells.means.At(x, y), shift);
        std::vector<double> value = seen;
        auto at = [&](int x, int y) {
            return value[static_cast<std::size_t>(std::clamp(y, 0, height - 1) * width +
                                                  std::clamp(x, 0, width - 1))];
        };
        for (int round = 0; round < kUnblurRounds; ++round) {
            std::vector<double> next(value.size());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const Blend& h = across[static_cast<std::size_t>(x)];
                    const Blend& v = down[static_cast<std::size_t>(y)];
                    const double wx[3] = {h.before, h.own, h.after},
                                 wy[3] = {v.before, v.own, v.after};
                    double others = 0;
                    for (int j = 0; j < 3; ++j)
                        for (int i = 0; i < 3; ++i)
                            if (i != 1 || j != 1)
                                others += wx[i] * wy[j] * at(x + i - 1, y + j - 1);
                    next[static_cast<std::size_t>(y * width + x)] = std::clamp(
                        (seen[static_cast<std::size_t>(y * width + x)] - others) / (h.own * v.own),
                        0.0, 255.0);
                }
            value = std::move(next);
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto channel = static_cast<PixelWord>(
                    std::lround(value[static_cast<std::size_t>(y * width + x)]));
                sharp.means.Set(
                    x, y, (sharp.means.At(x, y) & ~(PixelWord{0xFF} << shift)) | channel << shift);
            }
    }
    LeaveOutLent(sharp, across, down);
    return sharp;
}

bool AnyDoubtful(const DoubtfulAt& doubtfulAt, int left, int top, int width, int height) {
    if (doubtfulAt.empty()) return false;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (doubtfulAt[static_cast<std::size_t>(y * capture::kDisplayWidth + x)]) return true;
    return false;
}

bool TooManyDoubtful(std::size_t doubtful) {
    constexpr std::size_t kMostDoubtful = 20;
    return doubtful * kMostDoubtful >
           static_cast<std::size_t>(capture::kDisplayWidth * capture::kDisplayHeight);
}

std::string DoubtfulCells(std::size_t doubtful) {
    if (doubtful == 0) return "";
    return io::Message(", %zu doubtful cell%s", doubtful, doubtful == 1 ? "" : "s");
}

Shades ToShades(const CellColours& cells) {
    const Picture& means = cells.means;
    std::array<long, kLevels> histogram{};
    for (int y = 0; y < means.Height(); ++y)
        for (const PixelWord colour : means.ScanLine(y))
            ++histogram[static_cast<std::size_t>(Level(colour))];
    const std::vector<double> centres = Clusters(histogram);
    // Each shade's colour: the mean of its clear cells.
    std::vector<std::array<long, 3>> sums(centres.size());
    std::vector<long> counts(centres.size());
    std::vector<std::size_t> shadeOf;
    shadeOf.reserve(static_cast<std::size_t>(means.Width() * means.Height()));
    Shades shades{Picture(means.Width(), means.Height()), 0, {}};
    // Each level's nearest shade, that shade's gap, and whether the level
    // lies clearly at it: worked out once, not for every cell.
    struct AtLevel {
        std::size_t shade;
        double gap;
        bool clear;
    };
    std::array<AtLevel, kLevels> atLevel;
    for (int level = 0; level < kLevels; ++level) {
        const std::size_t c = Nearest(centres, level);
        const double gap = GapOf(centres, c);
        atLevel[static_cast<std::size_t>(level)] = {
            c, gap, std::abs(level - centres[c]) <= kOffShare * gap};
    }
    // Cells enlarged by nearest neighbour are one shade to their edges, and
    // sharp: blended ones (bilinear) read well over 0.2.
    const bool sharp = cells.blur < kSharpBlur && !cells.wideSpread.empty();
    std::size_t i = 0;
    for (int y = 0; y < means.Height(); ++y)
        for (int x = 0; x < means.Width(); ++x) {
            const PixelWord colour = means.ScanLine(y)[static_cast<std::size_t>(x)];
            const AtLevel& at = atLevel[static_cast<std::size_t>(Level(colour))];
            std::size_t c = at.shade;
            bool doubtful = cells.spread[i] > kSpreadShare * at.gap || !at.clear;
            if (doubtful && sharp) {
                // A lossy code's noise on a sharp cell: its mean over most
                // of it may still say its shade clearly.
                const AtLevel& most = atLevel[static_cast<std::size_t>(
                    Level(cells.wideMeans.ScanLine(y)[static_cast<std::size_t>(x)]))];
                if (most.clear) c = most.shade, doubtful = false;
            }
            ++i;
            shadeOf.push_back(c);
            shades.doubtful += doubtful;
            if (!doubtful) {
                sums[c][0] += Channel(colour, 16), sums[c][1] += Channel(colour, 8);
                sums[c][2] += Channel(colour, 0);
                ++counts[c];
                continue;
            }
            if (shades.doubtfulAt.empty())
                shades.doubtfulAt.assign(static_cast<std::size_t>(means.Width() * means.Height()),
                                         false);
            shades.doubtfulAt[i - 1] = true;
        }
    std::vector<PixelWord> colours;
    for (std::size_t c = 0; c < centres.size(); ++c)
        colours.push_back(counts[c] > 0 ? Mean(sums[c], counts[c]) : 0);
    std::reverse(colours.begin(), colours.end());  // lightest first
    colours = Snapped(colours);
    std::reverse(colours.begin(), colours.end());
    i = 0;
    for (int y = 0; y < means.Height(); ++y)
        for (PixelWord& pixel : shades.display.ScanLine(y)) pixel = colours[shadeOf[i++]];
    return shades;
}

}  // namespace reading
