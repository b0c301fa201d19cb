// A band's motion found by giving motions up once their first lines price
// them out, against the same found from every line's cost at every motion.
#include "registration/band_motion.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using registration::Band;
using registration::BandMotion;
using registration::Motion;
using registration::PairCosts;
using registration::PieceWeights;
using registration::PlaneFrame;
using registration::Search;

constexpr int kWidth = 160, kHeight = 144;

// A world of runs of shades: short runs are busy, long ones sparse.
std::vector<std::uint8_t> World(std::mt19937& random, int width, int height, int runs) {
    std::vector<std::uint8_t> shades(static_cast<std::size_t>(width * height));
    std::uniform_int_distribution<int> shade(0, 3), length(1, runs);
    for (std::size_t i = 0; i < shades.size();) {
        const auto value = static_cast<std::uint8_t>(shade(random));
        for (int n = length(random); n > 0 && i < shades.size(); --n) shades[i++] = value;
    }
    return shades;
}

// The frame showing the world from x, y, with a block of sprite at sx, sy.
PlaneFrame View(const std::vector<std::uint8_t>& world, int worldWidth, int x, int y, int sx,
                int sy) {
    std::vector<std::uint8_t> frame(kWidth * kHeight);
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column) {
            const bool sprite = column >= sx && column < sx + 8 && row >= sy && row < sy + 16;
            frame[static_cast<std::size_t>(row * kWidth + column)] =
                sprite ? 3 : world[static_cast<std::size_t>((y + row) * worldWidth + x + column)];
        }
    return PlaneFrame(frame, kWidth, kHeight);
}

TEST(BandMotionTest, PrunedLookFindsWhatEveryCostFinds) {
    std::mt19937 random(5);
    constexpr int kWorldSide = 400;
    const std::vector<Band> bands{
        {0, kHeight, false}, {16, 128, false}, {100, 144, false}, {0, 8, false}};
    // Square searches, and searches held to one axis or near it.
    const std::vector<Search> searches{{8, {}},         {2, {3, -1}},    {1, {0, 0}},      {12, {}},
                                       {12, {}, 12, 0}, {12, {}, 0, 12}, {8, {1, 1}, 2, 8}};
    int looks = 0, moved = 0;
    for (const int runs : {1, 5, 60, 400}) {  // noise to nearly blank
        const std::vector<std::uint8_t> world = World(random, kWorldSide, kWorldSide, runs);
        PieceWeights weights(kHeight, kWidth);
        std::uniform_int_distribution<int> weight(0, PieceWeights::kFull), step(-10, 10);
        for (int y = 0; y < kHeight; ++y)
            for (int piece = 0; piece < weights.Pieces(); ++piece)
                weights.Set(y, piece, static_cast<std::uint8_t>(weight(random)));
        for (int pair = 0; pair < 6; ++pair) {
            const int x = 100 + step(random), y = 100 + step(random);
            const Motion truth{step(random) / 2, step(random) / 2};
            const PlaneFrame before = View(world, kWorldSide, x, y, 40, 50);
            const PlaneFrame after =
                View(world, kWorldSide, x + truth.dx, y + truth.dy, 40 + pair, 50);
            for (const Band& band : bands)
                for (const Search& search : searches)
                    for (const Motion motionBefore : {Motion{}, truth, Motion{-2, 5}})
                        for (const auto along : {std::optional<Motion>{}, std::optional(truth)}) {
                            const PairCosts costs(before, after, search.radius, &weights,
                                                  search.center, band.top, band.bottom);
                            const BandMotion costed =
                                registration::MotionOfBand(costs, band, search, motionBefore, along);
                            const BandMotion pruned = registration::MotionOfBand(
                                before, after, weights, band, search, motionBefore, along);
                            ASSERT_EQ(pruned, costed)
                                << "runs " << runs << " pair " << pair << " band " << band.top
                                << "-" << band.bottom << " radius " << search.radius;
                            // A hint, right or wrong, changes nothing found.
                            for (const Motion hint : {truth, Motion{1, 0}, costed.motion})
                                ASSERT_EQ(registration::MotionOfBand(before, after, weights, band, search,
                                                              motionBefore, along, hint),
                                          costed)
                                    << "runs " << runs << " pair " << pair << " hint " << hint.dx
                                    << "," << hint.dy;
                            ++looks;
                            moved += costed.motion == truth;
                        }
        }
    }
    // The cases are no trivial ones: many find the motion, many do not.
    EXPECT_GT(moved, looks / 4);
    EXPECT_LT(moved, looks);
}

}  // namespace
