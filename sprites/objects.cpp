#include "sprites/objects.h"

#include <algorithm>
#include <array>
#include <optional>

#include "registration/lanes.h"

namespace sprites {
namespace {

using registration::kUnseen;
using registration::Layer;

// Pixels this far apart (in each direction) go together: a sprite's pixels
// of the background's shade leave gaps a pixel wide.
constexpr int kReach = 2;
// The machine draws at most ten 8-pixel sprites a line, and a game's object
// is a few sprites: a box wider or taller than this is no object but ground
// the maps do not explain.
constexpr int kMostSide = 48;
// A lone pixel or two is a pixel misread, not a sprite.
constexpr std::size_t kLeastPixels = 4;
// A frame where more than one pixel in kMostShare is unexplained is placed
// wrong or shows what the maps never saw (a menu, a fade): no objects.
constexpr int kMostShare = 5;

struct Lines {
    std::vector<const Layer*> of;  // each line's moving layer, or none
    std::vector<bool> still;       // lines of a still band
    int right = 0;                 // the columns left of a HUD down the side
};

Lines LinesOf(const registration::SessionMaps& maps, int width, int height) {
    Lines lines{std::vector<const Layer*>(static_cast<std::size_t>(height), nullptr),
                std::vector<bool>(static_cast<std::size_t>(height), false),
                maps.layers[maps.main].band.RightIn(width)};
    for (const Layer& layer : maps.layers)
        for (int y = layer.band.top; y < layer.band.bottom; ++y) {
            if (layer.band.still)
                lines.still[static_cast<std::size_t>(y)] = true;
            else
                lines.of[static_cast<std::size_t>(y)] = &layer;
        }
    return lines;
}

// A block's rows as planes: bit i of row j is pixel i, j.
struct BlockRows {
    std::array<std::uint32_t, io::kBlockSide> low{}, high{};
};

BlockRows RowsOf(const registration::MapBlock& block) {
    BlockRows rows;
    for (std::size_t j = 0; j < rows.low.size(); ++j)
        for (std::size_t i = 0; i < rows.low.size(); ++i) {
            const std::uint8_t shade = block.shades[j * rows.low.size() + i];
            rows.low[j] |= std::uint32_t{shade & 1u} << i;
            rows.high[j] |= std::uint32_t{shade >> 1 & 1u} << i;
        }
    return rows;
}

// Marks in `phases` (as the frame's own shade) the pixels of each block of
// the layer's grid that match the animated tiles' phase the block shows:
// the one that most of what the frame shows of the block matches, if most
// does (a sprite may cover the rest). The maps explain those pixels too.
void MarkPhases(const registration::PlaneFrame& frame, const Layer& layer, std::size_t t,
                std::vector<std::uint8_t>& phases) {
    const registration::Place& place = *layer.places[t];
    const registration::LayerRegion& map = layer.regions[place.region];
    if (map.phases.empty()) return;
    constexpr int kSide = io::kBlockSide;
    std::vector<BlockRows> rows;
    for (const registration::MapBlock& phase : map.phases) rows.push_back(RowsOf(phase));
    const int width = frame.Width(), right = layer.band.RightIn(width);
    const int top = layer.band.top, bottom = layer.band.bottom;
    // From the block cut by the view's top-left edge, if any.
    const auto [left, first] = map.FirstBlockIn(place, top);
    for (int y = first - kSide; y < bottom; y += kSide)
        for (int x = left - kSide; x < right; x += kSide) {
            const int x0 = std::max(x, 0), x1 = std::min(x + kSide, right);
            const int y0 = std::max(y, top), y1 = std::min(y + kSide, bottom);
            if (x0 >= x1 || y0 >= y1) continue;
            // What the frame shows of the block, row by row: bit i is pixel
            // x + i, shown where set.
            const std::uint64_t shown = ((std::uint64_t{1} << (x1 - x0)) - 1) << (x0 - x);
            BlockRows here;
            for (int v = y0; v < y1; ++v) {
                const auto j = static_cast<std::size_t>(v - y);
                here.low[j] = static_cast<std::uint32_t>(frame.LowFrom(v, x) & 0xFFFF);
                here.high[j] = static_cast<std::uint32_t>(frame.HighFrom(v, x) & 0xFFFF);
            }
            std::size_t best = rows.size();
            int most = 0;
            for (std::size_t p = 0; p < rows.size(); ++p) {
                int same = 0;
                for (auto j = static_cast<std::size_t>(y0 - y);
                     j < static_cast<std::size_t>(y1 - y); ++j)
                    same += registration::lanes::BitCount(
                        ~std::uint64_t{(here.low[j] ^ rows[p].low[j]) |
                                       (here.high[j] ^ rows[p].high[j])} &
                        shown);
                if (same > most) most = same, best = p;
            }
            if (best == rows.size() || 2 * most <= (x1 - x0) * (y1 - y0)) continue;
            const registration::MapBlock& phase = map.phases[best];
            for (int v = y0; v < y1; ++v)
                for (int u = x0; u < x1; ++u) {
                    const std::uint8_t shade =
                        phase.shades[static_cast<std::size_t>((v - y) * kSide + u - x)];
                    if (shade == frame.Shade(u, v))
                        phases[static_cast<std::size_t>(v * width + u)] = shade;
                }
        }
}

// Each pixel's shade where the maps do not explain it, else kClear, and
// behind it the map's shade where they do (kUnseen where none tells); how
// many are unexplained.
std::size_t Unexplained(const registration::PlaneFrame& frame, const Lines& lines, std::size_t t,
                        std::vector<std::uint8_t>& shown, std::vector<std::uint8_t>& behind) {
    const int width = frame.Width();
    shown.assign(static_cast<std::size_t>(width * frame.Height()), kClear);
    behind.assign(shown.size(), kUnseen);
    // Pixels of a phase are explained: they stand behind, not shown.
    std::vector<std::uint8_t> phases(shown.size(), kClear);
    for (const Layer* layer : lines.of)
        if (layer != nullptr && layer->places[t]) {
            MarkPhases(frame, *layer, t, phases);
            break;
        }
    std::size_t count = 0;
    for (int y = 0; y < frame.Height(); ++y) {
        const Layer* layer = lines.of[static_cast<std::size_t>(y)];
        if (layer == nullptr || !layer->places[t]) continue;
        const registration::Place& place = *layer->places[t];
        const registration::LayerRegion& map = layer->regions[place.region];
        for (int x = 0; x < layer->band.RightIn(width); ++x) {
            const std::uint8_t mapShade = map.At(place.x + x, place.y + y);
            const std::uint8_t shade = frame.Shade(x, y);
            const auto at = static_cast<std::size_t>(y * width + x);
            if (mapShade == kUnseen) continue;
            if (mapShade == shade || phases[at] == shade) {
                behind[at] = shade;
                continue;
            }
            shown[at] = shade;
            ++count;
        }
    }
    return count;
}

// The pixels that go together with pixel `start`, marked in `taken`.
std::vector<int> Gather(const std::vector<std::uint8_t>& shown, std::vector<bool>& taken, int width,
                        int height, int start) {
    std::vector<int> pixels{start};
    taken[static_cast<std::size_t>(start)] = true;
    for (std::size_t next = 0; next < pixels.size(); ++next) {
        const int px = pixels[next] % width, py = pixels[next] / width;
        for (int y = std::max(0, py - kReach); y <= std::min(height - 1, py + kReach); ++y)
            for (int x = std::max(0, px - kReach); x <= std::min(width - 1, px + kReach); ++x) {
                const int at = y * width + x;
                if (taken[static_cast<std::size_t>(at)] ||
                    shown[static_cast<std::size_t>(at)] == kClear)
                    continue;
                taken[static_cast<std::size_t>(at)] = true;
                pixels.push_back(at);
            }
    }
    return pixels;
}

std::optional<Object> Boxed(const std::vector<std::uint8_t>& shown,
                            const std::vector<std::uint8_t>& behind, const std::vector<int>& pixels,
                            const Lines& lines, int width, int height) {
    if (pixels.size() < kLeastPixels) return std::nullopt;
    int left = width, top = height, right = -1, bottom = -1;
    for (const int at : pixels) {
        left = std::min(left, at % width), right = std::max(right, at % width);
        top = std::min(top, at / width), bottom = std::max(bottom, at / width);
    }
    Object object{left, top, right - left + 1, bottom - top + 1, {}, {}, false};
    if (object.width > kMostSide || object.height > kMostSide) return std::nullopt;
    object.pixels.assign(static_cast<std::size_t>(object.width * object.height), kClear);
    for (int y = 0; y < object.height; ++y)
        for (int x = 0; x < object.width; ++x)
            object.behind.push_back(behind[static_cast<std::size_t>((top + y) * width + left + x)]);
    for (const int at : pixels)
        object.pixels[static_cast<std::size_t>((at / width - top) * object.width + at % width -
                                               left)] = shown[static_cast<std::size_t>(at)];
    const auto stillAt = [&](int y) {
        return y < 0 || y >= height || lines.still[static_cast<std::size_t>(y)];
    };
    object.whole = left > 0 && right < lines.right - 1 && !stillAt(top - 1) &&
                   !stillAt(bottom + 1) && top > 0 && bottom < height - 1;
    return object;
}

}  // namespace

std::vector<Object> ObjectsOf(const registration::PlaneFrame& frame,
                              const registration::SessionMaps& maps, std::size_t t) {
    const registration::Layer& main = maps.layers[maps.main];
    if (!main.places[t] || maps.leftOut[t] != registration::LeftOut::No) return {};
    const int width = frame.Width(), height = frame.Height();
    const Lines lines = LinesOf(maps, width, height);
    std::vector<std::uint8_t> shown, behind;
    const std::size_t count = Unexplained(frame, lines, t, shown, behind);
    if (count * kMostShare > static_cast<std::size_t>(width * height)) return {};
    std::vector<Object> objects;
    std::vector<bool> taken(shown.size());
    for (int at = 0; at < width * height; ++at) {
        if (taken[static_cast<std::size_t>(at)] || shown[static_cast<std::size_t>(at)] == kClear)
            continue;
        const std::vector<int> pixels = Gather(shown, taken, width, height, at);
        if (std::optional<Object> object = Boxed(shown, behind, pixels, lines, width, height))
            objects.push_back(std::move(*object));
    }
    return objects;
}

}  // namespace sprites
