// The threads kept for the run: every item worked once, calls within calls
// and calls from several threads at once finished, a failure thrown again.
#include "registration/in_parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using registration::InParallel;

TEST(InParallelTest, WorksEveryItemOnce) {
    for (const std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
        std::vector<std::atomic<int>> worked(count);
        InParallel(count, [&](std::size_t i) { ++worked[i]; });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(worked[i].load(), 1) << i << " of " << count;
    }
}

// Each item of an outer call makes calls of its own, three deep, as a
// layer's votes do within the layers voted at once.
long Nested(int depth) {
    if (depth == 0) return 1;
    std::atomic<long> sum{0};
    InParallel(5, [&](std::size_t) { sum += Nested(depth - 1); });
    return sum.load();
}

TEST(InParallelTest, FinishesCallsWithinCallsAndFromManyThreads) {
    EXPECT_EQ(Nested(3), 125);
    std::vector<long> sums(6);
    {
        std::vector<std::jthread> callers;
        for (std::size_t c = 0; c < sums.size(); ++c)
            callers.emplace_back([&sums, c] { sums[c] = Nested(3); });
    }
    for (const long sum : sums) EXPECT_EQ(sum, 125);
}

TEST(InParallelTest, ThrowsTheFirstFailureAgainAndGoesOnServing) {
    std::atomic<int> thrown{0};
    try {
        InParallel(500, [&](std::size_t i) {
            if (i % 7 == 3) {
                ++thrown;
                throw std::runtime_error("item failed");
            }
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "item failed");
    }
    // Once one has failed, the others are not worked.
    EXPECT_LT(thrown.load(), 71);
    std::atomic<int> after{0};
    InParallel(100, [&](std::size_t) { ++after; });
    EXPECT_EQ(after.load(), 100);
}

}  // namespace
