#pragma once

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

namespace rip {

// Where a display's block grid starts, and what said so.
struct Alignment {
    int x = 0, y = 0;
    enum class Evidence { KnownBlocks, Repetition, Undecided } evidence = Evidence::Undecided;
    bool operator==(const Alignment&) const = default;
};

// The 8 x 8 tiles of the tile set's blocks, as bits of their keys: which
// starts of a new picture might show known blocks, cheaply.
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
    // Whether a tile may be known, in two steps: the first depends on the
    // tile alone; a tile that is known always is.
    static std::uint32_t TileBit(std::uint64_t tileKey) {
        return static_cast<std::uint32_t>(Bit(tileKey, kTileBits));
    }
    bool HasBit(std::uint32_t bit) const { return tiles_[bit / 64] >> (bit % 64) & 1; }
    // Words of the tiles' bits.
    static constexpr std::size_t kTileWords = (std::size_t{1} << kTileBits) / 64;
    // Whether a block of these four tiles (top-left, top-right, bottom-left,
    // bottom-right) may be known; a block that is, always is.
    bool MayHold(std::uint64_t blockKey) const { return MayHoldBit(BlockBit(blockKey)); }
    // MayHold in two steps, as Has.
    static std::uint32_t BlockBit(std::uint64_t blockKey) {
        return static_cast<std::uint32_t>(Bit(blockKey, kBlockBits));
    }
    bool MayHoldBit(std::uint32_t bit) const { return blocks_[bit / 64] >> (bit % 64) & 1; }

private:
    static constexpr std::size_t Words(int bits) { return (std::size_t{1} << bits) / 64; }
    static std::size_t Bit(std::uint64_t key, int bits) { return key >> (64 - bits); }
    static void Set(std::vector<std::uint64_t>& words, int bits, std::uint64_t key) {
        words[Bit(key, bits) / 64] |= std::uint64_t{1} << (Bit(key, bits) % 64);
    }
    std::vector<std::uint64_t> tiles_, blocks_;
    bool empty_ = true;
};

// What finding the grid needs of a picture alone, in the exact greys: every
// pixel's 8-pixel row, the keys of the tiles at every start modulo 8 (of the
// sampled tile rows until a start is looked at closer), and what repetition says
// once weighed. It can be worked out where the pictures are decoded, away from
// the run's order.
struct PictureTiles {
    explicit PictureTiles(const capture::Picture& display)
        : PictureTiles(capture::PackedGreys(display)) {}
    explicit PictureTiles(capture::PackedGreys display);
    // The keys of a start's other tile rows.
    void Complete(int x8, int y8);
    // The bits of the blocks of a start modulo 8's four starts, for the run's
    // last look, and every one of its tile rows' keys.
    void WorkOutBlockBits(int x8, int y8);
    // KnownTiles::TileBit of the sampled tiles of a start modulo 8 that are
    // not one colour.
    std::span<const std::uint32_t> TileBits(int x8, int y8) const;
    // KnownTiles::BlockBit of the blocks of the start x, y that are not one
    // colour, once worked out.
    std::span<const std::uint32_t> BlockBits(int x, int y) const;

    // The display, which a picture that waits keeps instead.
    capture::PackedGreys greys;
    // Read by FindAlignment only. Written before they are read, so left
    // unset until then: a picture's tiles are worked out often.
    std::unique_ptr<std::uint16_t[]> rows;
    std::unique_ptr<std::uint64_t[]> keys;
    // KnownTiles::TileBit of the sampled tiles that are not one colour, start
    // by start modulo 8: those of start s end at tileBitsEnd[s].
    std::unique_ptr<std::uint32_t[]> tileBits;
    std::array<std::uint32_t, capture::kTileSide * capture::kTileSide> tileBitsEnd{};
    // BlockBits of every start (x + 16 y), each in room for the most blocks,
    // and how many there are.
    std::unique_ptr<std::uint32_t[]> blockBits;
    std::array<std::uint8_t, capture::kBlockSide * capture::kBlockSide> blockBitsCount{};
    // For each start modulo 8 (x + 8 y): whether Complete and WorkOutBlockBits have been.
    std::array<bool, capture::kTileSide * capture::kTileSide> complete{}, blocksWorkedOut{};
    bool weighed = false;  // whether WeighRepetition has been
    std::optional<Alignment> byRepetition;

private:
    void FillKeys(int x8, int y8, int firstRow);
    // Where the bits of a start modulo 8 begin: after those of the start before.
    std::uint32_t TileBitsFrom(std::size_t start) const {
        return start == 0 ? 0 : tileBitsEnd[start - 1];
    }
};

// What the run's last look at a picture will likely need, worked out ahead,
// where it is made ready again: the blocks' bits of the starts modulo 8 whose
// tiles `knownTiles` knows. The look works out the rest, if the tile set has
// grown since.
void PrepareLastLook(PictureTiles& tiles, const KnownTiles& knownTiles);

// Repetition inside the picture: distinct tile for the start modulo 8, then
// distinct blocks for it modulo 16. Blocks and tiles of one colour count for
// nothing, and it decides only when one start clearly beats the next.
void WeighRepetition(PictureTiles& tiles);

// Whether a block is already in the tile set.
using KnownBlock = std::function<bool(std::span<const std::byte, capture::kBlockBytes>)>;

// Finds the start of the game's own block grid in a 160 x 144 display in the
// exact greys. The evidence, strongest first: whole blocks the tile set
// already holds; then repetition, since backgrounds are built of few tiles and
// blocks and a wrong grid cuts them into more pieces: distinct tiles for the
// start modulo 8, distinct blocks for it modulo 16. Tiles and blocks of one
// colour count for nothing, and the majority decides, so that
// sprites and status bars sway nothing. When nothing decides, `fallback`
// (with Evidence::Undecided). Known blocks are looked for at the starts whose
// tiles are known most (`knownTiles`). With `lastLook`, for a picture nothing
// decided before, they are also looked for at the few of all 256 starts whose
// blocks' keys say they hold the most, and repetition is not counted again.
Alignment FindAlignment(PictureTiles& tiles, const KnownBlock& known, const KnownTiles& knownTiles,
                        Alignment fallback, bool lastLook = false);

// "aligned 5,3 by known blocks", "alignment undecided: 0,0 as the last".
std::string Describe(const Alignment& alignment);

}  // namespace rip
