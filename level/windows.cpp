#include "level/windows.h"

namespace level {
namespace {

std::uint64_t Mixed(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15u;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

}  // namespace

std::optional<std::uint64_t> WindowKey(const View& view, int i, int j) {
    const Cell& first = view.At(i, j);
    bool same = true;
    std::uint64_t key = 0;
    for (int y = j; y < j + kWindowSide; ++y)
        for (int x = i; x < i + kWindowSide; ++x) {
            same = same && view.At(x, y) == first;
            key = Mixed(key ^ view.At(x, y).block);
        }
    if (same) return std::nullopt;
    return key;
}

}  // namespace level
