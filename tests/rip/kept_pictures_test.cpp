// Pictures that wait for a session's end come back as they were given, with
// what each has of its own, though pictures alike share the rest.
#include "rip/kept_pictures.h"

#include <gtest/gtest.h>

namespace {

using rip::Decoded;

constexpr std::size_t kPixels = capture::kDisplayWidth * capture::kDisplayHeight;

// Equal arguments build equal frames, so the test can give one away and build it again to compare.
// Order 0 is named frame 1, and order 3 is shown at 3 / 60 = 0.05 seconds.
Decoded VideoFrame(std::size_t order, const std::string& found, std::vector<std::size_t> doubtful) {
    Decoded decoded;
    decoded.input.order = order;
    decoded.input.name = "play.mkv frame " + std::to_string(order + 1);
    decoded.input.path = "play.mkv";
    decoded.input.videoFrame = true;
    decoded.input.videoAt = static_cast<double>(order) / 60;
    decoded.paletteChosen = true;
    reading::Display display;
    display.picture = capture::Picture(capture::kDisplayWidth, capture::kDisplayHeight);
    display.found = found;
    display.scale = 3;
    // With no doubtful pixels the mask stays empty instead of becoming kPixels false flags; the
    // two compare as different, so the test also sees whether an empty mask comes back empty.
    if (!doubtful.empty()) {
        display.doubtfulAt.assign(kPixels, false);
        for (const std::size_t i : doubtful) display.doubtfulAt[i] = true;
    }
    decoded.display = std::move(display);
    return decoded;
}

TEST(KeptPicturesTest, EachComesBackWithItsOwnAndTheSharedAlike) {
    struct Case {
        const char* found;
        std::vector<std::size_t> doubtful;
        bool inGreys;
    };
    // The first text returns after a frame with doubts and again after the display has moved, so
    // sharing is tried with both neighbours and frames further back.
    const std::vector<Case> cases = {
        {"display at 0,0 in 480 x 432, 3x", {}, true},
        {"display at 0,0 in 480 x 432, 3x", {0, 161, kPixels - 1}, true},
        {"display at 0,0 in 480 x 432, 3x", {}, true},
        {"display at 3,1 in 486 x 434, 3x", {}, true},    // the display moved
        {"display at 3,1 in 486 x 434, 3x", {7}, false},  // waits whole, its pixels kept
        {"display at 0,0 in 480 x 432, 3x", {}, true},
    };
    rip::KeptPictures kept;
    // Every frame is added before the first is taken: a mix-up between frames that share parts
    // would show in the later comparisons.
    for (std::size_t t = 0; t < cases.size(); ++t)
        kept.Add(VideoFrame(t, cases[t].found, cases[t].doubtful), cases[t].inGreys);
    ASSERT_EQ(kept.size(), cases.size());
    for (std::size_t t = 0; t < cases.size(); ++t) {
        SCOPED_TRACE(t);
        // Add was handed a temporary, so the expected frame is built afresh from the same case.
        const Decoded given = VideoFrame(t, cases[t].found, cases[t].doubtful);
        EXPECT_EQ(kept.InGreys(t), cases[t].inGreys);
        EXPECT_EQ(kept.InputOf(t).name, given.input.name);
        const Decoded back = kept.Take(t);
        EXPECT_EQ(back.input.order, t);
        EXPECT_EQ(back.input.name, given.input.name);
        EXPECT_EQ(back.input.path, given.input.path);
        EXPECT_EQ(back.input.videoAt, given.input.videoAt);
        EXPECT_TRUE(back.paletteChosen);
        ASSERT_TRUE(back.display);
        EXPECT_EQ(back.display->found, cases[t].found);
        EXPECT_EQ(back.display->scale, 3);
        EXPECT_EQ(back.display->doubtfulAt, given.display->doubtfulAt);
        // In the greys the pixels come back from the session, not from here.
        EXPECT_EQ(back.display->picture.Width(), cases[t].inGreys ? 0 : capture::kDisplayWidth);
    }
}

}  // namespace
