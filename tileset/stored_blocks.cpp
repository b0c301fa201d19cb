#include "tileset/stored_blocks.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "tileset/block_hash.h"

namespace tileset {

using capture::kBlockBytes;

void StoredBlocks::Add(std::span<const std::byte> blocks) {
    const std::size_t first = Count();
    const std::size_t count = blocks.size() / kBlockBytes;
    if (first + count >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The tile set holds too many blocks");
    blocks_.insert(blocks_.end(), blocks.begin(), blocks.begin() + count * kBlockBytes);
    // At most half full, so that a miss ends after a probe or two.
    if (2 * Count() > slots_.size()) return Grow();
    for (std::size_t number = first; number < Count(); ++number)
        Insert(number, HashBlock(blocks_.data() + number * kBlockBytes));
}

bool StoredBlocks::Contains(std::span<const std::byte, kBlockBytes> block) const {
    if (slots_.empty()) return false;
    const std::uint64_t hash = HashBlock(block.data());
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = Home(hash);; slot = (slot + 1) & (slots_.size() - 1)) {
        const Slot& candidate = slots_[slot];
        if (candidate.number == 0) return false;
        if (candidate.tag == tag &&
            std::memcmp(blocks_.data() + (candidate.number - 1) * kBlockBytes, block.data(),
                        kBlockBytes) == 0)
            return true;
    }
}

void StoredBlocks::Grow() {
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(1024, 4 * Count()));
    slots_.assign(capacity, Slot{0, 0});
    shift_ = 64 - std::countr_zero(capacity);
    for (std::size_t number = 0; number < Count(); ++number)
        Insert(number, HashBlock(blocks_.data() + number * kBlockBytes));
}

void StoredBlocks::Insert(std::size_t number, std::uint64_t hash) {
    std::size_t slot = Home(hash);
    while (slots_[slot].number != 0) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = Slot{static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(number + 1)};
}

}  // namespace tileset
