// A session of play made up here, where every frame's truth is known: a
// background that scrolls, a parallax band at half its speed, a status bar
// that stays, and a sprite kept in the middle of the screen.
#include "registration/session.h"

#include <gtest/gtest.h>

#include <random>

#include "registration/layer_votes.h"

namespace {

using registration::Band;
using registration::Place;

constexpr int kWidth = 160, kHeight = 144;
constexpr int kWorld = 512;  // the background wraps around at this size
constexpr int kParallaxTop = 112, kStatusTop = 128;

struct World {
    std::vector<std::uint8_t> background;  // kWorld x kWorld shades
    std::vector<std::uint8_t> status;      // kWidth x 16
    std::uint8_t At(int x, int y) const {
        return background[static_cast<std::size_t>(((y % kWorld + kWorld) % kWorld) * kWorld +
                                                   (x % kWorld + kWorld) % kWorld)];
    }
};

World MakeWorld(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> shade(0, 3), run(1, 6);
    World world{std::vector<std::uint8_t>(kWorld * kWorld), std::vector<std::uint8_t>(kWidth * 16)};
    for (auto* pixels : {&world.background, &world.status})
        for (std::size_t i = 0; i < pixels->size();) {
            const auto value = static_cast<std::uint8_t>(shade(random));
            for (int n = run(random); n > 0 && i < pixels->size(); --n) (*pixels)[i++] = value;
        }
    return world;
}

// The frame with the playfield scrolled to x, y: the parallax band at half
// of x, the status bar below, and a sprite in the middle.
std::vector<std::uint8_t> Frame(const World& world, int x, int y) {
    std::vector<std::uint8_t> frame(kWidth * kHeight);
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column) {
            std::uint8_t shade = 0;
            if (row >= kStatusTop)
                shade =
                    world.status[static_cast<std::size_t>((row - kStatusTop) * kWidth + column)];
            else if (row >= kParallaxTop)
                shade = world.At(x / 2 + column, 300 + row);
            else
                shade = world.At(x + column, y + row);
            if (row >= 60 && row < 68 && column >= 76 && column < 84) shade = 3;  // the sprite
            frame[static_cast<std::size_t>(row * kWidth + column)] = shade;
        }
    return frame;
}

TEST(SessionTest, APlayMadeUpHereIsRegisteredBandByBand) {
    const World world = MakeWorld(5);
    registration::PlaySession session(kWidth, kHeight);
    std::vector<std::pair<int, int>> scroll;
    int x = 0, y = 0;
    for (int t = 0; t < 160; ++t) {
        scroll.push_back({x, y});
        session.Add(Frame(world, x, y));
        x += 2;                // sideways all along
        y += t >= 80 ? 1 : 0;  // and down in the second half
    }
    const registration::SessionMaps maps = session.Finish(nullptr);
    std::vector<Band> bands;
    for (const registration::Layer& layer : maps.layers) bands.push_back(layer.band);
    EXPECT_EQ(bands, (std::vector<Band>{{0, kParallaxTop, false},
                                        {kParallaxTop, kStatusTop, false},
                                        {kStatusTop, kHeight, true}}));
    ASSERT_EQ(maps.regions, 1u);
    const registration::Layer& main = maps.layers[maps.main];
    ASSERT_EQ(main.band.top, 0);
    for (std::size_t t = 1; t < scroll.size(); ++t) {
        ASSERT_TRUE(main.places[t] && main.places[t - 1]) << t;
        EXPECT_EQ(main.places[t]->x - main.places[t - 1]->x, scroll[t].first - scroll[t - 1].first)
            << t;
        EXPECT_EQ(main.places[t]->y - main.places[t - 1]->y,
                  scroll[t].second - scroll[t - 1].second)
            << t;
    }
    // The playfield's map is the background, the sprite voted out.
    const registration::LayerRegion& map = main.regions.front();
    const Place first = *main.places.front();
    int wrong = 0, seen = 0;
    for (int v = 0; v < map.height; ++v)
        for (int u = 0; u < map.width; ++u) {
            const std::uint8_t shade = map.At(u, v);
            if (shade == registration::kUnseen) continue;
            ++seen;
            wrong += shade != world.At(u - first.x, v - first.y);
        }
    EXPECT_GT(seen, 0);
    EXPECT_EQ(wrong, 0);
}

// A play that passes over the same ground three times, a sprite standing at
// one place of it in two of the passes: the map cannot tell that sprite from
// the background, and says where; with no sprite standing, nowhere.
TEST(SessionTest, WhereAStandingSpriteCannotBeToldItIsCounted) {
    const World world = MakeWorld(9);
    for (const bool standing : {false, true}) {
        registration::PlaySession session(kWidth, kHeight);
        int x = 0;
        for (int pass = 0; pass < 3; ++pass)
            for (int t = 0; t < 60; ++t) {
                std::vector<std::uint8_t> frame = Frame(world, x, 0);
                // The sprite stands at world x 100 to 115, rows 20 to 35.
                if (standing && pass < 2)
                    for (int row = 20; row < 36; ++row)
                        for (int column = 100 - x; column < 116 - x; ++column)
                            if (column >= 0 && column < kWidth)
                                frame[static_cast<std::size_t>(row * kWidth + column)] = 2;
                session.Add(frame);
                x += pass % 2 == 0 ? 2 : -2;
            }
        const registration::SessionMaps maps = session.Finish(nullptr);
        const registration::Layer& main = maps.layers[maps.main];
        ASSERT_EQ(main.regions.size(), 1u);
        const std::size_t untold = registration::UntoldBlocks(main.regions.front());
        if (standing) {
            EXPECT_GE(untold, 1u);
        } else {
            EXPECT_EQ(untold, 0u);
        }
    }
}

TEST(SessionTest, ScreenshotsTakenNowAndThenMostlyFollowNothing) {
    const World world = MakeWorld(6);
    registration::PlaySession session(kWidth, kHeight);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> anywhere(0, kWorld - 1);
    for (int t = 0; t < 30; ++t) session.Add(Frame(world, anywhere(random), anywhere(random)));
    const registration::SessionMaps maps = session.Finish(nullptr);
    EXPECT_LT(maps.followed * 2, 29u);
}

}  // namespace
