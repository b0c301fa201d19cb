#pragma once

// Finding the game's own 16 x 16 block grid in a 160 x 144 display in the
// exact greys (--align auto).
//
// Terms:
// - A start is where the grid's first whole block begins: x and y from 0 to
//   15, 256 in all. A start modulo 8 (x8, y8 from 0 to 7) is where the 8 x 8
//   tile grid begins; each has four starts, at 0 or 8 each way.
// - A tile key or block key stands for the pixels of a tile or block
//   (reading/tile_keys.h); a tile bit or block bit is the top bits of a key, which
//   KnownTiles keeps for the tile set's tiles and blocks.
// - PictureTiles is what a picture alone tells: its packed rows, its tile keys
//   at every start modulo 8, their bits, and what repetition says. It can be
//   worked out on any thread, away from the run's order.
//
// The evidence, strongest first; the majority decides, so that sprites and a
// status bar sway nothing, and tiles and blocks of one colour count for nothing:
// 1. Known blocks: whole blocks that the tile set already holds, at the four
//    starts of the start modulo 8 whose tiles the tile set knows most.
// 2. Repetition: backgrounds are built of few tiles and blocks, and a wrong
//    grid cuts them into more pieces. Distinct tiles rank the starts modulo 8;
//    distinct blocks decide among the four starts of the best four.
// 3. The last look, for pictures that nothing decided while the run went on:
//    known blocks again, now at the few of all 256 starts whose block bits say
//    they hold the most, against the tile set of the whole run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/mode.h"
#include "capture/packed_greys.h"
#include "capture/picture.h"
#include "reading/tile_keys.h"

namespace reading {

// Where a display's block grid starts, and what said so.
struct Alignment {
    int x = 0, y = 0;
    // Map: where the picture stands on the map of its session of play.
    enum class Evidence { KnownBlocks, Repetition, Map, Undecided } evidence = Evidence::Undecided;
    bool operator==(const Alignment&) const = default;
};

// The tile set's tiles and blocks as bits of their keys: which starts of a
// new picture might show known blocks, cheaply. A bit may be set by another
// tile or block (the keys' top bits only); a known one's is always set.
class KnownTiles {
    // The tiles' bits are looked up for every tile of a picture, so they fit
    // a processor's first cache; they only point at a start, and the blocks'
    // bits, more of them and fewer lookups, say which blocks to look up.
    static constexpr int kTileBits = 17, kBlockBits = 20;

public:
    KnownTiles() : tiles_(Words(kTileBits), 0), blocks_(Words(kBlockBits), 0) {}
    // Notes every tile, and every block, of whole 64-byte blocks.
    void Add(std::span<const std::byte> blocks);
    bool Empty() const { return empty_; }
    // Words of the tiles' bits.
    static constexpr std::size_t kTileWords = (std::size_t{1} << kTileBits) / 64;

    static std::uint32_t TileBit(std::uint64_t tileKey) {
        return static_cast<std::uint32_t>(Bit(tileKey, kTileBits));
    }
    bool HasTileBit(std::uint32_t bit) const { return Has(tiles_, bit); }
    static std::uint32_t BlockBit(std::uint64_t blockKey) {
        return static_cast<std::uint32_t>(Bit(blockKey, kBlockBits));
    }
    bool HasBlockBit(std::uint32_t bit) const { return Has(blocks_, bit); }
    // Whether a block of these four tiles may be known.
    bool MayHold(std::uint64_t blockKey) const { return HasBlockBit(BlockBit(blockKey)); }

private:
    static constexpr std::size_t Words(int bits) { return (std::size_t{1} << bits) / 64; }
    static std::size_t Bit(std::uint64_t key, int bits) { return key >> (64 - bits); }
    static bool Has(const std::vector<std::uint64_t>& words, std::uint32_t bit) {
        return words[bit / 64] >> (bit % 64) & 1;
    }
    static void Set(std::vector<std::uint64_t>& words, int bits, std::uint64_t key) {
        words[Bit(key, bits) / 64] |= std::uint64_t{1} << (Bit(key, bits) % 64);
    }
    std::vector<std::uint64_t> tiles_, blocks_;
    bool empty_ = true;
};

// What finding the grid needs of one picture alone. The tile keys of every
// other tile row are worked out at once (the sampled rows); those of the
// other rows, and the block bits, when a start is looked at closer.
class PictureTiles {
public:
    explicit PictureTiles(const capture::Picture& display)
        : PictureTiles(capture::PackedGreys(display)) {}
    explicit PictureTiles(capture::PackedGreys display);

    // The display, which a picture that waits keeps instead of its pixels.
    const capture::PackedGreys& Greys() const { return greys_; }
    capture::PackedGreys TakeGreys() && { return std::move(greys_); }
    TileRows Rows() const { return TileRows(rows_.get()); }

    // The tile keys of a start modulo 8, row by row, `across` a row; the rows
    // not sampled hold keys only once the start is Complete.
    std::span<const std::uint64_t> Keys(int x8, int y8) const;
    void Complete(int x8, int y8);
    // The tile bits of the sampled tiles of a start modulo 8 that are not one colour.
    std::span<const std::uint32_t> TileBits(int x8, int y8) const;
    // The block bits of the blocks of the start x, y that are not one colour,
    // once worked out for its start modulo 8 (which completes it).
    void WorkOutBlockBits(int x8, int y8);
    std::span<const std::uint32_t> BlockBits(int x, int y) const;

    // Repetition inside the picture, weighed once: the start it decides, if any.
    void WeighRepetition();
    bool Weighed() const { return weighed_; }
    std::optional<Alignment> ByRepetition() const { return byRepetition_; }

private:
    static constexpr std::size_t kStartsModulo8 = capture::kTileSide * capture::kTileSide;
    static constexpr std::size_t kStarts = capture::kBlockSide * capture::kBlockSide;
    static std::size_t Modulo8Index(int x8, int y8) {
        return static_cast<std::size_t>(y8 * capture::kTileSide + x8);
    }
    static std::size_t StartIndex(int x, int y) {
        return static_cast<std::size_t>(y * capture::kBlockSide + x);
    }
    void FillKeys(int x8, int y8, int firstRow);
    // Where the tile bits of a start modulo 8 begin: after those of the one before.
    std::uint32_t TileBitsFrom(std::size_t modulo8) const {
        return modulo8 == 0 ? 0 : tileBitsEnd_[modulo8 - 1];
    }

    capture::PackedGreys greys_;
    // Written before they are read, so left unset until then: a picture's
    // tiles are worked out often.
    std::unique_ptr<capture::PackedRow[]> rows_;
    std::unique_ptr<std::uint64_t[]> keys_;      // room for the most tiles, by start modulo 8
    std::unique_ptr<std::uint32_t[]> tileBits_;  // one after another, by start modulo 8
    std::array<std::uint32_t, kStartsModulo8> tileBitsEnd_{};
    std::unique_ptr<std::uint32_t[]> blockBits_;  // room for the most blocks, by start
    std::array<std::uint8_t, kStarts> blockBitsCount_{};
    std::array<bool, kStartsModulo8> complete_{}, blocksWorkedOut_{};
    bool weighed_ = false;
    std::optional<Alignment> byRepetition_;
};

// What the run's last look at a picture will likely need, worked out ahead,
// where it is made ready again: the block bits of the starts modulo 8 whose
// tiles `knownTiles` knows. The look works out the rest, if the tile set has
// grown since.
void PrepareLastLook(PictureTiles& tiles, const KnownTiles& knownTiles);

// Whether a block is already in the tile set.
using KnownBlock = std::function<bool(std::span<const std::byte, capture::kBlockBytes>)>;

// The grid of a picture by the evidence above: known blocks, then repetition;
// with `lastLook`, known blocks at the likeliest of all starts, and
// repetition, which decided nothing before, not again. When nothing decides,
// `fallback` with Evidence::Undecided.
Alignment FindAlignment(PictureTiles& tiles, const KnownBlock& known, const KnownTiles& knownTiles,
                        Alignment fallback, bool lastLook = false);

// "aligned 5,3 by known blocks", "alignment undecided: ripped at 0,0".
std::string DescribeAlignment(const Alignment& alignment);

}  // namespace reading
