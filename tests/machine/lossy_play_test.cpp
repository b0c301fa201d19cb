// Real play coded as a user's recording is: enlarged sharply or smoothly, by
// a whole number or not, coded lossily, and damaged in the file. Whatever
// the coding, tiles.bin gets only blocks that the machine drew; most of them
// are still read surely.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <set>

#include "capture/grey.h"
#include "machine/plays.h"
#include "support/rip_in_process.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Block = std::array<std::byte, 64>;

// A play's first 150 frames: enough for its scrolling, its sprites and
// (Galactic Armada's) its story pages.
constexpr int kFrames = 150;

std::set<Block> BlocksOf(const fs::path& tileSet) {
    std::ifstream in(tileSet, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::set<Block> blocks;
    for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64) {
        Block block;
        std::memcpy(block.data(), bytes.data() + at, 64);
        blocks.insert(block);
    }
    return blocks;
}

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Bytes of the file overwritten with noise, in its second half: what a bad
// disk or a cut download does.
void Damage(const fs::path& file, std::size_t bytes, std::uint32_t seed) {
    std::fstream video(file, std::ios::in | std::ios::out | std::ios::binary);
    video.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(video.tellg());
    std::mt19937 random(seed);
    video.seekp(static_cast<std::streamoff>(size / 2 + random() % (size / 2 - bytes)));
    for (std::size_t i = 0; i < bytes; ++i) video.put(static_cast<char>(random()));
}

struct Coding {
    const char* name;
    const char* filter;  // ffmpeg's, on the 160 x 144 frames
    const char* codec;
    const char* file;
    std::size_t damage;  // bytes overwritten, none when 0
};

const Coding kCodings[] = {
    {"3x sharp, H.264", "scale=480:432:flags=neighbor", "-c:v libx264 -pix_fmt yuv420p -crf 23",
     "play.mkv", 0},
    {"3x smooth, H.264", "scale=480:432:flags=bicubic", "-c:v libx264 -pix_fmt yuv420p -crf 23",
     "play.mkv", 0},
    {"2.5x smooth, H.264", "scale=400:360", "-c:v libx264 -pix_fmt yuv420p -crf 23", "play.mkv", 0},
    {"3x smooth, lossless", "scale=480:432:flags=bilinear", "-c:v ffv1", "play.mkv", 0},
    {"3x sharp, H.264 in MPEG-TS, 2 KB damaged", "scale=480:432:flags=neighbor",
     "-c:v libx264 -pix_fmt yuv420p -crf 23 -g 50", "play.ts", 2048},
    // No decoder notices: only the cluster's sum does.
    {"3x sharp, H.264 in Matroska, 16 bytes damaged", "scale=480:432:flags=neighbor",
     "-c:v libx264 -pix_fmt yuv420p -crf 23 -g 50", "play.mkv", 16},
};

class LossyPlayTest : public testing::TestWithParam<machine::Play (*)()> {};

}  // namespace

namespace machine {
// A play reads as its name, not as the address of what records it.
void PrintTo(Play (*play)(), std::ostream* out) {
    *out << play().name;
}
}  // namespace machine

namespace {

TEST_P(LossyPlayTest, OnlyBlocksTheMachineDrewAreMerged) {
    const machine::Play play = machine::Lasting(GetParam()(), kFrames);
    const testing_support::TempDir frames, truth;
    std::vector<std::string> files = {"-C", truth.Path().string()};
    const std::vector<machine::Frame> recorded = machine::Record(play);
    for (std::size_t t = 0; t < recorded.size(); ++t) {
        const fs::path file = frames / ("frame" + std::to_string(1000 + t) + ".png");
        testing_support::WriteBytes(file,
                                    testing_support::EncodePng(machine::PictureOf(recorded[t])));
        files.push_back(file.string());
    }
    // The truth: the frames as the machine drew them, ripped plainly.
    ASSERT_EQ(testing_support::RipInProcess(files).status, 0);
    const std::set<Block> drawn = BlocksOf(truth / "tiles.bin");
    for (const Coding& coding : kCodings) {
        SCOPED_TRACE(coding.name);
        const testing_support::TempDir work;
        const fs::path video = work / coding.file;
        Shell("ffmpeg -loglevel error -framerate 20 -i " + (frames / "frame1%03d.png").string() +
              " -vf " + coding.filter + " " + coding.codec + " " + video.string());
        if (coding.damage != 0) Damage(video, coding.damage, 7);
        const testing_support::RipResult run =
            testing_support::RipInProcess({"-C", work.Path().string(), video.string()});
        ASSERT_NE(run.out.find("Ripped"), std::string::npos) << run.err;
        const std::set<Block> merged = BlocksOf(work / "tiles.bin");
        std::size_t foreign = 0;
        for (const Block& block : merged) foreign += !drawn.contains(block);
        std::cout << play.name << ", " << coding.name << ": " << merged.size() << " of "
                  << drawn.size() << " blocks, " << foreign << " foreign\n";
        EXPECT_EQ(foreign, 0u);
        // Damage takes the frames to the next key frame with it.
        EXPECT_GE(merged.size() * 4, drawn.size() * (coding.damage == 0 ? 3 : 2));
    }
}

std::string PlayName(const testing::TestParamInfo<machine::Play (*)()>& info) {
    std::string name = info.param().name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Plays, LossyPlayTest,
                         testing::Values(machine::RexRunner, machine::GalacticArmada,
                                         machine::Carazu, machine::HillZone),
                         PlayName);

}  // namespace
