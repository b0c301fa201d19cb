#include "registration/side_hud.h"

#include <bit>

#include "registration/lanes.h"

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
            for (int w = 0; w < after.Words(); ++w) {
                // Where the motion brings pixels from outside the frame
                // before, no column can be told.
                const std::uint64_t inside = lanes::OverlapBits(width, w, motion.dx);
                const std::uint64_t low = after.Low(y)[w], high = after.High(y)[w];
                const std::uint64_t inPlace =
                    ~((low ^ before.Low(y)[w]) | (high ^ before.High(y)[w]));
                const std::uint64_t moved = ~((low ^ before.LowFrom(from, 64 * w + motion.dx)) |
                                              (high ^ before.HighFrom(from, 64 * w + motion.dx)));
                for (std::uint64_t bits = inPlace & ~moved & inside; bits != 0; bits &= bits - 1)
                    ++columns.inPlace[static_cast<std::size_t>(64 * w + std::countr_zero(bits))];
                for (std::uint64_t bits = moved & ~inPlace & inside; bits != 0; bits &= bits - 1)
                    ++columns.moved[static_cast<std::size_t>(64 * w + std::countr_zero(bits))];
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
