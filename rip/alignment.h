#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/mode.h"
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
public:
    KnownTiles() : tiles_(kBits / 64, 0), blocks_(kBits / 64, 0) {}
    // Notes every tile, and every block, of whole 64-byte blocks.
    void Add(std::span<const std::byte> blocks);
    bool Empty() const { return empty_; }
    bool Has(std::uint64_t tileKey) const { return Test(tiles_, tileKey); }
    // Whether a block of these four tiles (top-left, top-right, bottom-left,
    // bottom-right) may be known; a block that is, always is.
    bool MayHold(std::uint64_t blockKey) const { return Test(blocks_, blockKey); }

private:
    static constexpr std::size_t kBits = std::size_t{1} << 20;
    static std::size_t Bit(std::uint64_t key) { return key >> (64 - 20); }
    static bool Test(const std::vector<std::uint64_t>& bits, std::uint64_t key) {
        return bits[Bit(key) / 64] >> (Bit(key) % 64) & 1;
    }
    static void Set(std::vector<std::uint64_t>& bits, std::uint64_t key) {
        bits[Bit(key) / 64] |= std::uint64_t{1} << (Bit(key) % 64);
    }
    std::vector<std::uint64_t> tiles_, blocks_;
    bool empty_ = true;
};

// Whether a block is already in the tile set.
using KnownBlock = std::function<bool(std::span<const std::byte, capture::kBlockBytes>)>;

// Finds the start of the game's own block grid in a 160 x 144 display in the
// exact greys. The evidence, strongest first: whole blocks the tile set
// already holds; then repetition, since backgrounds are built of few tiles and
// blocks and a wrong grid cuts them into more pieces: distinct tile rows and
// columns for the start modulo 8, distinct blocks for it modulo 16. Blocks and
// rows of one colour count for nothing, and the majority decides, so that
// sprites and status bars sway nothing. When nothing decides, `fallback`
// (with Evidence::Undecided). Known blocks are looked for at the starts whose
// tiles are known most (`knownTiles`). With `lastLook`, for a picture nothing
// decided before, they are also looked for at the few of all 256 starts whose
// blocks' keys say they hold the most, and repetition is not counted again.
Alignment FindAlignment(const capture::Picture& display, const KnownBlock& known,
                        const KnownTiles& knownTiles, Alignment fallback, bool lastLook = false);

// "aligned 5,3 by known blocks", "alignment undecided: 0,0 as the last".
std::string Describe(const Alignment& alignment);

}  // namespace rip
