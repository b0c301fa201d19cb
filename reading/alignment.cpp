#include "reading/alignment.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "capture/grey.h"
#include "io/message.h"

namespace reading {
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

// The kCount starts that repeat most, best first; of two alike, the first.
template <std::size_t kCount>
std::array<std::size_t, kCount> Best(std::span<const Repetition> repetition) {
    std::array<std::size_t, kCount> best{};
    std::array<double, kCount> ratios{};
    std::size_t held = 0;
    for (std::size_t which = 0; which < repetition.size(); ++which) {
        const double ratio = repetition[which].Ratio();
        std::size_t at = held;
        while (at > 0 && ratio < ratios[at - 1]) --at;
        if (at == kCount) continue;
        held = std::min(held + 1, kCount);
        for (std::size_t move = held - 1; move > at; --move)
            best[move] = best[move - 1], ratios[move] = ratios[move - 1];
        best[at] = which, ratios[at] = ratio;
    }
    return best;
}

// Whether the best start clearly beats the next, by a tenth and by a few
// pieces: a picture with no repetition, or with little but sky, leaves them
// all alike.
constexpr double kClearly = 0.9;
constexpr std::size_t kFewest = 3;
bool Clear(std::span<const Repetition> repetition, std::span<const std::size_t, 2> order) {
    const Repetition& best = repetition[order[0]];
    const Repetition& next = repetition[order[1]];
    return best.distinct != 0 && best.Ratio() <= kClearly * next.Ratio() &&
           best.distinct + kFewest <= next.distinct;
}

// The tiles of one start modulo 8: their keys on the grid of that start,
// how much they repeat, and how many the run has met before.
struct TileClass {
    int x8 = 0, y8 = 0, across = 0, down = 0;
    std::span<const std::uint64_t> keys;  // row by row
    Repetition repetition;
    std::size_t known = 0;  // of the sampled tiles

    std::size_t At(int i, int j) const { return static_cast<std::size_t>(j * across + i); }
    // The key of the block whose top-left tile is i, j.
    std::uint64_t BlockAt(int i, int j) const {
        return BlockKey(keys[At(i, j)], keys[At(i + 1, j)], keys[At(i, j + 1)],
                        keys[At(i + 1, j + 1)]);
    }
};

// The tile rows whose keys are worked out first: one in two. They point at
// the start that known tiles say (one in four points at wrong starts in levels
// of many repeated blocks) and rank the starts by repetition.
constexpr int kSampleStep = 2;

// Every start modulo 8 has at most this many tiles.
constexpr auto kMostTiles =
    static_cast<std::size_t>(kDisplayWidth / kTileSide * (kDisplayHeight / kTileSide));
// And every start at most this many blocks.
constexpr auto kMostBlocks =
    static_cast<std::size_t>(kDisplayWidth / kBlockSide * (kDisplayHeight / kBlockSide));
static_assert(kMostBlocks <= UINT8_MAX);  // a start's count of block bits

int TilesAcross(int x8) {
    return (kDisplayWidth - x8) / kTileSide;
}
int TilesDown(int y8) {
    return (kDisplayHeight - y8) / kTileSide;
}

// The tiles of one start modulo 8 over the picture's keys.
TileClass ClassAt(int x8, int y8, const PictureTiles& tiles) {
    return {x8, y8, TilesAcross(x8), TilesDown(y8), tiles.Keys(x8, y8), {}, 0};
}

// Each start's tiles, and how many the tile set knows of those of the sampled
// tile rows. The keys of the other rows wait until a start is looked at closer
// (PictureTiles::Complete).
std::vector<TileClass> TileClasses(const PictureTiles& tiles, const KnownTiles& knownTiles) {
    std::vector<TileClass> classes;
    for (int y8 = 0; y8 < kTileSide; ++y8)
        for (int x8 = 0; x8 < kTileSide; ++x8) {
            TileClass c = ClassAt(x8, y8, tiles);
            if (!knownTiles.Empty())
                for (const std::uint32_t bit : tiles.TileBits(x8, y8))
                    c.known += knownTiles.HasTileBit(bit);
            classes.push_back(c);
        }
    return classes;
}

// How much each start's tiles repeat, from those of the sampled tile rows:
// distinct tiles counted by the bits that also look them up in the tile set.
// With a few hundred tiles a start, a rare collision changes a count by
// one, never much. It only ranks the starts that blocks then weigh.
void CountRepetition(const PictureTiles& tiles, std::vector<TileClass>& classes) {
    std::vector<std::uint64_t> seen(KnownTiles::kTileWords, 0);
    for (TileClass& c : classes) {
        const auto bits = tiles.TileBits(c.x8, c.y8);
        c.repetition.pieces = static_cast<std::size_t>((c.down + kSampleStep - 1) / kSampleStep) *
                              static_cast<std::size_t>(c.across);
        // Counted in a local: through the member, each tile would wait for the last.
        std::size_t distinct = 0;
        for (const std::uint32_t bit : bits) {
            const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
            distinct += (seen[bit / 64] & mask) == 0;
            seen[bit / 64] |= mask;
        }
        c.repetition.distinct = distinct;
        for (const std::uint32_t bit : bits) seen[bit / 64] = 0;
    }
}

// A start of the block grid: x8 + dx, y8 + dy with dx, dy 0 or 8.
struct Start {
    const TileClass* tiles;
    int dx, dy;
    int X() const { return tiles->x8 + dx; }
    int Y() const { return tiles->y8 + dy; }
};

// Visits every block of a start, of one colour or not: its top-left and key.
template <typename Visit>
void ForEachBlock(const Start& start, const Visit& visit) {
    // A copy: a visit that stores ints could otherwise change the bounds, for
    // all the compiler knows, and each block would read them again.
    const TileClass c = *start.tiles;
    for (int j = start.dy / kTileSide; j + 1 < c.down; j += 2)
        for (int i = start.dx / kTileSide; i + 1 < c.across; i += 2)
            visit(c.x8 + i * kTileSide, c.y8 + j * kTileSide, c.BlockAt(i, j));
}

// Counts the distinct keys of the blocks of one start: an open-addressed
// table, a few times as large as a start has blocks, found by the keys' top bits.
class DistinctKeys {
public:
    void Add(std::uint64_t key) {
        std::size_t slot = key >> (64 - kSlotBits);
        while (Taken(slot)) {
            if (slots_[slot] == key) return;
            slot = (slot + 1) % kSlots;
        }
        slots_[slot] = key;
        taken_[slot / 64] |= std::uint64_t{1} << (slot % 64);
        ++count_;
    }
    std::size_t Count() const { return count_; }

private:
    static constexpr int kSlotBits = 9;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    static_assert(kSlots >= 4 * kMostBlocks);
    bool Taken(std::size_t slot) const { return taken_[slot / 64] >> (slot % 64) & 1; }
    std::array<std::uint64_t, kSlots> slots_;  // read only where taken
    std::array<std::uint64_t, kSlots / 64> taken_{};
    std::size_t count_ = 0;
};

// How much the blocks of a start repeat, from their tiles' keys.
Repetition BlockRepetition(const Start& start) {
    DistinctKeys distinct;
    Repetition repetition;
    ForEachBlock(start, [&](int, int, std::uint64_t key) {
        ++repetition.pieces;
        if (!OneColourBlock(key)) distinct.Add(key);
    });
    repetition.distinct = distinct.Count();
    return repetition;
}

// What a picture shows of the tile set.
struct Sight {
    const TileRows& rows;
    const KnownBlock& known;
    const KnownTiles& knownTiles;
};

// The four starts of a start modulo 8: at 0 or 8 each way.
std::array<Start, 4> StartsOf(const TileClass& c) {
    return {Start{&c, 0, 0}, Start{&c, 0, kTileSide}, Start{&c, kTileSide, 0},
            Start{&c, kTileSide, kTileSide}};
}

// Visits the blocks of a start that the tile set may hold and that are not
// one colour, by their top-left; a known block always passes.
template <typename Visit>
void ForEachLikelyKnown(const Sight& sight, const Start& start, const Visit& visit) {
    ForEachBlock(start, [&](int left, int top, std::uint64_t key) {
        if (!OneColourBlock(key) && sight.knownTiles.MayHold(key)) visit(left, top);
    });
}

// How many of the blocks of a start the tile set holds.
std::size_t KnownBlocks(const Sight& sight, const Start& start) {
    std::size_t count = 0;
    ForEachLikelyKnown(sight, start, [&](int left, int top) {
        Block block;
        sight.rows.EncodeBlock(left, top, block);
        count += sight.known(std::span<const std::byte, kBlockBytes>(block));
    });
    return count;
}

// How many of the blocks of a start the tile set may hold, from their keys alone.
std::size_t LikelyKnownBlocks(const Sight& sight, const PictureTiles& tiles, const Start& start) {
    std::size_t count = 0;
    for (const std::uint32_t bit : tiles.BlockBits(start.X(), start.Y()))
        count += sight.knownTiles.HasBlockBit(bit);
    return count;
}

// Of these starts, the one with the most known blocks, by a clear majority
// over the next.
std::optional<Start> ByKnownBlocks(const Sight& sight, std::span<const Start> starts) {
    std::vector<std::pair<std::size_t, std::size_t>> counts;  // known, which
    for (std::size_t which = 0; which < starts.size(); ++which)
        counts.emplace_back(KnownBlocks(sight, starts[which]), which);
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (counts.size() >= 2 && counts[0].first >= 2 && counts[0].first >= 2 * counts[1].first)
        return starts[counts[0].second];
    return std::nullopt;
}

// Of the sampled tiles: about 4 of all.
constexpr std::size_t kFewestKnownTiles = 2;
// Starts whose known blocks the last look counts.
constexpr std::size_t kLastLookStarts = 4;

}  // namespace

PictureTiles::PictureTiles(capture::PackedGreys display)
    : greys_(std::move(display)),
      rows_(std::make_unique_for_overwrite<capture::PackedRow[]>(TileRows::kCount)),
      keys_(std::make_unique_for_overwrite<std::uint64_t[]>(kMostTiles * kStartsModulo8)),
      tileBits_(std::make_unique_for_overwrite<std::uint32_t[]>(kMostTiles * kStartsModulo8 /
                                                                kSampleStep)) {
    TileRows::Fill(greys_, rows_.get());
    for (int y8 = 0; y8 < kTileSide; ++y8)
        for (int x8 = 0; x8 < kTileSide; ++x8) FillKeys(x8, y8, 0);
}

std::span<const std::uint64_t> PictureTiles::Keys(int x8, int y8) const {
    return {keys_.get() + Modulo8Index(x8, y8) * kMostTiles,
            static_cast<std::size_t>(TilesAcross(x8) * TilesDown(y8))};
}

void PictureTiles::FillKeys(int x8, int y8, int firstRow) {
    const TileRows tileRows = Rows();
    const int across = TilesAcross(x8);
    const std::size_t which = Modulo8Index(x8, y8);
    std::uint64_t* const classKeys = keys_.get() + which * kMostTiles;
    std::uint32_t* bits = tileBits_.get() + TileBitsFrom(which);
    for (int j = firstRow; j < TilesDown(y8); j += kSampleStep)
        for (int i = 0; i < across; ++i) {
            bool one = false;
            const std::uint64_t key = tileRows.Tile(x8 + i * kTileSide, y8 + j * kTileSide, one);
            classKeys[static_cast<std::size_t>(j * across + i)] = key;
            if (firstRow == 0) {
                *bits = KnownTiles::TileBit(key);
                bits += !one;
            }
        }
    if (firstRow == 0) tileBitsEnd_[which] = static_cast<std::uint32_t>(bits - tileBits_.get());
}

void PictureTiles::Complete(int x8, int y8) {
    const std::size_t which = Modulo8Index(x8, y8);
    if (!complete_[which])
        for (int first = 1; first < kSampleStep; ++first) FillKeys(x8, y8, first);
    complete_[which] = true;
}

std::span<const std::uint32_t> PictureTiles::TileBits(int x8, int y8) const {
    const std::size_t which = Modulo8Index(x8, y8);
    const std::uint32_t first = TileBitsFrom(which);
    return {tileBits_.get() + first, tileBitsEnd_[which] - first};
}

void PictureTiles::WorkOutBlockBits(int x8, int y8) {
    const std::size_t which = Modulo8Index(x8, y8);
    if (blocksWorkedOut_[which]) return;
    blocksWorkedOut_[which] = true;
    if (!blockBits_)
        blockBits_ = std::make_unique_for_overwrite<std::uint32_t[]>(kMostBlocks * kStarts);
    Complete(x8, y8);
    const TileClass c = ClassAt(x8, y8, *this);
    for (const Start start : StartsOf(c)) {
        const std::size_t at = StartIndex(start.X(), start.Y());
        std::uint32_t* const first = blockBits_.get() + at * kMostBlocks;
        std::uint32_t* bits = first;
        // Without a branch a block: every block's bit is written, and kept
        // unless the block is one colour.
        ForEachBlock(start, [&](int, int, std::uint64_t key) {
            *bits = KnownTiles::BlockBit(key);
            bits += !OneColourBlock(key);
        });
        blockBitsCount_[at] = static_cast<std::uint8_t>(bits - first);
    }
}

std::span<const std::uint32_t> PictureTiles::BlockBits(int x, int y) const {
    const std::size_t at = StartIndex(x, y);
    return {blockBits_.get() + at * kMostBlocks, blockBitsCount_[at]};
}

Alignment FindAlignment(PictureTiles& tiles, const KnownBlock& known, const KnownTiles& knownTiles,
                        Alignment fallback, bool lastLook) {
    fallback.evidence = Alignment::Evidence::Undecided;
    const TileRows rows = tiles.Rows();
    auto classes = TileClasses(tiles, knownTiles);

    // Known blocks, where the known tiles point: the start modulo 8 with the
    // most of them, at 0 or 8 each way.
    TileClass& mostKnown =
        *std::max_element(classes.begin(), classes.end(),
                          [](const TileClass& a, const TileClass& b) { return a.known < b.known; });
    const Sight sight{rows, known, knownTiles};
    if (mostKnown.known >= kFewestKnownTiles) {
        tiles.Complete(mostKnown.x8, mostKnown.y8);
        if (const auto best = ByKnownBlocks(sight, StartsOf(mostKnown)))
            return {best->X(), best->Y(), Alignment::Evidence::KnownBlocks};
    }
    // A last look, for pictures nothing decided before: of all starts, the few
    // whose blocks' keys say they may hold the most known blocks. A known
    // block's four tiles are known, so starts modulo 8 without known tiles are
    // passed over. Repetition has not decided before, and would not now.
    if (lastLook) {
        std::vector<std::pair<std::size_t, Start>> likely;
        for (TileClass& c : classes)
            if (c.known >= kFewestKnownTiles) {
                tiles.WorkOutBlockBits(c.x8, c.y8);
                for (const Start& start : StartsOf(c))
                    likely.emplace_back(LikelyKnownBlocks(sight, tiles, start), start);
            }
        const std::size_t few = std::min(likely.size(), kLastLookStarts);
        std::partial_sort(likely.begin(), likely.begin() + static_cast<std::ptrdiff_t>(few),
                          likely.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<Start> starts;
        for (std::size_t rank = 0; rank < few; ++rank) starts.push_back(likely[rank].second);
        if (const auto best = ByKnownBlocks(sight, starts))
            return {best->X(), best->Y(), Alignment::Evidence::KnownBlocks};
        return fallback;
    }

    if (!tiles.Weighed()) tiles.WeighRepetition();
    return tiles.ByRepetition().value_or(fallback);
}

void PrepareLastLook(PictureTiles& tiles, const KnownTiles& knownTiles) {
    for (const TileClass& c : TileClasses(tiles, knownTiles))
        if (c.known >= kFewestKnownTiles) tiles.WorkOutBlockBits(c.x8, c.y8);
}

void PictureTiles::WeighRepetition() {
    // Of the four starts modulo 8 whose tiles repeat most, each at 0 or 8 each
    // way, the one whose blocks repeat most, clearly.
    std::vector<TileClass> classes;
    for (int y8 = 0; y8 < kTileSide; ++y8)
        for (int x8 = 0; x8 < kTileSide; ++x8) classes.push_back(ClassAt(x8, y8, *this));
    CountRepetition(*this, classes);
    std::vector<Repetition> byTiles;
    for (const TileClass& c : classes) byTiles.push_back(c.repetition);
    std::vector<Start> candidates;
    std::vector<Repetition> blocks;
    for (const std::size_t which : Best<4>(byTiles)) {
        const TileClass& c = classes[which];
        Complete(c.x8, c.y8);
        for (const Start& start : StartsOf(c)) {
            candidates.push_back(start);
            blocks.push_back(BlockRepetition(start));
        }
    }
    const auto order = Best<2>(blocks);
    weighed_ = true;
    if (!Clear(blocks, order)) return;
    const Start& best = candidates[order[0]];
    byRepetition_ = Alignment{best.X(), best.Y(), Alignment::Evidence::Repetition};
}

void KnownTiles::Add(std::span<const std::byte> blocks) {
    for (std::size_t at = 0; at + kBlockBytes <= blocks.size(); at += kBlockBytes) {
        const auto keys = TileKeysOf(blocks.subspan(at).first<kBlockBytes>());
        for (const std::uint64_t key : keys) Set(tiles_, kTileBits, key);
        Set(blocks_, kBlockBits, BlockKey(keys[0], keys[1], keys[2], keys[3]));
        empty_ = false;
    }
}

std::string DescribeAlignment(const Alignment& alignment) {
    switch (alignment.evidence) {
        case Alignment::Evidence::KnownBlocks:
            return io::Message("aligned %d,%d by known blocks", alignment.x, alignment.y);
        case Alignment::Evidence::Repetition:
            return io::Message("aligned %d,%d by repetition", alignment.x, alignment.y);
        case Alignment::Evidence::Map:
            return io::Message("aligned %d,%d on the map", alignment.x, alignment.y);
        case Alignment::Evidence::Undecided:
            break;
    }
    return io::Message("alignment undecided: ripped at %d,%d", alignment.x, alignment.y);
}

}  // namespace reading
