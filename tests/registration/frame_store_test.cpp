// Frames past the store's budget wait in a file and come back as they went.
#include "registration/frame_store.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using registration::FrameStore;
using registration::PlaneFrame;

constexpr int kWidth = 160, kHeight = 144;

std::vector<std::uint8_t> Noise(std::mt19937& random) {
    std::vector<std::uint8_t> shades(kWidth * kHeight);
    // Runs of a shade, and some uniform lines, so that texture varies.
    std::uniform_int_distribution<int> shade(0, 3), run(1, 40);
    for (std::size_t i = 0; i < shades.size();) {
        const auto value = static_cast<std::uint8_t>(shade(random));
        for (int n = run(random); n > 0 && i < shades.size(); --n) shades[i++] = value;
    }
    return shades;
}

void ExpectSameFrame(const PlaneFrame& a, const PlaneFrame& b) {
    for (int y = 0; y < kHeight; ++y) {
        ASSERT_EQ(a.Textured(y), b.Textured(y)) << y;
        for (int piece = 0; piece < a.Pieces(); ++piece)
            ASSERT_EQ(a.PieceTextured(y, piece), b.PieceTextured(y, piece)) << y;
        for (int w = 0; w < a.Words(); ++w)
            ASSERT_TRUE(a.Low(y)[w] == b.Low(y)[w] && a.High(y)[w] == b.High(y)[w]) << y;
        // Past the line's ends too, where a shifted read looks.
        for (int dx : {-63, 63}) {
            std::uint64_t la[3], ha[3], lb[3], hb[3];
            a.Shifted(y, dx, la, ha);
            b.Shifted(y, dx, lb, hb);
            for (int w = 0; w < a.Words(); ++w) ASSERT_TRUE(la[w] == lb[w] && ha[w] == hb[w]);
        }
    }
}

TEST(FrameStoreTest, FramesPastTheBudgetComeBackFromTheFileAsTheyWent) {
    std::mt19937 random(4);
    std::vector<std::vector<std::uint8_t>> given;
    FrameStore store(kWidth, kHeight, 3, testing::TempDir());
    for (int t = 0; t < 700; ++t) {  // more than the store reads back at once
        given.push_back(Noise(random));
        store.Add(PlaneFrame(given.back(), kWidth, kHeight));
    }
    ASSERT_EQ(store.size(), given.size());
    // In order, backwards and at random, as walks and votes ask.
    std::vector<std::size_t> asked;
    for (std::size_t t = 0; t < given.size(); ++t) asked.push_back(t);
    for (std::size_t t = given.size(); t-- > 0;) asked.push_back(t);
    for (int i = 0; i < 200; ++i) asked.push_back(random() % given.size());
    for (const std::size_t t : asked) {
        SCOPED_TRACE(t);
        ExpectSameFrame(*store[t], PlaneFrame(given[t], kWidth, kHeight));
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(FrameStoreTest, AFolderWhereFramesCannotBeKeptIsNamed) {
    std::mt19937 random(5);
    const std::string folder = testing::TempDir() + "no-such-folder";
    FrameStore store(kWidth, kHeight, 1, folder);
    store.Add(PlaneFrame(Noise(random), kWidth, kHeight));  // held in memory
    try {
        store.Add(PlaneFrame(Noise(random), kWidth, kHeight));
        FAIL() << "kept in a folder that is not there";
    } catch (const io::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot keep the session's frames in " + folder + ": No such file or directory");
    }
}

}  // namespace
