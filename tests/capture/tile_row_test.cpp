#include "capture/tile_row.h"

#include <gtest/gtest.h>

#include <random>

#include "capture/grey.h"
#include "support/pgm.h"

namespace {

using capture::kGreyOfIndex;
using capture::kTileSide;
using capture::PackedRow;
using capture::PixelWord;
using capture::PlanarRow;

PlanarRow Planar(int low, int high) {
    return {std::byte(static_cast<unsigned char>(low)),
            std::byte(static_cast<unsigned char>(high))};
}

// The definition on rows a person can read: the first pixel is bit 7 of each
// plane and the highest 2 bits of the packed row.
TEST(TileRowTest, TheFormsOfKnownRows) {
    struct Case {
        PackedRow packed;
        int low, high;
    };
    for (const Case c :
         {Case{0, 0x00, 0x00}, Case{0xFFFF, 0xFF, 0xFF},
          Case{0b11'00'00'00'00'00'00'00, 0x80, 0x80}, Case{0b00'00'00'00'00'00'00'01, 0x01, 0x00},
          Case{0b00'10'00'00'00'00'00'00, 0x00, 0x40},
          Case{0b00'01'10'11'00'01'10'11, 0x55, 0x33}}) {
        EXPECT_EQ(capture::ToPlanarPlain(c.packed), Planar(c.low, c.high)) << c.packed;
        EXPECT_EQ(capture::ToPackedPlain(Planar(c.low, c.high)), c.packed) << c.packed;
    }
}

// Each index in each column comes back from the row it was put in, whatever
// its neighbours, and putting never clears a bit.
TEST(TileRowTest, APixelComesBackFromItsColumn) {
    for (int column = 0; column < kTileSide; ++column)
        for (int index = 0; index < 4; ++index)
            for (const int neighbours : {0, 3}) {
                PlanarRow row;
                for (int other = 0; other < kTileSide; ++other)
                    capture::PutPlanarIndex(row, other, other == column ? index : neighbours);
                EXPECT_EQ(capture::PlanarIndex(row, column), index) << column;
                PlanarRow full = Planar(0xFF, 0xFF);
                capture::PutPlanarIndex(full, column, index);
                EXPECT_EQ(full, Planar(0xFF, 0xFF));
            }
}

// The tables hold for every row there is, both ways.
TEST(TileRowTest, TheTablesAgreeWithThePlainCodecOnEveryRow) {
    for (unsigned packed = 0; packed <= 0xFFFF; ++packed) {
        const auto row = static_cast<PackedRow>(packed);
        ASSERT_EQ(capture::ToPlanar(row), capture::ToPlanarPlain(row)) << packed;
        ASSERT_EQ(capture::ToPacked(capture::ToPlanar(row)), row) << packed;
        const PlanarRow planar =
            Planar(static_cast<int>(packed >> 8), static_cast<int>(packed & 0xFF));
        ASSERT_EQ(capture::ToPacked(planar), capture::ToPackedPlain(planar)) << packed;
    }
}

void ExpectEncodedAsPlain(const capture::Picture& picture, const std::string& name) {
    for (int y = 0; y < picture.Height(); ++y) {
        const auto line = picture.ScanLine(y);
        for (std::size_t x = 0; x + kTileSide <= line.size(); ++x) {
            const auto eight = line.subspan(x).first<kTileSide>();
            ASSERT_EQ(capture::EncodeRow(eight), capture::EncodeRowPlain(eight))
                << name << " at " << x << "," << y;
        }
    }
}

// The rows of every real screen at every column, and random words: the greys,
// the greys with other top bits, and any colour at all (white).
TEST(TileRowTest, TheFastEncoderAgreesWithThePlainOne) {
    for (const std::string& name : testing_support::ScreenNames())
        ExpectEncodedAsPlain(testing_support::LoadScreen(name), name);
    std::mt19937 random(5);
    capture::Picture noise(64, 64);
    for (int y = 0; y < noise.Height(); ++y)
        for (PixelWord& pixel : noise.ScanLine(y)) {
            const PixelWord grey = kGreyOfIndex[random() % 4];
            switch (random() % 3) {
                case 0:
                    pixel = grey;
                    break;
                case 1:
                    pixel = grey | (random() % 2 ? 0xFF000000 : 0x01000000);
                    break;
                default:
                    pixel = random() % 2 ? random() : grey ^ 1;
                    break;
            }
        }
    ExpectEncodedAsPlain(noise, "noise");
}

}  // namespace
