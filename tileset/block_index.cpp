#include "tileset/block_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "capture/mode.h"

namespace tileset {
namespace {

using capture::kBlockBytes;
constexpr std::size_t kWords = kBlockBytes / sizeof(std::uint64_t);

// Independent multiplies keep this a few cycles a block: the scan of a large
// tile set spends most of its time here.
std::uint64_t HashBlock(const std::byte* block) {
    constexpr std::uint64_t kKeys[kWords] = {
        0x9E3779B97F4A7C15, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9, 0xD6E8FEB86659FD93,
        0xFF51AFD7ED558CCD, 0xC4CEB9FE1A85EC53, 0x94D049BB133111EB, 0xBF58476D1CE4E5B9};
    std::uint64_t words[kWords];
    std::memcpy(words, block, kBlockBytes);
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < kWords; ++i) hash += (words[i] ^ kKeys[(i + 3) % kWords]) * kKeys[i];
    return hash ^ (hash >> 31);
}

}  // namespace

CaptureBlocks::CaptureBlocks(std::span<const std::byte> capture)
    : capture_(capture.first(capture.size() / kBlockBytes * kBlockBytes)) {
    const std::size_t blocks = capture_.size() / kBlockBytes;
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(64, 4 * blocks));
    slots_.assign(capacity, Slot{0, -1});
    shift_ = 64 - std::countr_zero(capacity);
    for (std::size_t number = 0; number < blocks; ++number) {
        const std::byte* block = capture_.data() + number * kBlockBytes;
        const std::uint64_t hash = HashBlock(block);
        std::size_t slot = Home(hash);
        while (slots_[slot].block >= 0 &&
               !(slots_[slot].hash == hash &&
                 std::memcmp(Block(slots_[slot].block), block, kBlockBytes) == 0))
            slot = (slot + 1) & (capacity - 1);
        if (slots_[slot].block >= 0) continue;  // repeated within the capture
        slots_[slot] = Slot{hash, static_cast<std::int32_t>(distinct_.size())};
        distinct_.push_back(number);
    }
    stored_.assign(distinct_.size(), false);
    unstored_ = distinct_.size();
}

const std::byte* CaptureBlocks::Block(std::size_t index) const {
    return capture_.data() + distinct_[index] * kBlockBytes;
}

std::int32_t CaptureBlocks::Find(const std::byte* block, std::uint64_t hash) const {
    for (std::size_t slot = Home(hash);; slot = (slot + 1) & (slots_.size() - 1)) {
        const Slot& candidate = slots_[slot];
        if (candidate.block < 0) return -1;
        if (candidate.hash == hash &&
            std::memcmp(Block(static_cast<std::size_t>(candidate.block)), block, kBlockBytes) == 0)
            return candidate.block;
    }
}

void CaptureBlocks::MarkStored(std::span<const std::byte> storedBlocks) {
    for (std::size_t at = 0; at + kBlockBytes <= storedBlocks.size(); at += kBlockBytes) {
        const std::byte* block = storedBlocks.data() + at;
        const std::int32_t found = Find(block, HashBlock(block));
        if (found < 0 || stored_[static_cast<std::size_t>(found)]) continue;
        stored_[static_cast<std::size_t>(found)] = true;
        --unstored_;
    }
}

std::vector<std::byte> CaptureBlocks::NewBlocks() const {
    std::vector<std::byte> blocks;
    blocks.reserve(unstored_ * kBlockBytes);
    for (std::size_t index = 0; index < distinct_.size(); ++index)
        if (!stored_[index]) blocks.insert(blocks.end(), Block(index), Block(index) + kBlockBytes);
    return blocks;
}

}  // namespace tileset
