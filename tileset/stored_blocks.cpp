#include "tileset/stored_blocks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "tileset/block_hash.h"

namespace tileset {

using capture::kBlockBytes;

void StoredBlocks::Reserve(std::size_t count) {
    if (2 * count > slots_.size()) Grow(count);
}

void StoredBlocks::Add(std::span<const std::byte> blocks) {
    const std::size_t first = count_;
    const std::size_t count = blocks.size() / kBlockBytes;
    if (first + count >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The tile set holds too many blocks");
    for (std::size_t at = 0; at < count * kBlockBytes;) {
        if (count_ % kChunkBlocks == 0) chunks_.emplace_back().reserve(kChunkBlocks * kBlockBytes);
        auto& chunk = chunks_.back();
        const std::size_t room = (kChunkBlocks - count_ % kChunkBlocks) * kBlockBytes;
        const std::size_t taken = std::min(room, count * kBlockBytes - at);
        chunk.insert(chunk.end(), blocks.begin() + at, blocks.begin() + at + taken);
        at += taken;
        count_ += taken / kBlockBytes;
    }
    // At most half full, so that a miss ends after a probe or two.
    if (2 * count_ > slots_.size()) return Grow(count_);
    for (std::size_t number = first; number < count_; ++number) Insert(number);
}

bool StoredBlocks::Contains(std::span<const std::byte, kBlockBytes> block) const {
    if (slots_.empty()) return false;
    const std::uint64_t hash = HashBlock(block.data());
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = Home(hash);; slot = (slot + 1) & (slots_.size() - 1)) {
        const Slot& candidate = slots_[slot];
        if (candidate.number == 0) return false;
        if (candidate.tag == tag &&
            std::memcmp(Block(candidate.number - 1), block.data(), kBlockBytes) == 0)
            return true;
    }
}

void StoredBlocks::Grow(std::size_t count) {
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(1024, 4 * count));
    slots_.assign(capacity, Slot{0, 0});
    shift_ = 64 - std::countr_zero(capacity);
    for (std::size_t number = 0; number < count_; ++number) Insert(number);
}

void StoredBlocks::Insert(std::size_t number) {
    const std::uint64_t hash = HashBlock(Block(number));
    std::size_t slot = Home(hash);
    while (slots_[slot].number != 0) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = Slot{static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(number + 1)};
}

}  // namespace tileset
