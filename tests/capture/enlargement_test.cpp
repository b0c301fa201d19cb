/*
 * Tests recognising a whole-number enlargement of the 160 x 144 display by its size, and shrinking
 * it back. Size alone proves nothing about the pixels, so Shrink also checks that each cell has
 * one colour and names the place where that fails.
 */
#include "capture/enlargement.h"

#include <gtest/gtest.h>

#include "support/pgm.h"
#include "support/pictures.h"

namespace {

using capture::Picture;

struct SizeCase {
    int width, height, scale;
};

TEST(EnlargementTest, FindsExactMultiplesOfTheDisplay) {
    // Both sides must give the same factor: 320 x 144 is twice as wide but not twice as high, so
    // it yields 0. Zero and negative sizes yield 0 too, although -160 x -144 is in proportion.
    const SizeCase cases[] = {{160, 144, 1}, {320, 288, 2},  {480, 432, 3}, {640, 576, 4},
                              {320, 144, 0}, {160, 288, 0},  {161, 144, 0}, {168, 209, 0},
                              {0, 0, 0},     {-160, -144, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(capture::EnlargementOf(c.width, c.height), c.scale)
            << c.width << " x " << c.height;
}

TEST(EnlargementTest, ShrinksRealEnlargementsBackToTheDisplay) {
    for (const auto& name : {"acid2", "trn-stress", "tearing"}) {
        const Picture screen = testing_support::LoadScreen(name);
        for (const int scale : {1, 2, 3, 4})
            EXPECT_EQ(capture::Shrink(testing_support::Enlarged(screen, scale), scale), screen)
                << name << " at " << scale << "x";
    }
}

// One pixel of one cell off: smoothing leaves such cells at every edge.
TEST(EnlargementTest, RefusesACellOfMoreThanOneColourAndSaysWhere) {
    Picture enlarged = testing_support::Enlarged(testing_support::LoadScreen("acid2"), 3);
    // This changes pixel 173,304, in the last column and middle row of cell 57,101. The message
    // gives the cell's top left corner, 3 * 57 = 171 and 3 * 101 = 303, not the pixel.
    enlarged.Set(3 * 57 + 2, 3 * 101 + 1, 0x00777777);
    try {
        capture::Shrink(enlarged, 3);
        FAIL() << "an inexact enlargement was shrunk";
    } catch (const capture::NotExactEnlargement& error) {
        EXPECT_STREQ(error.what(),
                     "not an exact 3x enlargement: the 3 x 3 pixels at 171,303 are not all one "
                     "colour (smoothed when it was enlarged?)");
    }
}

TEST(EnlargementTest, RefusesAPictureSmallerThanTheScaleNeeds) {
    // Twice 160 is 320, so this width is one short.
    EXPECT_THROW(capture::Shrink(Picture(319, 288), 2), capture::NotExactEnlargement);
}

}  // namespace
