// The playfield walked in parts at once against the same walked in order, over
// a made-up play whose looks turn on everything a step depends on: the frame
// placed last, the motion before, scene changes and torn frames.
#include "registration/playfield_walk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

using registration::BandMotion;
using registration::Motion;
using registration::Search;
using registration::WalkStep;

// Each frame's true place, its scene, and how a look from or into it errs.
struct MadePlay {
    std::vector<Motion> place;
    std::vector<int> scene;
    std::vector<bool> torn, blank, far;

    explicit MadePlay(unsigned seed, std::size_t frames) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> step(-3, 3), odds(0, 99);
        Motion at;
        int current = 0;
        for (std::size_t t = 0; t < frames; ++t) {
            if (odds(random) < 3) ++current;
            far.push_back(odds(random) < 3);
            const int reach = far.back() ? 4 : 1;
            at = {at.dx + reach * step(random), at.dy + reach * step(random)};
            place.push_back(at);
            scene.push_back(current);
            torn.push_back(odds(random) < 6);
            blank.push_back(odds(random) < 8);
        }
    }

    // A torn frame's top and bottom moved differently: a look into it and one
    // out of it do not add up to the way past it.
    BandMotion Look(std::size_t from, std::size_t to, Search search, Motion before) const {
        if (scene[from] != scene[to]) return {{}, false, 1000, true, 1, true};
        Motion truth{place[to].dx - place[from].dx, place[to].dy - place[from].dy};
        if (torn[to]) truth.dx += 2;
        if (torn[from]) truth.dy += 2;
        // A blank frame tells nothing: the motion before is kept.
        if (blank[to]) return {before, true, 0, false, 0, false};
        const long off =
            std::abs(truth.dx - search.center.dx) + std::abs(truth.dy - search.center.dy);
        if (std::abs(truth.dx - search.center.dx) > search.radius ||
            std::abs(truth.dy - search.center.dy) > search.radius)
            return {search.center, true, 50 + off, true, 0.2, true};
        return {truth, true, off, false, 0, true};
    }
};

TEST(PlayfieldWalkTest, InPartsAsInOrder) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const MadePlay play(seed, 700);
        const registration::PlayfieldLook look = [&](std::size_t from, std::size_t to,
                                                     Search search, Motion before) {
            return play.Look(from, to, search, before);
        };
        const std::vector<WalkStep> inOrder = registration::WalkPlayfield(700, look, 1);
        std::size_t tornFound = 0, starts = 0;
        for (std::size_t t = 0; t < inOrder.size(); ++t)
            tornFound += inOrder[t].torn.has_value(), starts += inOrder[t].from == t;
        // The made-up play tells torn frames and scenes apart, or the parts
        // would meet on nothing.
        EXPECT_GT(tornFound, 5u) << "seed " << seed;
        EXPECT_GT(starts, 5u) << "seed " << seed;
        for (const std::size_t parts : {2, 3, 5, 7, 11, 13, 17, 21})
            EXPECT_EQ(registration::WalkPlayfield(700, look, parts), inOrder)
                << "seed " << seed << ", " << parts << " parts";
    }
}

TEST(PlayfieldWalkTest, ShortOrEmptyWalks) {
    const MadePlay play(9, 40);
    const registration::PlayfieldLook look = [&](std::size_t from, std::size_t to, Search search,
                                                 Motion before) {
        return play.Look(from, to, search, before);
    };
    EXPECT_TRUE(registration::WalkPlayfield(0, look, 4).empty());
    for (const std::size_t frames : {1u, 2u, 40u}) {
        const std::vector<WalkStep> walk = registration::WalkPlayfield(frames, look, 8);
        // A step for every frame, the first where the first region starts,
        // each looked for from a frame before it.
        ASSERT_EQ(walk.size(), frames);
        EXPECT_EQ(walk.front().from, 0u);
        for (std::size_t t = 1; t < walk.size(); ++t) EXPECT_LE(walk[t].from, t) << t;
        EXPECT_EQ(walk, registration::WalkPlayfield(frames, look, 1)) << frames << " frames";
    }
}

// Where the near look fits badly, a motion found farther is taken where it
// fits well, or where it goes on at the speed the walk had (a fast scroll);
// one that fits doubtfully and leaves that speed (a cut between rooms that
// blank space fits by chance) starts a region.
TEST(PlayfieldWalkTest, FarMotionsFitWellOrKeepTheSpeed) {
    const struct {
        const char* name;
        Motion before, farther;
        bool doubtful, taken;
    } cases[] = {
        {"fits well", {0, 0}, {-32, 39}, false, true},
        {"doubtful, off the speed", {0, 0}, {-32, 39}, true, false},
        {"doubtful, the speed kept", {11, 0}, {12, 0}, true, true},
        {"doubtful, the speed lost", {11, 0}, {20, 6}, true, false},
    };
    for (const auto& c : cases) {
        const registration::PlayfieldLook look = [&](std::size_t from, std::size_t to,
                                                     Search search, Motion before) {
            if (to == 1) return BandMotion{c.before, true, 0, false, 0, true};
            if (from == 0) return BandMotion{search.center, true, 0, false, 0, true};  // checked
            if (search.radius == registration::kNearRadius)
                return BandMotion{before, false, 100, true, 0.5, true};  // nothing near
            return BandMotion{c.farther, true, 10, c.doubtful, c.doubtful ? 0.2 : 0.0, true};
        };
        const std::vector<WalkStep> walk = registration::WalkPlayfield(3, look, 1);
        ASSERT_EQ(walk.size(), 3u) << c.name;
        EXPECT_EQ(walk[2].from, c.taken ? 1u : 2u) << c.name;
        if (c.taken) {
            EXPECT_EQ(walk[2].motion, c.farther) << c.name;
        }
    }
}

}  // namespace
