#include "reading/screenshot.h"

#include <gtest/gtest.h>

#include <random>

#include "capture/encoder.h"
#include "capture/grey.h"
#include "support/pgm.h"
#include "support/screenshots.h"

namespace {

using capture::Picture;
using testing_support::Enlarged;
using testing_support::Framed;
using testing_support::LoadScreen;

// A scale of 0 leaves the enlargement to be found from the picture; a positive one is taken as
// given, even if the picture has pixels to spare.
reading::ReadOptions Options(capture::Frame frame, bool halfAligned = false, int scale = 0) {
    reading::ReadOptions options;
    options.frame = frame;
    options.halfAligned = halfAligned;
    options.scale = scale;
    return options;
}

// The encoder reads from the corner of the picture it is given, so the mode's margin is cut off
// here first; the result is the capture a rip with the same alignment must give.
std::vector<std::byte> EncodedScreen(const Picture& screen, bool halfAligned) {
    const auto mode = capture::ModeFor(halfAligned);
    Picture display(mode.width, capture::kDisplayHeight);
    for (int y = 0; y < display.Height(); ++y)
        for (int x = 0; x < display.Width(); ++x) display.Set(x, y, screen.At(mode.margin + x, y));
    return capture::EncodeCapture(display, mode);
}

// A picture that rips gives "ripped", which matches no refusal text, so a missing refusal shows up
// as a plain mismatch. Other exception types pass through and fail the test.
std::string Reason(const Picture& picture, const reading::ReadOptions& options) {
    try {
        reading::RipScreenshot(picture, options);
    } catch (const reading::BadScreenshot& error) {
        return error.what();
    }
    return "ripped";
}

struct ScaleCase {
    const char* name;
    int scale;
    bool framed, halfAligned;
};
// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class EnlargedScreenshotTest : public testing::TestWithParam<ScaleCase> {};

// Emulators save screenshots at 1x to 4x, bare or with the window around them.
TEST_P(EnlargedScreenshotTest, RipsAsTheOriginal) {
    const ScaleCase& c = GetParam();
    // The frame is added after the enlargement and is not enlarged itself: at 2x the display is
    // 320 x 288 and the framed picture 328 x 353.
    const capture::Frame frame = c.framed ? capture::kWindowFrame : capture::kNoFrame;
    for (const auto& name : testing_support::ScreenNames()) {
        const Picture screen = LoadScreen(name);
        const auto ripped = reading::RipScreenshot(Framed(Enlarged(screen, c.scale), frame),
                                                   Options(frame, c.halfAligned));
        ASSERT_EQ(ripped.capture, EncodedScreen(screen, c.halfAligned)) << name;
        // The streamed front() is evaluated only when the expectation fails, that is when there is
        // a warning to show.
        EXPECT_TRUE(ripped.warnings.empty()) << ripped.warnings.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, EnlargedScreenshotTest,
    testing::Values(ScaleCase{"Framed1x", 1, true, false}, ScaleCase{"Bare1x", 1, false, false},
                    ScaleCase{"Bare1xHalf", 1, false, true}, ScaleCase{"Framed2x", 2, true, false},
                    ScaleCase{"Bare2x", 2, false, false}, ScaleCase{"Bare3x", 3, false, false},
                    ScaleCase{"Framed3xHalf", 3, true, true}, ScaleCase{"Bare4x", 4, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenshotTest, AGivenScaleRipsTheTopLeftOfALargerPicture) {
    const Picture screen = LoadScreen("trn-stress");
    // 2 x 160 + 30 = 350 wide and 2 x 144 + 10 = 298 high: room for the display at 2x, but not for
    // the 480 x 432 that 3x needs.
    Picture larger = Framed(Enlarged(screen, 2), {0, 0, 30, 10}, capture::kWhite);
    const auto ripped = reading::RipScreenshot(larger, Options(capture::kNoFrame, false, 2));
    EXPECT_EQ(ripped.capture, EncodedScreen(screen, false));
    EXPECT_EQ(Reason(larger, Options(capture::kNoFrame, false, 3)),
              "too small: 350 x 298 pixels, and the display enlarged 3 times needs at least "
              "480 x 432 inside the frame 0,0,0,0");
}

// A smoothed enlargement is read from the inner pixels of its cells; a
// picture whose cells say too little is refused, with how many.
TEST(ScreenshotTest, ReadsASmoothedEnlargementFromItsCells) {
    const Picture screen = LoadScreen("acid2");
    Picture smoothed = Enlarged(screen, 3);
    // Greys the top right pixel of each 3 x 3 cell and leaves its middle as it was, so the cell's
    // colour can still be read.
    for (int y = 0; y < smoothed.Height(); y += 3)
        for (int x = 2; x < smoothed.Width(); x += 3) smoothed.Set(x, y, 0x00D0D0D0);
    const auto ripped = reading::RipScreenshot(smoothed, Options(capture::kNoFrame));
    EXPECT_EQ(ripped.capture, EncodedScreen(screen, false));
    EXPECT_EQ(ripped.found, "display 3x");

    Picture noise = Enlarged(screen, 3);
    // One pixel in five is hit, cell middles among them: the middle of cell i,j turns grey where i
    // and j leave the same remainder by 5.
    for (int y = 0; y < noise.Height(); ++y)
        for (int x = 0; x < noise.Width(); ++x)
            if ((x * 7 + y * 13) % 5 == 0) noise.Set(x, y, 0x00808080);  // between two greys
    const std::string reason = Reason(noise, Options(capture::kNoFrame));
    // Just the end of the message is pinned; the count of doubtful cells in front of it is left
    // open.
    EXPECT_TRUE(reason.ends_with("cells are doubtful, too many to read the display right"))
        << reason;
}

// A few cells that lie between two shades are read, but not surely: each
// block that holds one is held back from the merge, wherever the grid lies,
// and the rest are the screen's own.
TEST(ScreenshotTest, BlocksWithADoubtfulCellAreHeldBack) {
    const Picture screen = LoadScreen("acid2");
    Picture blotted = Enlarged(screen, 3);
    const struct {
        int x, y;  // display pixels
    } blots[] = {{0, 0}, {17, 5}, {31, 140}, {159, 143}};
    // Smoothed at the cells' edges, as in the test above: read from the cells.
    for (int y = 0; y < blotted.Height(); y += 3)
        for (int x = 2; x < blotted.Width(); x += 3) blotted.Set(x, y, 0x00D0D0D0);
    for (const auto& blot : blots)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) blotted.Set(blot.x * 3 + i, blot.y * 3 + j, 0x00808080);
    for (const bool halfAligned : {false, true}) {
        SCOPED_TRACE(halfAligned ? "half aligned" : "aligned");
        reading::ReadOptions options = Options(capture::kNoFrame, halfAligned);
        const reading::Ripped ripped = reading::RipScreenshot(blotted, options);
        const capture::CaptureMode mode = capture::ModeFor(halfAligned);
        std::vector<bool> expected(static_cast<std::size_t>(mode.BlockCount()), false);
        for (const auto& blot : blots) {
            const int x = blot.x - mode.margin;
            if (x >= 0 && x < mode.width)
                expected[static_cast<std::size_t>(blot.y / 16 * mode.BlocksAcross() + x / 16)] =
                    true;
        }
        EXPECT_EQ(ripped.heldBack, expected);
        EXPECT_NE(ripped.found.find("doubtful cell"), std::string::npos) << ripped.found;
        const std::vector<std::byte> screenBlocks = EncodedScreen(screen, halfAligned);
        std::vector<std::byte> sure;
        for (std::size_t n = 0; n < expected.size(); ++n)
            if (!expected[n])
                sure.insert(sure.end(), screenBlocks.begin() + static_cast<std::ptrdiff_t>(n * 64),
                            screenBlocks.begin() + static_cast<std::ptrdiff_t>(n * 64 + 64));
        EXPECT_EQ(reading::SureBlocks(ripped), sure);
    }
    // A picture read surely holds nothing back.
    const reading::Ripped sure = reading::RipScreenshot(Enlarged(screen, 3), Options({}));
    EXPECT_TRUE(sure.heldBack.empty());
    EXPECT_EQ(reading::SureBlocks(sure), sure.capture);
}

// Noise of many greys, as a desktop around a window may show.
Picture Noise(int width, int height, std::uint32_t seed) {
    std::mt19937 random(seed);
    Picture noise(width, height);
    for (int y = 0; y < height; ++y)
        for (auto& pixel : noise.ScanLine(y)) {
            const auto grey = static_cast<capture::PixelWord>(random() % 256);
            pixel = grey << 16 | grey << 8 | grey;
        }
    return noise;
}

Picture Laid(Picture under, const Picture& over, int left, int top) {
    for (int y = 0; y < over.Height(); ++y)
        for (int x = 0; x < over.Width(); ++x) under.Set(left + x, top + y, over.At(x, y));
    return under;
}

// Pictures of no known size with the display where an emulator shows it: at
// the top-left inside a window's frame, in a larger picture; a border
// picture enlarged inside a window's frame; the display stretched to fill a
// window of another shape. Each is read as the screen itself.
TEST(ScreenshotTest, ReadsTheDisplayWhereEmulatorsShowIt) {
    const Picture screen = LoadScreen("acid2");
    Picture border(capture::kBorderWidth, capture::kBorderHeight, 0x00808080);
    border = Laid(border, screen, capture::kBorderLeft, capture::kBorderTop);
    Picture square(480, 480);
    for (int y = 0; y < square.Height(); ++y)
        for (int x = 0; x < square.Width(); ++x) square.Set(x, y, screen.At(x / 3, y * 144 / 480));
    const struct {
        const char* name;
        Picture picture;
        std::string found;
    } cases[] = {
        {"at the frame's corner in noise", Laid(Noise(240, 260, 1), screen, 4, 42),
         "display at 4,42 in 240 x 260, 1x"},
        {"at the frame's corner, 2x", Laid(Noise(400, 340, 2), Enlarged(screen, 2), 4, 42),
         "display at 4,42 in 400 x 340, 2x"},
        {"a border 5x in a window frame", Framed(Enlarged(border, 5), capture::kWindowFrame),
         "border in window frame 5x"},
        {"a border 8x in a window frame", Framed(Enlarged(border, 8), capture::kWindowFrame),
         "border in window frame 8x"},
        {"stretched to a square", square, "display at 0,0 in 480 x 480, 3 x 3.33333x"},
    };
    for (const auto& c : cases) {
        const reading::Ripped ripped = reading::RipScreenshot(c.picture, reading::ReadOptions{});
        EXPECT_EQ(ripped.capture, EncodedScreen(screen, false)) << c.name;
        EXPECT_EQ(ripped.found, c.found) << c.name;
        EXPECT_TRUE(ripped.heldBack.empty()) << c.name;
    }
    // Noise alone shows no display (nor does a real desktop of text: the
    // display finder's tests).
    const std::string reason = Reason(Noise(240, 260, 3), {});
    EXPECT_TRUE(reason.starts_with("no display found")) << reason;
}

TEST(ScreenshotTest, RefusesAPictureTooSmallForTheFrame) {
    const Picture bare = LoadScreen("acid2");
    EXPECT_EQ(Reason(bare, Options(capture::kWindowFrame)),
              "too small: 160 x 144 pixels, and the display needs at least 160 x 144 inside the "
              "frame 4,42,4,23 (--bare rips a saved display screenshot)");
    // One short side is enough for a refusal: 300 rows do not make up for 100 columns. With no
    // frame asked for, the hint about --bare is absent.
    EXPECT_EQ(Reason(Picture(100, 300), Options(capture::kNoFrame)),
              "too small: 100 x 300 pixels, and the display needs at least 160 x 144 inside the "
              "frame 0,0,0,0");
}

// An emulator palette a little off the exact greys, by the window's rule
// (--exact): without --nearest every such pixel counts as white, as in the
// window, and is counted; with it the display is ripped as if it were exact.
TEST(ScreenshotTest, OffGreyPixelsAreCountedOrMappedToTheNearestGrey) {
    const Picture screen = LoadScreen("acid2");
    // The flipped bits move each channel by at most 3: white becomes FCFEFD and black 030102. No
    // pixel is an exact grey any more, yet the nearest one is still its own.
    Picture tinted = screen;
    for (int y = 0; y < tinted.Height(); ++y)
        for (auto& pixel : tinted.ScanLine(y)) pixel ^= 0x00030102;
    for (const bool half : {false, true}) {
        const auto mode = capture::ModeFor(half);
        reading::ReadOptions options = Options(capture::kNoFrame, half);
        // Without this the four tinted colours would be taken as a palette and ripped with no
        // warning.
        options.exact = true;
        const auto plain = reading::RipScreenshot(tinted, options);
        // White is colour index 0, so a display counted as all white encodes to zero bytes.
        EXPECT_EQ(plain.capture, std::vector<std::byte>(mode.byteSize));
        ASSERT_EQ(plain.warnings.size(), 1u);
        EXPECT_EQ(plain.warnings[0],
                  std::to_string(mode.width * capture::kDisplayHeight) +
                      " pixels are not one of the four greys and count as white (--nearest takes "
                      "the nearest grey)");
        options.nearest = true;
        const auto nearest = reading::RipScreenshot(tinted, options);
        EXPECT_EQ(nearest.capture, EncodedScreen(screen, half));
        EXPECT_TRUE(nearest.warnings.empty());
    }
}

TEST(ScreenshotTest, WarnsWhenThePictureHoldsMoreThanTheDisplay) {
    const Picture screen = LoadScreen("tearing");
    // One spare column on the right gives 161 x 144. The surplus earns a warning, not a refusal,
    // and leaves the bytes unchanged.
    const auto ripped = reading::RipScreenshot(Framed(screen, {0, 0, 1, 0}, capture::kWhite),
                                               Options(capture::kNoFrame));
    EXPECT_EQ(ripped.capture, EncodedScreen(screen, false));
    ASSERT_EQ(ripped.warnings.size(), 1u);
    EXPECT_EQ(ripped.warnings[0],
              "161 x 144 pixels inside the frame, more than the display: the top-left 160 x 144 "
              "are ripped");
}

}  // namespace

namespace {

struct AlignCase {
    int x, y;
};

// A screen scrolled by x, y (what leaves one side comes back at the other)
// and ripped with --align x,y gives the screen's own blocks: those of its
// grid that the scroll did not carry across an edge.
TEST(AlignTest, AGivenOffsetRipsTheScrolledScreensOwnBlocks) {
    // The offsets cover no scroll, a half block, odd values on both axes, one axis alone, and
    // 15,15, the last before a 16-pixel block repeats.
    for (const AlignCase c : {AlignCase{0, 0}, AlignCase{8, 0}, AlignCase{5, 3}, AlignCase{15, 15},
                              AlignCase{1, 9}, AlignCase{0, 12}}) {
        // After a scroll by 5,3 the screen's corner lies at 5,3, where the ripped grid starts. The
        // expected side therefore encodes the unscrolled screen from its own corner, in the same
        // mode.
        const capture::CaptureMode mode = capture::AlignedAt(c.x, c.y);
        reading::ReadOptions options = Options(capture::kNoFrame);
        options.align = {c.x, c.y};
        for (const auto& name : testing_support::ScreenNames()) {
            const Picture screen = LoadScreen(name);
            const auto ripped =
                reading::RipScreenshot(testing_support::Shifted(screen, c.x, c.y), options);
            ASSERT_EQ(ripped.capture.size(), mode.byteSize);
            EXPECT_EQ(ripped.capture, capture::EncodeCapture(screen, mode))
                << name << " at " << c.x << "," << c.y;
        }
    }
}

TEST(AlignTest, EightZeroIsHalfAligned) {
    // The two spellings are compared with each other, inside the window frame, so the offset has
    // to count from the display's corner and not from the picture's.
    reading::ReadOptions half = Options(capture::kWindowFrame, true);
    reading::ReadOptions align = Options(capture::kWindowFrame);
    align.align = {8, 0};
    for (const auto& name : testing_support::ScreenNames()) {
        const Picture window = Framed(LoadScreen(name), capture::kWindowFrame);
        EXPECT_EQ(reading::RipScreenshot(window, align).capture,
                  reading::RipScreenshot(window, half).capture)
            << name;
    }
}

}  // namespace
