/*
 * Chains a window's block numbers, row by row, into one hash.
 */
#include "level/windows.h"

#include "io/hash.h"

namespace level {
std::optional<std::uint64_t> WindowKey(const View& view, int i, int j) {
    const Cell& first = view.At(i, j);
    bool same = true;
    std::uint64_t key = 0;
    for (int y = j; y < j + kWindowSide; ++y)
        for (int x = i; x < i + kWindowSide; ++x) {
            // Compares whole cells, so a differing blank flag counts here, though the key leaves
            // it out.
            same = same && view.At(x, y) == first;
            key = io::Mix(key, view.At(x, y).block);
        }
    if (same) return std::nullopt;
    return key;
}

}  // namespace level
