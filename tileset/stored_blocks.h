#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/mode.h"

namespace tileset {

// Every block of a tile set held in memory and hashed, for a run that merges
// many captures after reading the tile set once.
class StoredBlocks {
public:
    // Adds the whole blocks, in order.
    void Add(std::span<const std::byte> blocks);
    bool Contains(std::span<const std::byte, capture::kBlockBytes> block) const;
    std::size_t Count() const { return blocks_.size() / capture::kBlockBytes; }

private:
    struct Slot {
        std::uint32_t tag;     // the hash's low half, to skip most compares
        std::uint32_t number;  // block number + 1, or 0 when empty
    };

    void Grow();
    void Insert(std::size_t number, std::uint64_t hash);
    std::size_t Home(std::uint64_t hash) const { return hash >> shift_; }

    std::vector<std::byte> blocks_;
    std::vector<Slot> slots_;
    int shift_ = 64;
};

}  // namespace tileset
