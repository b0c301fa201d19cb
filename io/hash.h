#pragma once

#include <bit>
#include <cstdint>

namespace io {

// The one mixer of Mosaro's 64-bit keys: a word is folded into a key, and the
// multiply by an odd constant (2^64 over the golden ratio) carries every bit
// of the sum upwards. The key's top bits depend on everything mixed in, so
// keys are read by their top bits; the rotation brings those down again for
// the next word. Keys live in memory only, never in a file.
constexpr std::uint64_t Mix(std::uint64_t key, std::uint64_t word) {
    const std::uint64_t mixed = (std::rotl(key, 26) ^ word) * 0x9E3779B97F4A7C15;
    return mixed ^ mixed >> 29;
}

}  // namespace io
