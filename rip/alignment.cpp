#include "rip/alignment.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

// A tile row or column of 8 pixels, 2 bits a pixel; these are one colour.
constexpr bool OneColour(std::uint16_t segment) {
    return segment == 0x0000 || segment == 0x5555 || segment == 0xAAAA || segment == 0xFFFF;
}

// How much a start repeats itself: distinct pieces for each piece that is not
// one colour. Lower is better; pieces of none say nothing.
struct Repetition {
    std::size_t distinct = 0, pieces = 0;
    double Ratio() const { return pieces == 0 ? 1.0 : static_cast<double>(distinct) / pieces; }
};

// Distinct 8-pixel segments along lines (rows or columns) for each start
// modulo 8. `at(line, i)` is the colour index of pixel i of a line.
template <class At>
std::array<Repetition, kTileSide> SegmentRepetition(int lines, int length, const At& at) {
    std::array<Repetition, kTileSide> repetition{};
    std::vector<std::uint64_t> seen(kTileSide * (1 << 16) / 64, 0);
    for (int line = 0; line < lines; ++line) {
        std::uint16_t segment = 0;
        for (int i = 0; i < length; ++i) {
            segment = static_cast<std::uint16_t>(segment << 2 | at(line, i));
            const int start = i - (kTileSide - 1);
            if (start < 0 || OneColour(segment)) continue;
            Repetition& r = repetition[static_cast<std::size_t>(start % kTileSide)];
            ++r.pieces;
            const std::size_t bit = static_cast<std::size_t>(start % kTileSide) << 16 | segment;
            const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
            if (!(seen[bit / 64] & mask)) seen[bit / 64] |= mask, ++r.distinct;
        }
    }
    return repetition;
}

// The starts in order of repetition, best first, and whether the best clearly
// beats the next: a picture with no repetition leaves them all alike.
constexpr double kClearly = 0.9;

std::vector<int> Ranked(std::span<const Repetition> repetition) {
    std::vector<int> order(repetition.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return repetition[static_cast<std::size_t>(a)].Ratio() <
               repetition[static_cast<std::size_t>(b)].Ratio();
    });
    return order;
}

bool Clear(std::span<const Repetition> repetition, const std::vector<int>& order) {
    const Repetition& best = repetition[static_cast<std::size_t>(order[0])];
    const Repetition& next = repetition[static_cast<std::size_t>(order[1])];
    return best.pieces != 0 && best.Ratio() <= kClearly * next.Ratio();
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

Repetition BlockRepetition(std::vector<Block> blocks) {
    const std::size_t pieces = blocks.size();
    std::sort(blocks.begin(), blocks.end());
    return {static_cast<std::size_t>(std::unique(blocks.begin(), blocks.end()) - blocks.begin()),
            pieces};
}

}  // namespace

Alignment FindAlignment(const capture::Picture& display, const KnownBlock& known,
                        Alignment fallback) {
    fallback.evidence = Alignment::Evidence::Undecided;
    std::vector<std::uint8_t> index(static_cast<std::size_t>(kDisplayWidth) * kDisplayHeight);
    for (int y = 0; y < kDisplayHeight; ++y)
        for (int x = 0; x < kDisplayWidth; ++x)
            index[static_cast<std::size_t>(y * kDisplayWidth + x)] =
                static_cast<std::uint8_t>(capture::ColourIndex(display.At(x, y)));
    const auto rows = SegmentRepetition(kDisplayHeight, kDisplayWidth, [&](int y, int x) {
        return index[static_cast<std::size_t>(y * kDisplayWidth + x)];
    });
    const auto columns = SegmentRepetition(kDisplayWidth, kDisplayHeight, [&](int x, int y) {
        return index[static_cast<std::size_t>(y * kDisplayWidth + x)];
    });
    const auto across = Ranked(rows), down = Ranked(columns);

    // The starts worth a look: the two best modulo 8 each way, each at 0 or 8.
    struct Start {
        int x, y;
        std::vector<Block> blocks;
        std::size_t known = 0;
    };
    std::vector<Start> starts;
    for (const int x8 : {across[0], across[1]})
        for (const int y8 : {down[0], down[1]})
            for (const int dx : {0, kTileSide})
                for (const int dy : {0, kTileSide}) {
                    Start start{x8 + dx, y8 + dy, BlocksAt(display, x8 + dx, y8 + dy)};
                    for (const Block& block : start.blocks)
                        start.known += known(std::span<const std::byte, kBlockBytes>(block));
                    starts.push_back(std::move(start));
                }

    // Known blocks: the start with the most of them, by a clear majority.
    std::stable_sort(starts.begin(), starts.end(),
                     [](const Start& a, const Start& b) { return a.known > b.known; });
    if (starts[0].known >= 2 && starts[0].known >= 2 * starts[1].known)
        return {starts[0].x, starts[0].y, Alignment::Evidence::KnownBlocks};

    // Repetition: the best start modulo 8 each way, then the best of its four.
    if (!Clear(rows, across) || !Clear(columns, down)) return fallback;
    std::array<Repetition, 4> blocks;
    std::array<const Start*, 4> candidates{};
    for (const Start& start : starts)
        if (start.x % kTileSide == across[0] && start.y % kTileSide == down[0]) {
            const std::size_t which =
                static_cast<std::size_t>((start.x >= kTileSide) * 2 + (start.y >= kTileSide));
            candidates[which] = &start;
            blocks[which] = BlockRepetition(start.blocks);
        }
    const auto order = Ranked(blocks);
    if (!Clear(blocks, order)) return fallback;
    const Start& best = *candidates[static_cast<std::size_t>(order[0])];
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
