// Which frames damage spoils, told by the frames' times while a decoder on
// every core gives frames out long after their packets were read.
#include "video/damaged_stretches.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using video::DamagedStretches;

constexpr double kFrame = 1.0 / 60;

// Reads the frames of 60 a second from `from` to before `to`, a key frame
// each second.
void ReadFrames(DamagedStretches& stretches, double from, double to) {
    for (int n = static_cast<int>(from * 60 + 0.5); n < static_cast<int>(to * 60 + 0.5); ++n)
        stretches.Read(n * kFrame, n % 60 == 0);
}

std::vector<double> Spoiled(const DamagedStretches& stretches, double to) {
    std::vector<double> spoiled;
    for (int n = 0; n < static_cast<int>(to * 60 + 0.5); ++n)
        if (stretches.Spoils(n * kFrame)) spoiled.push_back(n * kFrame);
    return spoiled;
}

// The seconds of whole frames from `from` to before `to`.
std::vector<double> Frames(double from, double to) {
    std::vector<double> frames;
    for (int n = static_cast<int>(from * 60 + 0.5); n < static_cast<int>(to * 60 + 0.5); ++n)
        frames.push_back(n * kFrame);
    return frames;
}

TEST(DamagedStretchesTest, ContainerDamageSpoilsItsKeyFramesStretchOnly) {
    // The decoder is 16 frames behind the reading when the demuxer steps
    // over damage after the frame at 1.167 s; the video goes on at 2 s.
    DamagedStretches stretches;
    ReadFrames(stretches, 0, 1.17);
    stretches.Decoded(0.9);
    stretches.InContainer();
    ReadFrames(stretches, 2, 3);
    EXPECT_EQ(Spoiled(stretches, 3), Frames(1, 2));
}

TEST(DamagedStretchesTest, AFrameFoundDamagedSpoilsUpToTheKeyFrameAfterIt) {
    DamagedStretches stretches;
    ReadFrames(stretches, 0, 2.5);  // the key frame at 2 s is read already
    stretches.Decoded(1.15);
    stretches.InDecoding(1.15);
    EXPECT_EQ(Spoiled(stretches, 3), Frames(1, 2));
}

TEST(DamagedStretchesTest, DamageADecoderLogsSpoilsFromTheOldestFrameInTheWorks) {
    // A decoder's thread says a frame is damaged, not which: any of those
    // read and not yet decoded may be, and those drawn from them.
    DamagedStretches stretches;
    ReadFrames(stretches, 0, 2.5);
    stretches.Decoded(1.2);
    stretches.InDecoding(2.5);
    EXPECT_TRUE(stretches.Spoils(1.2 + kFrame));
    EXPECT_FALSE(stretches.Spoils(0.95)) << "a stretch of its own key frame";
    EXPECT_TRUE(stretches.Spoils(2.9)) << "no key frame read since";
    ReadFrames(stretches, 2.5, 3.5);
    EXPECT_FALSE(stretches.Spoils(3)) << "the key frame after it starts afresh";
}

TEST(DamagedStretchesTest, DamageBeforeAnyKeyFrameSpoilsFromTheStart) {
    DamagedStretches stretches;
    stretches.InContainer();
    stretches.Read(0.5, false);
    EXPECT_TRUE(stretches.Spoils(0));
    stretches.Read(1, true);
    EXPECT_FALSE(stretches.Spoils(1));
    EXPECT_FALSE(DamagedStretches().Spoils(0)) << "nothing is spoiled without damage";
}

}  // namespace
