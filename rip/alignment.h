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
    KnownTiles() : bits_(kBits / 64, 0) {}
    // Notes every tile of whole 64-byte blocks.
    void Add(std::span<const std::byte> blocks);
    bool Has(std::uint64_t key) const { return bits_[Bit(key) / 64] >> (Bit(key) % 64) & 1; }

private:
    static constexpr std::size_t kBits = std::size_t{1} << 20;
    static std::size_t Bit(std::uint64_t key) { return key >> (64 - 20); }
    std::vector<std::uint64_t> bits_;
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
// tiles are known most (`knownTiles`), and with `everyStart` (a last look at a
// picture nothing decided) also at the two of all 256 that a sample of their
// blocks says hold the most.
Alignment FindAlignment(const capture::Picture& display, const KnownBlock& known,
                        const KnownTiles& knownTiles, Alignment fallback, bool everyStart = false);

// "aligned 5,3 by known blocks", "alignment undecided: 0,0 as the last".
std::string Describe(const Alignment& alignment);

}  // namespace rip
