#pragma once

// What a stretch of lines costs as one band, over the pairs band finding
// weighs: each pair takes the motion of its own that fits the stretch best.

#include <cstdint>
#include <vector>

#include "registration/bands.h"

namespace registration {

// One pair as band finding weighs it: only the motions that some line of it
// preferred.
struct Weighed {
    const PairLook* pair = nullptr;
    std::vector<int> motions;
    int lines = 0;
    // Prefix sums over the lines, motion by motion: lines + 1 of each.
    std::vector<std::int32_t> sums;
    const std::int32_t* Of(std::size_t motion) const {
        return &sums[motion * static_cast<std::size_t>(lines + 1)];
    }
};

// A band is at least this many lines high.
inline constexpr int kLeastBand = 4;

// What lines a to b - 1 (from the stretch's top) cost as one band, and the
// motion each weighed pair gives them.
long StretchCost(const std::vector<Weighed>& weighed, int a, int b,
                 std::vector<int>* motions = nullptr);

// StretchCost of every stretch at least kLeastBand high, worked out at once
// on every core: a pair's motions a run of lines at a time.
class StretchTable {
public:
    StretchTable(const std::vector<Weighed>& weighed, int lines);
    // Lines a to b - 1, b - a >= kLeastBand.
    long Of(int a, int b) const {
        return costs_[static_cast<std::size_t>(a) * side_ + static_cast<std::size_t>(b)];
    }

private:
    std::size_t side_;
    std::vector<long> costs_;
};

}  // namespace registration
