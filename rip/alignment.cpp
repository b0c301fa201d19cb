#include "rip/alignment.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "capture/encoder.h"
#include "capture/grey.h"
#include "io/message.h"

namespace rip {
namespace {

using capture::kBlockBytes;
using capture::kBlockSide;
using capture::kDisplayHeight;
using capture::kDisplayWidth;
using capture::kTileSide;
using Block = std::array<std::byte, kBlockBytes>;

// How much a start repeats itself: distinct pieces (tiles or blocks) that are
// not one colour, for all the pieces at that start. Lower is better.
struct Repetition {
    std::size_t distinct = 0, pieces = 0;
    double Ratio() const { return pieces == 0 ? 1.0 : static_cast<double>(distinct) / pieces; }
};

std::vector<int> Ranked(std::span<const Repetition> repetition) {
    std::vector<int> order(repetition.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return repetition[static_cast<std::size_t>(a)].Ratio() <
               repetition[static_cast<std::size_t>(b)].Ratio();
    });
    return order;
}

// Whether the best start clearly beats the next, by a tenth and by a few
// pieces: a picture with no repetition, or with little but sky, leaves them
// all alike.
constexpr double kClearly = 0.9;
constexpr std::size_t kFewest = 3;
bool Clear(std::span<const Repetition> repetition, const std::vector<int>& order) {
    const Repetition& best = repetition[static_cast<std::size_t>(order[0])];
    const Repetition& next = repetition[static_cast<std::size_t>(order[1])];
    return best.distinct != 0 && best.Ratio() <= kClearly * next.Ratio() &&
           best.distinct + kFewest <= next.distinct;
}

// Each pixel's 8-pixel row from it rightwards, 2 bits a pixel, stored a column
// at a time so that a tile's eight rows lie side by side.
class TileRows {
public:
    explicit TileRows(const capture::Picture& display)
        : rows_(static_cast<std::size_t>(kColumns) * kDisplayHeight) {
        for (int y = 0; y < kDisplayHeight; ++y) {
            const auto pixels = display.ScanLine(y);
            std::uint16_t row = 0;
            for (int x = 0; x < kDisplayWidth; ++x) {
                row = static_cast<std::uint16_t>(row << 2 | capture::ColourIndex(pixels[x]));
                if (x >= kTileSide - 1) rows_[At(x - (kTileSide - 1), y)] = row;
            }
        }
    }
    // A key of the 8 x 8 tile whose top-left is x, y, and whether it is one colour.
    std::uint64_t Tile(int x, int y, bool& oneColour) const {
        std::uint64_t a, b;
        std::memcpy(&a, &rows_[At(x, y)], sizeof a);
        std::memcpy(&b, &rows_[At(x, y + 4)], sizeof b);
        oneColour = a == b && (a == 0 || a == ~std::uint64_t{0} || a == 0x5555555555555555 ||
                               a == 0xAAAAAAAAAAAAAAAA);
        return (a * 0x9E3779B97F4A7C15) ^ std::rotl(b * 0xC2B2AE3D27D4EB4F, 31);
    }

private:
    static constexpr int kColumns = kDisplayWidth - kTileSide + 1;
    static std::size_t At(int x, int y) {
        return static_cast<std::size_t>(x) * kDisplayHeight + static_cast<std::size_t>(y);
    }
    std::vector<std::uint16_t> rows_;
};

// Distinct tiles for each start modulo 8 (64 of them, x + 8 y), counted
// through a bitmap of the keys' top bits: with a few hundred tiles a start, a
// rare collision changes a count by one, never the ranking.
std::array<Repetition, kTileSide * kTileSide> TileRepetition(const TileRows& rows) {
    std::array<Repetition, kTileSide * kTileSide> repetition{};
    std::vector<std::uint64_t> seen(std::size_t{1} << 10, 0);  // 65,536 bits
    std::vector<std::uint16_t> set;
    for (int y8 = 0; y8 < kTileSide; ++y8)
        for (int x8 = 0; x8 < kTileSide; ++x8) {
            Repetition& r = repetition[static_cast<std::size_t>(y8 * kTileSide + x8)];
            set.clear();
            for (int y = y8; y + kTileSide <= kDisplayHeight; y += kTileSide)
                for (int x = x8; x + kTileSide <= kDisplayWidth; x += kTileSide) {
                    bool oneColour = false;
                    const auto bit = static_cast<std::uint16_t>(rows.Tile(x, y, oneColour) >> 48);
                    ++r.pieces;
                    if (oneColour) continue;
                    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
                    if (seen[bit / 64] & mask) continue;
                    seen[bit / 64] |= mask;
                    set.push_back(bit);
                    ++r.distinct;
                }
            for (const std::uint16_t bit : set) seen[bit / 64] = 0;
        }
    return repetition;
}

bool OneColour(const Block& block) {
    for (std::size_t at = 2; at < kBlockBytes; ++at)
        if (block[at] != block[at % 2]) return false;
    return (block[0] == std::byte{0} || block[0] == std::byte{0xFF}) &&
           (block[1] == std::byte{0} || block[1] == std::byte{0xFF});
}

// The blocks of the grid that starts at x, y that are not one colour.
std::vector<Block> BlocksAt(const capture::Picture& display, int x, int y) {
    std::vector<Block> blocks;
    for (int top = y; top + kBlockSide <= kDisplayHeight; top += kBlockSide)
        for (int left = x; left + kBlockSide <= kDisplayWidth; left += kBlockSide) {
            Block block;
            capture::EncodeBlock(display, left, top, block);
            if (!OneColour(block)) blocks.push_back(block);
        }
    return blocks;
}

Repetition BlockRepetition(std::vector<Block> blocks, std::size_t pieces) {
    std::sort(blocks.begin(), blocks.end());
    return {static_cast<std::size_t>(std::unique(blocks.begin(), blocks.end()) - blocks.begin()),
            pieces};
}

}  // namespace

namespace {

struct Start {
    int x, y;
    std::vector<Block> blocks;  // those not one colour
    std::size_t pieces = 0, known = 0;
};

Start Look(const capture::Picture& display, int x, int y, const KnownBlock& known) {
    Start start{x, y, BlocksAt(display, x, y)};
    start.pieces = static_cast<std::size_t>(capture::AlignedAt(x, y).BlockCount());
    for (const Block& block : start.blocks)
        start.known += known(std::span<const std::byte, kBlockBytes>(block));
    return start;
}

// The known blocks of one block in three at start x, y: a cheap first look at
// all 256 starts.
std::size_t KnownSample(const capture::Picture& display, int x, int y, const KnownBlock& known) {
    std::size_t count = 0, number = 0;
    for (int top = y; top + kBlockSide <= kDisplayHeight; top += kBlockSide)
        for (int left = x; left + kBlockSide <= kDisplayWidth; left += kBlockSide) {
            if (number++ % 3 != 0) continue;
            Block block;
            capture::EncodeBlock(display, left, top, block);
            count += !OneColour(block) && known(std::span<const std::byte, kBlockBytes>(block));
        }
    return count;
}

// The start with the most known blocks, by a clear majority over the next.
std::optional<Start> ByKnownBlocks(std::vector<Start> starts) {
    std::stable_sort(starts.begin(), starts.end(),
                     [](const Start& a, const Start& b) { return a.known > b.known; });
    if (starts.size() >= 2 && starts[0].known >= 2 && starts[0].known >= 2 * starts[1].known)
        return starts[0];
    return std::nullopt;
}

}  // namespace

Alignment FindAlignment(const capture::Picture& display, const KnownBlock& known,
                        Alignment fallback, bool everyStart) {
    fallback.evidence = Alignment::Evidence::Undecided;
    const auto tiles = TileRepetition(TileRows(display));
    const auto ranked = Ranked(tiles);

    // The starts worth a look: the four best modulo 8, each at 0 or 8 each way.
    std::vector<Start> starts;
    for (std::size_t rank = 0; rank < 4; ++rank)
        for (const int dx : {0, kTileSide})
            for (const int dy : {0, kTileSide})
                starts.push_back(Look(display, ranked[rank] % kTileSide + dx,
                                      ranked[rank] / kTileSide + dy, known));
    // Known blocks: among those, or (text, say, which repeats little) among
    // the two starts of all that a sample says hold the most.
    if (const auto best = ByKnownBlocks(starts))
        return {best->x, best->y, Alignment::Evidence::KnownBlocks};
    if (everyStart) {
        std::array<std::pair<std::size_t, int>, kBlockSide * kBlockSide> sampled;
        for (int y = 0; y < kBlockSide; ++y)
            for (int x = 0; x < kBlockSide; ++x)
                sampled[static_cast<std::size_t>(y * kBlockSide + x)] = {
                    KnownSample(display, x, y, known), y * kBlockSide + x};
        std::partial_sort(sampled.begin(), sampled.begin() + 2, sampled.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<Start> likely;
        for (std::size_t i = 0; i < 2; ++i)
            likely.push_back(Look(display, sampled[i].second % kBlockSide,
                                  sampled[i].second / kBlockSide, known));
        if (const auto best = ByKnownBlocks(likely))
            return {best->x, best->y, Alignment::Evidence::KnownBlocks};
    }

    // Repetition: of the starts that repeat most by tiles, the one whose
    // blocks repeat most, clearly.
    std::vector<Repetition> blocks;
    for (const Start& start : starts) blocks.push_back(BlockRepetition(start.blocks, start.pieces));
    const auto order = Ranked(blocks);
    if (!Clear(blocks, order)) return fallback;
    const Start& best = starts[static_cast<std::size_t>(order[0])];
    return {best.x, best.y, Alignment::Evidence::Repetition};
}

std::string Describe(const Alignment& alignment) {
    switch (alignment.evidence) {
        case Alignment::Evidence::KnownBlocks:
            return io::Message("aligned %d,%d by known blocks", alignment.x, alignment.y);
        case Alignment::Evidence::Repetition:
            return io::Message("aligned %d,%d by repetition", alignment.x, alignment.y);
        case Alignment::Evidence::Undecided:
            break;
    }
    return io::Message("alignment undecided: ripped at %d,%d", alignment.x, alignment.y);
}

}  // namespace rip
