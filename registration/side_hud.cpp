#include "registration/side_hud.h"

namespace registration {
namespace {

// A column is the HUD's where its pixels equal those in place, and not those
// the playfield's motion brings, at least this many times as often as the
// other way round: the playfield's own columns match at the motion.
constexpr long kStillOver = 4;
// The window draws whole tiles: a HUD shows at least one column of them.
constexpr int kLeastHud = 8;

// For each column, its pixels (in the band's textured lines of the pairs in
// which the band moved) that match the frame before only in place, and only
// at the motion.
struct ColumnMatches {
    std::vector<long> inPlace, moved;
};

ColumnMatches MatchColumns(std::span<const PairLook> pairs, const std::vector<Motion>& motions,
                           std::size_t bands, std::size_t main, const Band& band) {
    const int width = pairs.front().after->Width(), height = pairs.front().after->Height();
    ColumnMatches columns{std::vector<long>(static_cast<std::size_t>(width)),
                          std::vector<long>(static_cast<std::size_t>(width))};
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const Motion motion = motions[p * bands + main];
        if (motion == Motion{}) continue;
        const PlaneFrame &before = *pairs[p].before, &after = *pairs[p].after;
        for (int y = band.top; y < band.bottom; ++y) {
            const int from = y + motion.dy;
            if (!after.Textured(y) || from < 0 || from >= height) continue;
            for (int x = 0; x < width; ++x) {
                // Where the motion brings pixels from outside the frame
                // before, no column can be told.
                const int at = x + motion.dx;
                if (at < 0 || at >= width) continue;
                const std::uint8_t shade = after.Shade(x, y);
                const bool inPlace = shade == before.Shade(x, y);
                const bool moved = shade == before.Shade(at, from);
                columns.inPlace[static_cast<std::size_t>(x)] += inPlace && !moved;
                columns.moved[static_cast<std::size_t>(x)] += moved && !inPlace;
            }
        }
    }
    return columns;
}

}  // namespace

int SideHud(std::span<const PairLook> pairs, const std::vector<Motion>& motions,
            const std::vector<Band>& bands, std::size_t main) {
    if (pairs.empty() || bands[main].still) return Band::kToTheEdge;
    const ColumnMatches columns = MatchColumns(pairs, motions, bands.size(), main, bands[main]);
    const int width = static_cast<int>(columns.inPlace.size());
    int left = width;
    // From the right edge inward, up to the first column that moved with the
    // playfield: the HUD is the columns that stood still, and those of one
    // shade within it (they show nothing either way).
    for (int x = width - 1; x >= 0; --x) {
        const long inPlace = columns.inPlace[static_cast<std::size_t>(x)];
        const long moved = columns.moved[static_cast<std::size_t>(x)];
        if (inPlace < kStillOver * moved) break;
        if (inPlace > 0) left = x;
    }
    return width - left >= kLeastHud && left > 0 ? left : Band::kToTheEdge;
}

}  // namespace registration
