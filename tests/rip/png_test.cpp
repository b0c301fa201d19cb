#include "rip/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "capture/grey.h"
#include "capture/picture_size.h"
#include "support/pgm.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::byte>;
using capture::Picture;

// The whole picture as the one band of a grey PNG.
Bytes GreyPng(const Picture& picture) {
    return rip::EncodeGreyPng(picture.Width(), picture.Height(), [&](int) { return picture; });
}

Bytes DataFile(const std::string& name) {
    return testing_support::ReadBytes(std::filesystem::path(MOSARO_TEST_DATA) / name);
}

// The same screenshot saved by an image editor in each PNG layout: every one
// gives the exact greys, whatever its depth, palette, alpha, interlacing or gamma.
TEST(PngTest, EveryLayoutGivesTheSamePixels) {
    const Picture expected = testing_support::LoadScreen("acid2");
    for (const char* name : {"screens/acid2.png", "png/grey2.png", "png/grey8.png",
                             "png/greyalpha.png", "png/palette.png", "png/rgb16.png",
                             "png/rgba.png", "png/interlaced.png", "png/gamma1.png"})
        EXPECT_EQ(rip::DecodePng(DataFile(name)), expected) << name;
}

TEST(PngTest, ColourPicturesRoundTrip) {
    std::mt19937 random(5);
    Picture picture(37, 11);
    for (int y = 0; y < picture.Height(); ++y)
        for (auto& pixel : picture.ScanLine(y)) pixel = random() & 0x00FFFFFF;
    EXPECT_EQ(rip::DecodePng(testing_support::EncodePng(picture)), picture);
}

TEST(PngTest, GreyPicturesRoundTripAndOtherColoursBecomeWhite) {
    Picture picture(13, 5);  // a width that leaves a part-filled byte at each row's end
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.Set(x, y, capture::kGreyOfIndex[static_cast<std::size_t>(x * 3 + y) % 4]);
    EXPECT_EQ(rip::DecodePng(GreyPng(picture)), picture);
    picture.Set(4, 2, 0x00123456);
    EXPECT_EQ(rip::DecodePng(GreyPng(picture)).At(4, 2), capture::kWhite);
}

// Written a few rows at a time, a grey picture gives the same file as written whole.
TEST(PngTest, GreyPicturesWrittenInBandsAreTheSame) {
    const Picture screen = testing_support::LoadScreen("trn-stress");
    constexpr int kBand = 7;  // leaves a short band at the bottom
    const auto banded = rip::EncodeGreyPng(screen.Width(), screen.Height(), [&](int top) {
        Picture band(screen.Width(), std::min(kBand, screen.Height() - top));
        for (int y = 0; y < band.Height(); ++y)
            std::copy_n(screen.ScanLine(top + y).begin(), screen.Width(), band.ScanLine(y).begin());
        return band;
    });
    EXPECT_EQ(banded, GreyPng(screen));
    EXPECT_EQ(rip::DecodePng(banded), screen);
}

// Screenshot files damaged at random, as a bad disk or a cut download leaves
// them: each either decodes or is refused with a reason, and never reads or
// writes out of bounds (the sanitizer build runs this too).
TEST(PngTest, RandomDamageIsRefusedOrSurvived) {
    std::mt19937 random(11);
    int refused = 0;
    for (const char* name : {"screens/trn-stress.png", "png/interlaced.png", "png/grey2.png"}) {
        const Bytes good = DataFile(name);
        for (int round = 0; round < 300; ++round) {
            Bytes file = good;
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                file[random() % file.size()] ^= std::byte(1 + random() % 255);
            if (random() % 3 == 0) file.resize(random() % file.size());
            try {
                const Picture picture = rip::DecodePng(file);
                EXPECT_GT(picture.Width(), 0);
            } catch (const rip::PngError& error) {
                ++refused;
                EXPECT_NE(std::string(error.what()), "");
            }
        }
    }
    EXPECT_GT(refused, 0);
}

// A PNG header chunk for a picture of the given size, with a correct checksum.
Bytes HeaderOnly(std::uint32_t width, std::uint32_t height) {
    Bytes file;
    const auto put = [&](std::initializer_list<int> bytes) {
        for (const int b : bytes) file.push_back(std::byte(b));
    };
    const auto put32 = [&](std::uint32_t v) {
        put({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)});
    };
    put({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    put32(13);
    const std::size_t type = file.size();
    put({'I', 'H', 'D', 'R'});
    put32(width);
    put32(height);
    put({8, 2, 0, 0, 0});
    put32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(file.data() + type), 17)));
    return file;
}

struct BadCase {
    const char* name;
    std::function<Bytes(Bytes)> spoil;  // of a good PNG file
    const char* message;                // or its start, when it ends with '*'
};
void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

class BadPngTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadPngTest, IsRefusedWithItsReason) {
    const BadCase& c = GetParam();
    try {
        rip::DecodePng(c.spoil(DataFile("screens/tearing.png")));
        FAIL() << "decoded";
    } catch (const rip::PngError& error) {
        std::string expected = c.message;
        std::string message = error.what();
        if (expected.ends_with('*')) {
            expected.pop_back();
            message = message.substr(0, expected.size());
        }
        EXPECT_EQ(message, expected) << error.what();
    }
}

// A header that asks for more pixels than any screenshot has is refused for
// its size before anything else is read; one within the limit is read on.
TEST(PngSizeTest, AHugeHeaderIsRefusedForItsSize) {
    try {
        rip::DecodePng(HeaderOnly(100000, 100000));
        FAIL() << "decoded";
    } catch (const capture::PictureTooLarge& error) {
        EXPECT_EQ(error.picture.width, 100000);
        EXPECT_STREQ(error.what(),
                     "The picture is 100000 x 100000 pixels; Mosaro takes at most 8388608 pixels");
    }
    EXPECT_THROW(rip::DecodePng(HeaderOnly(2056, 1857)), rip::PngError);
}

Bytes Cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPngTest,
    testing::Values(
        BadCase{"Empty", [](Bytes) { return Bytes(); }, "the file is empty"},
        BadCase{"Text", [](Bytes) { return Bytes(20, std::byte{'a'}); }, "not a PNG picture"},
        BadCase{"ShorterThanASignature", [](Bytes f) { return Cut(f, 5); }, "not a PNG picture"},
        BadCase{"SignatureOnly", [](Bytes f) { return Cut(f, 8); }, "the file is truncated"},
        BadCase{"CutInTheHeader", [](Bytes f) { return Cut(f, 20); }, "the file is truncated"},
        BadCase{"CutInThePixels", [](Bytes f) { return Cut(f, f.size() / 2); },
                "the file is truncated"},
        BadCase{"CutBeforeTheEnd", [](Bytes f) { return Cut(f, f.size() - 12); },
                "the file is truncated"},
        BadCase{"DamagedPixels",
                [](Bytes f) {
                    f[f.size() / 2] ^= std::byte{0x5A};
                    return f;
                },
                "cannot decode the PNG picture: *"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
