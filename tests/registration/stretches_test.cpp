// Every stretch's cost worked out at once, a run of lines at a time, against
// the same summed pair by pair for that stretch alone.
#include "registration/stretches.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using registration::Weighed;

// Each pair gets one to six motions, and each motion lines + 1 running sums from 0, so motion m's
// sums begin at m * (lines + 1). Costs of 3, 5 and 2 give 0, 3, 8, 10.
std::vector<Weighed> MadePairs(std::mt19937& random, int pairs, int lines) {
    std::uniform_int_distribution<int> motions(1, 6), cost(0, 160), motion(0, 288);
    std::vector<Weighed> weighed;
    for (int p = 0; p < pairs; ++p) {
        Weighed one;
        one.lines = lines;
        for (int m = motions(random); m > 0; --m) {
            one.motions.push_back(motion(random));
            one.sums.push_back(0);
            for (int y = 0; y < lines; ++y) one.sums.push_back(one.sums.back() + cost(random));
        }
        weighed.push_back(std::move(one));
    }
    return weighed;
}

TEST(StretchesTest, TheTableHoldsEachStretchsCost) {
    // The fixed seed gives the same pairs in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& [pairs, lines] : {std::pair{1, 8}, {5, 40}, {64, 144}, {256, 128}}) {
        const std::vector<Weighed> weighed = MadePairs(random, pairs, lines);
        const registration::StretchTable table(weighed, lines);
        // Stretches shorter than kLeastBand are left out. The end b may equal lines, so stretches
        // reaching the last line are compared too.
        for (int a = 0; a + registration::kLeastBand <= lines; ++a)
            for (int b = a + registration::kLeastBand; b <= lines; ++b)
                ASSERT_EQ(table.Of(a, b), registration::StretchCost(weighed, a, b))
                    << pairs << " pairs, lines " << a << " to " << b;
    }
}

}  // namespace
