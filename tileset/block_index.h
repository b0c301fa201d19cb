#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tileset {

// The distinct blocks of one capture, in first-seen order, hashed so that a
// stored block can be looked up in constant time. Whether a capture block is
// new depends only on whether it occurs anywhere in the tile set, so this small
// index replaces comparing every capture block with every stored block.
class CaptureBlocks {
public:
    // Takes the capture's whole blocks; a partial tail is ignored.
    explicit CaptureBlocks(std::span<const std::byte> capture);

    // Marks every capture block that occurs among these whole stored blocks.
    void MarkStored(std::span<const std::byte> storedBlocks);
    bool AllStored() const { return unstored_ == 0; }

    // The capture blocks not seen among the stored ones, in first-seen order.
    std::vector<std::byte> NewBlocks() const;

private:
    struct Slot {
        std::uint64_t hash;
        std::int32_t block;  // index into distinct_, or -1 when empty
    };

    const std::byte* Block(std::size_t index) const;
    std::int32_t Find(const std::byte* block, std::uint64_t hash) const;
    std::size_t Home(std::uint64_t hash) const { return hash >> shift_; }

    std::span<const std::byte> capture_;
    std::vector<std::size_t> distinct_;  // block numbers within the capture
    std::vector<bool> stored_;
    std::size_t unstored_ = 0;
    std::vector<Slot> slots_;
    int shift_ = 0;
};

}  // namespace tileset
