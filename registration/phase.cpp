#include "registration/phase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "io/formats.h"
#include "io/hash.h"
#include "registration/in_parallel.h"

namespace registration {
namespace {

constexpr int kSide = io::kBlockSide;
// The machine draws every background from 8 x 8 tiles on a lattice fixed to
// its map: on that lattice the map shows the fewest distinct tiles, since
// each is one of the game's, where a window off it mixes two to four.
constexpr int kTile = io::kTileSide;
static_assert(kSide % kTile == 0, "a block is whole tiles");
// A block's row of 16 shades packed 2 bits a shade, its first the highest:
// a block is its 16 rows, exactly.
using PackedRow = std::uint32_t;
static_assert(kSide * 2 == 32, "a block's row packs into 32 bits");
using PackedBlock = std::array<PackedRow, kSide>;

struct BlockHash {
    std::size_t operator()(const PackedBlock& block) const {
        std::uint64_t key = 0;
        for (const PackedRow row : block) key = io::Mix(key, row);
        return static_cast<std::size_t>(key);
    }
};

// Every block's row of the map from each pixel rightwards, wrapping where
// the map wraps, and whether all its pixels were seen.
class PackedRows {
public:
    explicit PackedRows(const LayerRegion& region)
        : across_(region.wrapsAcross ? region.width : region.width - kSide + 1),
          down_(region.wrapsDown ? region.height + kSide - 1 : region.height),
          rows_(static_cast<std::size_t>(std::max(0, across_) * down_)),
          whole_(rows_.size()) {
        for (int y = 0; y < down_ && across_ > 0; ++y) {
            PackedRow packed = 0;  // the last 16 shades: older ones shift out
            int seen = 0;          // of the last 16
            for (int x = 0; x < across_ + kSide - 1; ++x) {
                const std::uint8_t shade = region.At(x, y);
                packed = packed << 2 | (shade & 3u);
                seen = shade == kUnseen ? 0 : seen + 1;
                if (x < kSide - 1) continue;
                const std::size_t at = Index(x - kSide + 1, y);
                rows_[at] = packed, whole_[at] = seen >= kSide;
            }
        }
    }
    // The block whose top-left is x, y, if every pixel of it was seen.
    bool Block(int x, int y, PackedBlock& block) const {
        for (int j = 0; j < kSide; ++j) {
            const std::size_t at = Index(x, y + j);
            if (!whole_[at]) return false;
            block[static_cast<std::size_t>(j)] = rows_[at];
        }
        return true;
    }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * across_ + x); }
    int across_, down_;
    std::vector<PackedRow> rows_;
    std::vector<std::uint8_t> whole_;
};

std::array<std::uint8_t, kSide * kSide> ShadesOf(const PackedBlock& block) {
    std::array<std::uint8_t, kSide * kSide> shades{};
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            shades[static_cast<std::size_t>(j * kSide + i)] = static_cast<std::uint8_t>(
                block[static_cast<std::size_t>(j)] >> (2 * (kSide - 1 - i)) & 3u);
    return shades;
}

// What one phase's whole blocks say: how many, and which distinct ones.
struct PhaseBlocks {
    long total = 0;
    std::unordered_set<PackedBlock, BlockHash> distinct;
};

// How many of one phase's whole blocks repeat one before: all of them less
// the distinct ones, counted by sorting their hashes and comparing the
// blocks whose hashes are alike.
long RepeatsAt(const LayerRegion& region, const PackedRows& rows, int phaseX, int phaseY) {
    std::vector<PackedBlock> blocks;
    PackedBlock block{};
    for (const int y : BlockStarts(phaseY, region.height, region.wrapsDown))
        for (const int x : BlockStarts(phaseX, region.width, region.wrapsAcross))
            if (rows.Block(x, y, block)) blocks.push_back(block);
    std::vector<std::pair<std::size_t, std::size_t>> keys;  // hash, block
    for (std::size_t i = 0; i < blocks.size(); ++i) keys.push_back({BlockHash{}(blocks[i]), i});
    std::sort(keys.begin(), keys.end());
    long distinct = 0;
    std::vector<std::size_t> alike;  // the distinct blocks of one hash
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i == 0 || keys[i].first != keys[i - 1].first) alike.clear();
        const PackedBlock& one = blocks[keys[i].second];
        if (std::none_of(alike.begin(), alike.end(),
                         [&](std::size_t other) { return blocks[other] == one; })) {
            alike.push_back(keys[i].second);
            ++distinct;
        }
    }
    return static_cast<long>(blocks.size()) - distinct;
}

// How many tiles it takes to draw the map on a lattice phase: its distinct
// whole tiles, and each tile that the map shows only in part (at its edge,
// or beside what no frame showed) and no other tile draws. Every phase draws
// the whole map, so none gains from showing less of it.
std::size_t TilesToDrawAt(const LayerRegion& region, int phaseX, int phaseY) {
    using TileRows = std::array<std::uint16_t, kTile>;  // 2 bits a shade
    struct Part {
        TileRows shades, seen;
    };
    const auto starts = [](int phase, int size, bool wraps) {
        std::vector<int> at;
        for (int x = wraps || phase == 0 ? phase : phase - kTile; x < size; x += kTile)
            at.push_back(x);
        return at;
    };
    struct TileHash {
        std::size_t operator()(const TileRows& rows) const {
            std::uint64_t key = 0;
            for (const std::uint16_t row : rows) key = io::Mix(key, row);
            return static_cast<std::size_t>(key);
        }
    };
    std::unordered_set<TileRows, TileHash> whole;
    std::vector<Part> parts;
    for (const int y : starts(phaseY, region.height, region.wrapsDown))
        for (const int x : starts(phaseX, region.width, region.wrapsAcross)) {
            Part part{};
            int seen = 0;
            // Inside the map, its rows are read as they lie; at an edge, or
            // where it wraps, pixel by pixel.
            const bool inside =
                x >= 0 && y >= 0 && x + kTile <= region.width && y + kTile <= region.height;
            for (int j = 0; j < kTile; ++j)
                for (int i = 0; i < kTile; ++i) {
                    const std::uint8_t shade =
                        inside
                            ? region
                                  .shades[static_cast<std::size_t>((y + j) * region.width + x + i)]
                            : region.At(x + i, y + j);
                    if (shade == kUnseen) continue;
                    part.shades[static_cast<std::size_t>(j)] |=
                        static_cast<std::uint16_t>(shade << 2 * i);
                    part.seen[static_cast<std::size_t>(j)] |=
                        static_cast<std::uint16_t>(3u << 2 * i);
                    ++seen;
                }
            if (seen == kTile * kTile)
                whole.insert(part.shades);
            else if (seen != 0)
                parts.push_back(part);
        }
    // A tile drawn for a part alone is known where the part was seen: it
    // draws another part that agrees with it where both were.
    const auto agree = [](const Part& tile, const Part& part) {
        for (std::size_t j = 0; j < kTile; ++j) {
            const auto both = static_cast<std::uint16_t>(tile.seen[j] & part.seen[j]);
            if ((tile.shades[j] & both) != (part.shades[j] & both)) return false;
        }
        return true;
    };
    std::size_t tiles = whole.size();
    std::vector<Part> more;
    for (const Part& part : parts) {
        const auto drawsIt = [&](const TileRows& tile) {
            return agree({tile, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
                         part);
        };
        if (std::none_of(whole.begin(), whole.end(), drawsIt) &&
            std::none_of(more.begin(), more.end(),
                         [&](const Part& tile) { return agree(tile, part); }))
            ++tiles, more.push_back(part);
    }
    return tiles;
}

PhaseBlocks BlocksAt(const LayerRegion& region, const PackedRows& rows, int phaseX, int phaseY) {
    PhaseBlocks blocks;
    PackedBlock block{};
    for (const int y : BlockStarts(phaseY, region.height, region.wrapsDown))
        for (const int x : BlockStarts(phaseX, region.width, region.wrapsAcross))
            if (rows.Block(x, y, block)) ++blocks.total, blocks.distinct.insert(block);
    return blocks;
}

}  // namespace

std::vector<int> BlockStarts(int phase, int size, bool wraps) {
    std::vector<int> starts;
    for (int at = phase; wraps ? at < size : at + kSide <= size; at += kSide) starts.push_back(at);
    return starts;
}

std::vector<bool> TileLattices(const LayerRegion& region) {
    // Every phase on its own, on every core.
    std::vector<std::size_t> tiles(kTile * kTile);
    InParallel(tiles.size(), [&](std::size_t phase) {
        const int at = static_cast<int>(phase);
        tiles[phase] = TilesToDrawAt(region, at % kTile, at / kTile);
    });
    // A texture smaller than a tile shows whole at several phases: each of
    // them may be the lattice.
    const std::size_t fewest = *std::min_element(tiles.begin(), tiles.end());
    std::vector<bool> lattices;
    for (const std::size_t count : tiles) lattices.push_back(count == fewest);
    return lattices;
}

void ChoosePhase(LayerRegion& region, const KnownBlock& known) {
    const PackedRows rows(region);
    // Only phases on a tile lattice the map may have: a grid that cuts
    // through tiles is never the game's.
    const std::vector<bool> lattices = TileLattices(region);
    // Every phase on its own, on every core.
    std::vector<long> repeats(kSide * kSide, -1);
    InParallel(repeats.size(), [&](std::size_t phase) {
        const int at = static_cast<int>(phase);
        const int x = at % kSide, y = at / kSide;
        if (lattices[static_cast<std::size_t>(y % kTile * kTile + x % kTile)])
            repeats[phase] = RepeatsAt(region, rows, x, y);
    });
    // Known blocks are counted only where they decide: among the phases of
    // the most repeats.
    const long most = *std::max_element(repeats.begin(), repeats.end());
    long bestKnown = -1;
    for (int phase = 0; phase < kSide * kSide; ++phase) {
        if (repeats[static_cast<std::size_t>(phase)] != most) continue;
        long knownBlocks = 0;
        if (known)
            for (const PackedBlock& block :
                 BlocksAt(region, rows, phase % kSide, phase / kSide).distinct)
                knownBlocks += known(ShadesOf(block));
        if (knownBlocks > bestKnown) {
            bestKnown = knownBlocks;
            region.phaseX = phase % kSide, region.phaseY = phase / kSide;
        }
    }
}

}  // namespace registration
