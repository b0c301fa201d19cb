/*
 * Tests decoding against the encoder: blocks are decoded into a picture and encoded again, and
 * must come back byte for byte. OneColourBlock is tested the other way round, on blocks encoded
 * from pictures whose greys are known.
 */
#include "capture/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "capture/encoder.h"
#include "capture/grey.h"
#include "support/tiles.h"

namespace {

using capture::kGreyOfIndex;
using capture::Picture;
using capture::PixelWord;

TEST(DecoderTest, BlocksOfAnyBytesRoundTrip) {
    const auto blocks = testing_support::MakeBlocks(0, 50);
    Picture picture(capture::kBlockSide, capture::kBlockSide);
    // One picture serves all the blocks, so DecodeBlock must overwrite each pixel or remains of
    // the block before would show. The bytes for encoding start from zero each time.
    for (std::size_t at = 0; at < blocks.size(); at += capture::kBlockBytes) {
        const auto block = std::span(blocks).subspan(at).first<capture::kBlockBytes>();
        capture::DecodeBlock(block, picture, 0, 0);
        std::array<std::byte, capture::kBlockBytes> again{};
        capture::EncodeBlock(picture, 0, 0, again);
        ASSERT_TRUE(std::equal(again.begin(), again.end(), block.begin())) << "block " << at / 64;
    }
}

// A block is one colour when all its pixels are one grey: each grey alone, and
// one pixel of another grey anywhere in any tile makes it not one.
TEST(DecoderTest, OneColourBlockSeesEveryPixel) {
    for (const PixelWord grey : kGreyOfIndex) {
        Picture block(capture::kBlockSide, capture::kBlockSide, grey);
        std::array<std::byte, capture::kBlockBytes> bytes{};
        capture::EncodeBlock(block, 0, 0, bytes);
        EXPECT_TRUE(capture::OneColourBlock(bytes)) << std::hex << grey;
        // The places touch all four 8 x 8 tiles: 0,0 is top left, 15,0 top right, 7,9 bottom left,
        // and 15,15 and 8,8 are bottom right.
        for (const auto& [x, y] : {std::pair{0, 0}, {15, 0}, {7, 9}, {15, 15}, {8, 8}})
            for (const PixelWord other : kGreyOfIndex) {
                // The same grey again would leave the block one colour, and the check below would
                // fail.
                if (other == grey) continue;
                Picture spotted = block;
                spotted.Set(x, y, other);
                std::array<std::byte, capture::kBlockBytes> spottedBytes{};
                capture::EncodeBlock(spotted, 0, 0, spottedBytes);
                EXPECT_FALSE(capture::OneColourBlock(spottedBytes))
                    << std::hex << grey << " with " << other << " at " << std::dec << x << "," << y;
            }
    }
}

}  // namespace
