// A layer's map against the votes counted here pixel by pixel, frame by
// frame, on the map it folds to: a background that repeats sideways, frames
// with stray pixels (sprites) that the vote must outweigh.
#include "registration/layer_votes.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "registration/line_votes.h"

namespace {

using registration::Band;
using registration::Place;

constexpr int kWidth = 160, kHeight = 16;
constexpr int kPeriod = 192;  // the background repeats sideways this often

std::vector<std::uint8_t> Background(std::mt19937& random) {
    std::vector<std::uint8_t> row(kPeriod * kHeight);
    std::uniform_int_distribution<int> shade(0, 3);
    for (auto& pixel : row) pixel = static_cast<std::uint8_t>(shade(random));
    return row;
}

// The frame standing at x: the background, and a few stray pixels.
std::vector<std::uint8_t> FrameAt(const std::vector<std::uint8_t>& background, int x,
                                  std::mt19937& random, int strays = 8) {
    std::vector<std::uint8_t> frame(kWidth * kHeight);
    for (int v = 0; v < kHeight; ++v)
        for (int u = 0; u < kWidth; ++u)
            frame[static_cast<std::size_t>(v * kWidth + u)] = background[static_cast<std::size_t>(
                v * kPeriod + registration::Wrap(x + u, kPeriod))];
    std::uniform_int_distribution<int> at(0, kWidth * kHeight - 1), shade(0, 3);
    for (int stray = 0; stray < strays; ++stray)
        frame[static_cast<std::size_t>(at(random))] = static_cast<std::uint8_t>(shade(random));
    return frame;
}

// The band of every line as BuildLayer makes it of the frames at their
// places, no block known.
registration::Layer LayerOf(const registration::FrameStore& frames,
                            const std::vector<std::optional<Place>>& places) {
    return registration::BuildLayer(frames, Band{0, kHeight, false}, places,
                                    [](std::span<const std::uint8_t>) { return false; });
}

// What the votes give, counted pixel by pixel at the places the layer gives:
// each place a frame stood counted once, the most shown shade, the darkest
// of those tied, and the first frame that showed each pixel. Frames in a row
// at one place vote once, with the shade most of them show at each pixel
// (the first one's where tied).
registration::LayerRegion Counted(const std::vector<std::vector<std::uint8_t>>& shades,
                                  const registration::Layer& layer) {
    const registration::LayerRegion& map = layer.regions.front();
    std::vector<std::array<int, 4>> counts(static_cast<std::size_t>(map.width * map.height));
    registration::LayerRegion counted = map;
    counted.firstSeen.assign(counts.size(), UINT32_MAX);
    for (std::size_t t = 0, end = 0; t < shades.size(); t = end) {
        const Place place = *layer.places[t];
        for (end = t + 1; end < shades.size() && *layer.places[end] == place;) ++end;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const auto pixel = static_cast<std::size_t>(y * kWidth + x);
                std::array<int, 4> run{};
                for (std::size_t u = t; u < end; ++u) ++run[shades[u][pixel]];
                std::uint8_t shown = shades[t][pixel];
                for (std::uint8_t shade = 0; shade < 4; ++shade)
                    if (run[shade] > run[shown]) shown = shade;
                const auto at = static_cast<std::size_t>(
                    registration::Wrap(place.y + y, map.height) * map.width +
                    (map.wrapsAcross ? registration::Wrap(place.x + x, map.width) : place.x + x));
                ++counts[at][shown];
                counted.firstSeen[at] = std::min(counted.firstSeen[at], std::uint32_t(t));
            }
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::uint8_t best = registration::kUnseen;
        for (std::uint8_t shade = 0; shade < 4; ++shade)
            if (counts[i][shade] != 0 &&
                (best == registration::kUnseen || counts[i][shade] >= counts[i][best]))
                best = shade;
        counted.shades[i] = best;
    }
    return counted;
}

TEST(LayerVotesTest, AFoldedMapHoldsTheVotesOfEveryFrameOnIt) {
    struct Case {
        const char* name;
        std::vector<int> xs;  // where each frame stands
        bool clean = true;    // the votes outweigh the strays
    };
    auto steps = [](std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> xs;  // runs of steps of 3 pixels, each from..to
        for (const auto& [from, to] : runs)
            for (int x = from; x <= to; x += 3) xs.push_back(x);
        return xs;
    };
    const std::vector<Case> cases = {
        {"steps of 0 to 3 pixels", {}},
        // Two frames in a row a whole period apart stand on one place folded.
        {"a step of a whole period", steps({{0, 60}, {60 + kPeriod, 3 * kPeriod}})},
        // Back and forth a period: every frame stands where the first did;
        // they vote once, with what most of them show (the strays lose).
        // The period past a frame's width is never shown.
        {"back and forth a period", {0, kPeriod, 0, kPeriod, 0, kPeriod, 0, kPeriod}, false},
        {"standing still counts once", steps({{0, 0}, {0, 0}, {0, 0}, {0, 2 * kPeriod}})},
        // A scroll so long that its flat map is never voted whole: folded
        // from what a window about its first frame shows.
        {"a scroll too long to vote flat",
         [] {
             std::vector<int> xs;
             for (int x = 0; x < 140000; x += 37) xs.push_back(x);
             return xs;
         }()},
    };
    for (const Case& c : cases) {
        std::mt19937 random(7);
        const std::vector<std::uint8_t> background = Background(random);
        std::vector<int> xs = c.xs;
        if (xs.empty())
            for (int x = 0; x < 3 * kPeriod; x += static_cast<int>(random() % 4)) xs.push_back(x);
        registration::FrameStore frames(kWidth, kHeight);
        std::vector<std::vector<std::uint8_t>> shades;
        std::vector<std::optional<Place>> places;
        for (const int x : xs) {
            shades.push_back(FrameAt(background, x, random));
            frames.Add(registration::PlaneFrame(shades.back(), kWidth, kHeight));
            places.push_back(Place{0, x, 0});
        }
        const registration::Layer layer = LayerOf(frames, places);
        ASSERT_EQ(layer.regions.size(), 1u) << c.name;
        const registration::LayerRegion& map = layer.regions.front();
        ASSERT_TRUE(map.wrapsAcross) << c.name;
        ASSERT_EQ(map.width, kPeriod) << c.name;
        const registration::LayerRegion counted = Counted(shades, layer);
        EXPECT_EQ(map.shades, counted.shades) << c.name;
        EXPECT_EQ(map.firstSeen, counted.firstSeen) << c.name;
        for (int y = 0; y < kHeight && c.clean; ++y)
            for (int x = 0; x < kPeriod; ++x)
                EXPECT_EQ(map.At(x - layer.places[0]->x, y),
                          background[static_cast<std::size_t>(y * kPeriod + x)])
                    << c.name << " at " << x << "," << y;
    }
}

// A still room: every frame at one place votes once, with each pixel's shade
// that most frames show (the first frame's where tied), counted here pixel
// by pixel over every frame. Most pixels differ now and then, in several
// shades.
TEST(LayerVotesTest, FramesAtRestVoteWhatMostOfThemShow) {
    std::mt19937 random(11);
    const std::vector<std::uint8_t> background = Background(random);
    registration::FrameStore frames(kWidth, kHeight);
    std::vector<std::vector<std::uint8_t>> shades;
    std::vector<std::optional<Place>> places;
    for (int t = 0; t < 15; ++t) {
        shades.push_back(FrameAt(background, 0, random, kWidth * kHeight / 2));
        frames.Add(registration::PlaneFrame(shades.back(), kWidth, kHeight));
        places.push_back(Place{0, 0, 0});
    }
    const registration::Layer layer = LayerOf(frames, places);
    ASSERT_EQ(layer.regions.size(), 1u);
    const registration::LayerRegion& map = layer.regions.front();
    ASSERT_FALSE(map.wrapsAcross);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto pixel = static_cast<std::size_t>(y * kWidth + x);
            std::array<int, 4> counts{};
            for (const auto& frame : shades) ++counts[frame[pixel]];
            std::uint8_t most = shades.front()[pixel];
            for (std::uint8_t shade = 0; shade < 4; ++shade)
                if (counts[shade] > counts[most]) most = shade;
            EXPECT_EQ(map.At(x - layer.places[0]->x, y - layer.places[0]->y), most)
                << "at " << x << "," << y;
        }
}

// A long session's band that the tracks broke into a region at every
// restart: those over the ground of the first join it, those over ground of
// their own stay apart, though each new region is looked for on only some
// of the many before it.
TEST(LayerVotesTest, RestartsOverTheFirstGroundJoinIt) {
    std::mt19937 random(12);
    const std::vector<std::uint8_t> ground = Background(random);
    for (const std::size_t regions : {std::size_t{5}, std::size_t{81}}) {
        registration::FrameStore frames(kWidth, kHeight);
        std::vector<std::optional<Place>> places;
        // The first goes round the ground twice; each even one after it
        // begins somewhere else on it, each odd one shows ground of its own.
        for (std::size_t r = 0; r < regions; ++r) {
            const std::vector<std::uint8_t> own = r % 2 == 0 ? ground : Background(random);
            for (int step = 0; step < (r == 0 ? 2 * kPeriod / 3 : 6); ++step) {
                const int x = static_cast<int>(r * 37 % kPeriod) + 3 * step;
                frames.Add(registration::PlaneFrame(FrameAt(own, x, random), kWidth, kHeight));
                places.push_back(Place{r, x, 0});
            }
        }
        const registration::Layer layer = LayerOf(frames, places);
        EXPECT_EQ(layer.regions.size(), 1 + regions / 2) << regions << " regions";
    }
}

TEST(LayerVotesTest, ALineVotesSixteenPixelsAtATimeAsOneAtATime) {
    std::mt19937 random(31);
    std::uniform_int_distribution<int> shade(0, 3), count(0, UINT16_MAX), near(-2, 0);
    for (const int width : {160, 100, 37})
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> shades(static_cast<std::size_t>(width * kHeight));
            for (auto& pixel : shades) pixel = static_cast<std::uint8_t>(shade(random));
            const registration::PlaneFrame frame(shades, width, kHeight);
            const int y = static_cast<int>(random() % kHeight);
            const int x = static_cast<int>(random() % static_cast<unsigned>(width));
            const int end = x + static_cast<int>(random() % static_cast<unsigned>(width - x + 1));
            const auto t = static_cast<std::uint32_t>(random() % 1000);
            // Counts anywhere, some at their most or just below; frames seen
            // before and after this one.
            std::array<std::vector<std::uint16_t>, 4> counts;
            std::vector<std::uint32_t> seen(static_cast<std::size_t>(width));
            for (auto& shadeCounts : counts) {
                shadeCounts.resize(static_cast<std::size_t>(width));
                for (auto& value : shadeCounts)
                    value = static_cast<std::uint16_t>(random() % 4 == 0 ? UINT16_MAX + near(random)
                                                                         : count(random));
            }
            for (auto& value : seen) value = static_cast<std::uint32_t>(random() % 2000);
            auto plainCounts = counts;
            auto plainSeen = seen;
            const auto i = static_cast<std::size_t>(x);
            registration::VoteLine(
                frame, y, x, end,
                {{&counts[0][i], &counts[1][i], &counts[2][i], &counts[3][i]}, &seen[i]}, t);
            registration::VoteLinePlain(
                frame, y, x, end,
                {{&plainCounts[0][i], &plainCounts[1][i], &plainCounts[2][i], &plainCounts[3][i]},
                 &plainSeen[i]},
                t);
            ASSERT_EQ(counts, plainCounts) << "width " << width << " pixels " << x << " to " << end;
            ASSERT_EQ(seen, plainSeen) << "width " << width << " pixels " << x << " to " << end;
        }
}

// A sprite standing at one place of the map in most frames, its lower part
// covered in some of them by another sprite of another shade: its lower
// part is voted out, its upper part would be kept. The frames that show its
// lower part voted out beside the upper part show the rest of a sprite
// there, and the map shows the background throughout.
TEST(LayerVotesTest, ASpritesRestIsVotedOutWithTheSprite) {
    constexpr int kFrames = 40, kTop = 2, kMiddle = 6, kBottom = 10, kLeft = 100, kRight = 104;
    std::mt19937 random(11);
    // A ground of texture below a blank backdrop, a pillar of the sprite's
    // shade that every frame shows beside where the sprite stands.
    std::vector<std::uint8_t> background(static_cast<std::size_t>((kWidth + kFrames) * kHeight), 0);
    const int mapWidth = kWidth + kFrames;
    for (int y = 12; y < kHeight; ++y)
        for (int x = 0; x < mapWidth; ++x)
            background[static_cast<std::size_t>(y * mapWidth + x)] =
                static_cast<std::uint8_t>(random() % 4);
    for (int y = kTop; y < kBottom; ++y)
        for (int x = 90; x < 94; ++x) background[static_cast<std::size_t>(y * mapWidth + x)] = 3;
    registration::FrameStore frames(kWidth, kHeight);
    std::vector<std::optional<Place>> places;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<std::uint8_t> shades(static_cast<std::size_t>(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int u = i + x;
                std::uint8_t shade = background[static_cast<std::size_t>(y * mapWidth + u)];
                const bool sprite = i % 20 < 11, covered = i % 20 < 5;
                if (sprite && u >= kLeft && u < kRight && y >= kTop && y < kBottom) shade = 3;
                if (covered && u >= kLeft && u < kRight && y >= kMiddle && y < kBottom) shade = 2;
                shades[static_cast<std::size_t>(y * kWidth + x)] = shade;
            }
        frames.Add(registration::PlaneFrame(shades, kWidth, kHeight));
        places.push_back(Place{0, i, 0});
    }
    const registration::Layer layer = LayerOf(frames, places);
    ASSERT_EQ(layer.regions.size(), 1u);
    const registration::LayerRegion& map = layer.regions.front();
    ASSERT_FALSE(map.wrapsAcross);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x + 1 < mapWidth; ++x)  // the frames' last stands one short
            ASSERT_EQ(map.At(x - layer.places[0]->x, y),
                      background[static_cast<std::size_t>(y * mapWidth + x)])
                << "at " << x << "," << y;
}

}  // namespace
