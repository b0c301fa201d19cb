// Frames that jumped back past any look from the frame before, found on the
// map of the frames before them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "registration/layer_votes.h"
#include "registration/locate.h"
#include "registration/unlike.h"

namespace {

using registration::Band;
using registration::Motion;
using registration::PlacedFrame;
using registration::PlaneFrame;

constexpr int kWidth = 160, kHeight = 48, kGround = 900;

// Sparse ground, as a runner shows it: a line, and a pebble now and then
// below it, on white.
std::vector<std::uint8_t> Ground(std::mt19937& random) {
    std::vector<std::uint8_t> shades(static_cast<std::size_t>(kGround * kHeight));
    std::uniform_int_distribution<int> pebble(0, 3), row(34, 46);
    for (int x = 0; x < kGround; ++x) {
        shades[static_cast<std::size_t>(32 * kGround + x)] = 3;
        if (pebble(random) == 0) shades[static_cast<std::size_t>(row(random) * kGround + x)] = 3;
    }
    return shades;
}

// The ground seen from x, with a sprite (a runner kept in one place on the
// screen) over it.
PlaneFrame View(const std::vector<std::uint8_t>& ground, int x) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < kWidth; ++i) {
            const bool runner = i >= 20 && i < 28 && y >= 16 && y < 32;
            frame[static_cast<std::size_t>(y * kWidth + i)] =
                runner ? 3 : ground[static_cast<std::size_t>(y * kGround + x + i)];
        }
    return PlaneFrame(frame, kWidth, kHeight);
}

struct Case {
    const char* what;
    int from, to;  // where the frames after the jump stand, and where they were placed
    std::optional<Motion> shift;
};

TEST(JumpTest, FramesThatJumpedBackAreFoundOnTheMapBefore) {
    std::mt19937 random(3);
    const std::vector<std::uint8_t> ground = Ground(random);
    const Band band{0, kHeight, false};
    // The frames before ran from 0 to 400, 4 pixels a frame.
    registration::FrameStore frames(kWidth, kHeight);
    std::vector<std::pair<std::uint32_t, registration::Place>> before;
    for (int x = 0; x <= 400; x += 4) {
        before.push_back({static_cast<std::uint32_t>(frames.size()), {0, x, 0}});
        frames.Add(View(ground, x));
    }
    const registration::FlatMap map = registration::VoteFlat(frames, band, before);
    const Case cases[] = {
        {"went back 230 pixels, placed on from 400", 174, 404, Motion{-230, 0}},
        {"went back, placed 3 rows off as well", 100, 404, Motion{-304, 0}},
        {"placed where they are", 396, 396, std::nullopt},
        {"on ground the map never saw", 700, 404, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PlacedFrame> placed;
        const int dy = c.shift && c.shift->dx == -304 ? 3 : 0;
        for (int k = 0; k < 8; ++k) {
            placed.push_back({std::make_shared<const PlaneFrame>(View(ground, c.from + 4 * k)),
                              c.to + 4 * k, dy});
        }
        std::optional<Motion> expected = c.shift;
        if (expected) expected->dy = -dy;
        EXPECT_EQ(registration::JumpOnMap(map, placed, band), expected);
    }
}

// Counting a row of shifts at once over the map with its margin counts each
// shift as its pixels do one by one: on the map, off its edges, where it
// saw nothing.
TEST(JumpTest, ARowOfShiftsCountsAsEachShiftAlone) {
    std::mt19937 random(41);
    registration::LayerRegion map{37, 23, false, false, {}, {}, 0, 0, {}, {}};
    std::uniform_int_distribution<int> shade(0, 4);  // 4: unseen
    for (int i = 0; i < map.width * map.height; ++i)
        map.shades.push_back(static_cast<std::uint8_t>(shade(random)));
    std::vector<registration::Pixel> pixels;
    std::uniform_int_distribution<int> x(-10, 46), y(-6, 28), own(0, 3);
    for (int i = 0; i < 300; ++i)
        pixels.push_back({x(random), y(random), static_cast<std::uint8_t>(own(random))});
    const registration::PaddedMap padded(map, 400, 60);
    for (const int dy : {-30, -7, 0, 5, 29})
        for (const auto& [dx0, count] :
             {std::pair{-300, 700}, std::pair{-8, 17}, std::pair{3, 1}}) {
            std::vector<std::uint32_t> along(static_cast<std::size_t>(count));
            registration::UnlikeAlong(padded, pixels, dx0, dy, count, along.data());
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(along[static_cast<std::size_t>(i)],
                          registration::Unlike(map, pixels, dx0 + i, dy))
                    << "shift " << dx0 + i << "," << dy;
        }
}

}  // namespace
