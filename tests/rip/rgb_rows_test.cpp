#include "rip/rgb_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/pgm.h"

namespace {

using capture::PixelWord;

// The rows as the PNG reader holds them: RGB bytes, then the slack.
void ExpectShuffledAsOneByOne(const std::vector<unsigned char>& rgb, std::size_t width,
                              const std::string& name) {
    std::vector<PixelWord> fast(width), plain(width);
    rip::ToWords(rgb.data(), fast);
    rip::ToWordsOneByOne(rgb.data(), plain);
    ASSERT_EQ(fast, plain) << name;
}

// Every row of every real screen, and random bytes of every width up to 67
// (not only multiples of the shuffle's four pixels).
TEST(RgbRowsTest, TheShuffleAgreesWithThePlainPath) {
    for (const std::string& name : testing_support::ScreenNames()) {
        const capture::Picture screen = testing_support::LoadScreen(name);
        for (int y = 0; y < screen.Height(); ++y) {
            std::vector<unsigned char> rgb;
            for (const PixelWord pixel : screen.ScanLine(y))
                for (const int shift : {16, 8, 0})
                    rgb.push_back(static_cast<unsigned char>(pixel >> shift & 0xFF));
            rgb.resize(rgb.size() + rip::kRgbSlack);
            ExpectShuffledAsOneByOne(rgb, static_cast<std::size_t>(screen.Width()), name);
        }
    }
    std::mt19937 random(17);
    for (std::size_t width = 0; width < 68; ++width) {
        std::vector<unsigned char> rgb(width * rip::kRgbBytes + rip::kRgbSlack);
        for (auto& byte : rgb) byte = static_cast<unsigned char>(random());
        ExpectShuffledAsOneByOne(rgb, width, "noise of width " + std::to_string(width));
    }
}

// The plain path's meaning: red, green, blue become 0x00RRGGBB.
TEST(RgbRowsTest, BytesBecomeWordsOfRedGreenBlue) {
    std::vector<unsigned char> rgb = {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF};
    rgb.resize(rgb.size() + rip::kRgbSlack, 0xFF);
    std::vector<PixelWord> words(2);
    rip::ToWordsOneByOne(rgb.data(), words);
    EXPECT_EQ(words, (std::vector<PixelWord>{0x00123456, 0x00ABCDEF}));
}

}  // namespace
