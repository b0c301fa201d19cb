#include "level/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <vector>

namespace {

using level::Cell;
using level::View;

constexpr Cell kSky{0, true};
constexpr int kAcross = 10, kDown = 9;  // a view at the level's own grid

// A level of block numbers laid out as levels are: sky, ground rows of a
// repeated pattern, walls of two blocks, platforms, a few unique blocks.
struct NumberLevel {
    int across, down;
    std::vector<Cell> cells;
    Cell At(int x, int y) const { return cells[static_cast<std::size_t>(y * across + x)]; }
};

NumberLevel MakeNumberLevel(std::mt19937& random, int across, int down, std::uint32_t first) {
    NumberLevel level{across, down,
                      std::vector<Cell>(static_cast<std::size_t>(across * down), kSky)};
    const auto upTo = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    const auto set = [&](int x, int y, std::uint32_t block) {
        level.cells[static_cast<std::size_t>(y * across + x)] = Cell{first + block, false};
    };
    const int ground = down - 5;
    for (int y = ground; y < down; ++y) {
        const int period = 2 + upTo(1), start = upTo(7);
        for (int x = 0; x < across; ++x)
            set(x, y, static_cast<std::uint32_t>((start + x % period) % 8));
    }
    for (int y = down / 3; y < ground; ++y)
        for (int x = 0; x < across; ++x)
            if ((x / 6 + y / 3) % 3 == 0) set(x, y, static_cast<std::uint32_t>((x + y) % 2));
    for (int platform = 0; platform < across / 4; ++platform) {
        const int y = down / 3 + upTo(ground - down / 3 - 1), length = 3 + upTo(5);
        const int start = upTo(across - length), block = 2 + upTo(5);
        for (int x = start; x < start + length; ++x) set(x, y, static_cast<std::uint32_t>(block));
    }
    for (std::uint32_t unique = 8; unique < 8 + static_cast<std::uint32_t>(across * down / 30);
         ++unique)
        set(upTo(across - 1), upTo(down - 1), unique);
    return level;
}

struct Truth {
    int x, y;
};

// A view of the level at x, y, with `sprites` cells turned into blocks never
// seen elsewhere.
View Cut(const NumberLevel& level, Truth at, int sprites, std::mt19937& random,
         std::uint32_t& nextSprite) {
    View view{kAcross, kDown, {}};
    for (int y = 0; y < kDown; ++y)
        for (int x = 0; x < kAcross; ++x) view.cells.push_back(level.At(at.x + x, at.y + y));
    for (int sprite = 0; sprite < sprites; ++sprite)
        view.cells[random() % view.cells.size()] = Cell{nextSprite++, false};
    return view;
}

struct Cuts {
    std::vector<View> views;
    std::vector<Truth> truths;
};

Cuts CutViews(const NumberLevel& level, int count, std::mt19937& random,
              std::uint32_t& nextSprite) {
    Cuts cuts;
    for (int n = 0; n < count; ++n) {
        const Truth at{
            static_cast<int>(random() % static_cast<unsigned>(level.across - kAcross + 1)),
            static_cast<int>(random() % static_cast<unsigned>(level.down - kDown + 1))};
        cuts.views.push_back(Cut(level, at, static_cast<int>(random() % 4), random, nextSprite));
        cuts.truths.push_back(at);
    }
    return cuts;
}

class PlaceViewsTest : public testing::TestWithParam<std::uint32_t> {};

// Views in random order land on one region where the level has them: every
// placed view at its true position (up to where the region starts), and every
// cell of the map the level's own block, sprites outvoted.
TEST_P(PlaceViewsTest, ALevelsViewsMakeOneRegionAtTheirTruePlaces) {
    std::mt19937 random(GetParam());
    std::uint32_t nextSprite = 1'000'000;
    const NumberLevel level = MakeNumberLevel(random, 40, 20, 1);
    const Cuts cuts = CutViews(level, 60, random, nextSprite);
    const level::LevelMap map = level::PlaceViews(cuts.views);

    ASSERT_EQ(map.regions.size(), 1u);
    // Where the region starts in the level: the shift most placed views show.
    std::map<std::pair<int, int>, int> shifts;
    for (std::size_t n = 0; n < cuts.views.size(); ++n)
        if (map.placements[n])
            ++shifts[{map.placements[n]->x - cuts.truths[n].x,
                      map.placements[n]->y - cuts.truths[n].y}];
    const auto most =
        std::max_element(shifts.begin(), shifts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const Truth shift{most->first.first, most->first.second};
    // A view placed elsewhere than its own place must show there what the
    // level has (a stretch that the level repeats exactly): nothing else.
    std::size_t placed = 0;
    for (std::size_t n = 0; n < cuts.views.size(); ++n) {
        if (!map.placements[n]) continue;
        ++placed;
        const int x = map.placements[n]->x - shift.x, y = map.placements[n]->y - shift.y;
        if (x == cuts.truths[n].x && y == cuts.truths[n].y) continue;
        std::size_t differ = 0;
        for (int j = 0; j < kDown; ++j)
            for (int i = 0; i < kAcross; ++i)
                differ += cuts.views[n].At(i, j).block < 1'000'000 &&
                          !(cuts.views[n].At(i, j) == level.At(x + i, y + j));
        EXPECT_EQ(differ, 0u) << "view " << n << " placed at " << x << "," << y << ", truly at "
                              << cuts.truths[n].x << "," << cuts.truths[n].y;
    }
    EXPECT_EQ(placed, map.Placed());
    std::size_t seen = 0, right = 0;
    const level::Region& region = map.regions.front();
    for (int y = 0; y < region.down; ++y)
        for (int x = 0; x < region.across; ++x)
            if (region.At(x, y) != 0) {
                ++seen;
                right += region.At(x, y) == level.At(x - shift.x, y - shift.y).block + 1;
            }
    std::cout << "seed " << GetParam() << ": " << placed << " of 60 views placed; " << right
              << " of " << seen << " cells the level's own\n";
    EXPECT_GE(placed, 54u);
    EXPECT_GE(static_cast<double>(right), 0.99 * static_cast<double>(seen));
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlaceViewsTest, testing::Range(1u, 9u));

// Two levels with nothing in common, their views shuffled together, make two
// regions, each view in the region of its own level.
TEST(PlaceViewsTest, TwoUnrelatedLevelsMakeTwoRegions) {
    std::mt19937 random(5);
    std::uint32_t nextSprite = 1'000'000;
    const NumberLevel first = MakeNumberLevel(random, 40, 20, 1);
    const NumberLevel second = MakeNumberLevel(random, 40, 20, 1000);
    Cuts a = CutViews(first, 30, random, nextSprite), b = CutViews(second, 30, random, nextSprite);
    std::vector<View> views;
    std::vector<int> of;
    for (std::size_t n = 0; n < 30; ++n) {
        views.push_back(a.views[n]), of.push_back(0);
        views.push_back(b.views[n]), of.push_back(1);
    }
    const level::LevelMap map = level::PlaceViews(views);
    ASSERT_EQ(map.regions.size(), 2u);
    std::optional<std::size_t> regionOf[2];
    for (std::size_t n = 0; n < views.size(); ++n) {
        if (!map.placements[n]) continue;
        auto& region = regionOf[of[n]];
        if (!region) region = map.placements[n]->region;
        EXPECT_EQ(map.placements[n]->region, *region) << "view " << n;
    }
    ASSERT_TRUE(regionOf[0] && regionOf[1]);
    EXPECT_NE(*regionOf[0], *regionOf[1]);
}

// Views with no block in common each start a region of their own and stay
// placed there, one view or three.
TEST(PlaceViewsTest, ViewsThatShareNothingEachStartARegion) {
    std::mt19937 random(11);
    std::uint32_t nextSprite = 1'000'000;
    std::vector<View> views;
    for (std::uint32_t level = 0; level < 3; ++level) {
        const NumberLevel numbers = MakeNumberLevel(random, 20, 12, 1000 * (level + 1));
        views.push_back(Cut(numbers, {3, 2}, 0, random, nextSprite));
        const level::LevelMap map = level::PlaceViews(views);
        EXPECT_EQ(map.regions.size(), views.size());
        EXPECT_EQ(map.Placed(), views.size());
    }
}

View Filled(const std::vector<Cell>& pattern) {
    View view{kAcross, kDown, {}};
    for (int n = 0; n < kAcross * kDown; ++n) view.cells.push_back(pattern[n % pattern.size()]);
    return view;
}

// A view of blank and repeated blocks could go anywhere: it is left out, and
// does not start a region of its own, whether it comes first or last.
TEST(PlaceViewsTest, AViewThatCouldGoAnywhereIsLeftOut) {
    const Cell wall{1, false}, brick{2, false};
    const struct {
        const char* name;
        View view;
    } cases[] = {
        {"one block", Filled({wall})},
        {"blank and one block", Filled({kSky, wall})},
        {"two blocks by turns", Filled({wall, brick, brick})},
    };
    for (const auto& c : cases)
        for (const bool first : {true, false}) {
            std::mt19937 random(3);
            std::uint32_t nextSprite = 1'000'000;
            const NumberLevel level = MakeNumberLevel(random, 40, 20, 1);
            std::vector<View> views = CutViews(level, 40, random, nextSprite).views;
            views.insert(first ? views.begin() : views.end(), c.view);
            const level::LevelMap map = level::PlaceViews(views);
            const std::size_t at = first ? 0 : views.size() - 1;
            EXPECT_FALSE(map.placements[at].has_value())
                << c.name << (first ? ", first" : ", last");
            EXPECT_EQ(map.regions.size(), 1u) << c.name << (first ? ", first" : ", last");
        }
}

// A level that shows the same patch twice, with other blocks around each: a
// view of the patch fits both equally well, so it is not placed by chance.
// (Met first, such a view starts the map where nothing tells it otherwise.)
TEST(PlaceViewsTest, AViewThatFitsTwoPlacesEquallyIsLeftOut) {
    // A view's size, where no view of the grid below lies: only the view
    // added fits both.
    constexpr int kPatchAcross = kAcross, kPatchDown = kDown;
    constexpr Truth kFirst{2, 2}, kSecond{25, 7};
    NumberLevel level{40, 20, {}};
    for (std::uint32_t n = 1; n <= 40 * 20; ++n) level.cells.push_back(Cell{n, false});
    for (int y = 0; y < kPatchDown; ++y)
        for (int x = 0; x < kPatchAcross; ++x)
            level.cells[static_cast<std::size_t>((kSecond.y + y) * level.across + kSecond.x + x)] =
                level.At(kFirst.x + x, kFirst.y + y);
    std::mt19937 random(8);
    std::uint32_t nextSprite = 1'000'000;
    std::vector<View> views;
    for (int y = 0; y + kDown <= level.down; y += 3)
        for (int x = 0; x + kAcross <= level.across; x += 3)
            views.push_back(Cut(level, {x, y}, 0, random, nextSprite));
    for (const Truth inside : {kFirst, kSecond}) {
        views.push_back(Cut(level, inside, 0, random, nextSprite));
        const level::LevelMap map = level::PlaceViews(views);
        EXPECT_FALSE(map.placements.back().has_value()) << "at " << inside.x << "," << inside.y;
        EXPECT_EQ(map.regions.size(), 1u);
        views.pop_back();
    }
}

}  // namespace
