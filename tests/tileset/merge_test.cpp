/*
 * Checks the one-shot merge of a capture into a tile set, using real files in a temporary
 * directory. The table-driven cases write tiles.bin and mosaro.bin as needed, merge, then compare
 * both the returned block count and the resulting bytes. The tests after them cover random data
 * against a slow reference merge, a repeated merge, an unreadable capture, a large tile set and a
 * deep working directory. Blocks are named by number, so an expected file reads as a list of ids.
 */
#include "tileset/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "io/posix_file.h"
#include "support/temp_dir.h"
#include "support/tiles.h"

namespace {

using Bytes = std::vector<std::byte>;
using testing_support::Concat;
using testing_support::MakeBlock;
using testing_support::MakeBlocks;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Ids may repeat and come in any order, which the consecutive run from MakeBlocks cannot express.
Bytes Blocks(std::initializer_list<std::uint32_t> ids) {
    Bytes blocks;
    for (const auto id : ids) {
        const auto block = MakeBlock(id);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    return blocks;
}

// The callers ask for fewer than 64 bytes, so the result is a partial block when placed after
// whole ones.
Bytes Junk(std::size_t count) {
    return Bytes(count, std::byte{0xA5});
}

// 90 blocks made of 12 distinct ones that first occur in the order 5, 0, 7, 2, 9, 4, 11, 6, 1, 8,
// 3, 10.
Bytes TwelveDistinct() {
    Bytes capture;
    for (std::uint32_t i = 0; i < 90; ++i) {
        // 7 and 12 share no factor, so i = 0 to 11 gives each id once: i = 1 gives 12 % 12 = 0 and
        // i = 2 gives 19 % 12 = 7. The other 78 blocks repeat that cycle.
        const auto block = MakeBlock((5 + 7 * i) % 12);
        capture.insert(capture.end(), block.begin(), block.end());
    }
    return capture;
}

// An absent optional means the file is not created, while an empty one creates a file of zero
// length. The count is the tile set's total after the merge, not the number of blocks added.
struct MergeCase {
    const char* name;
    std::optional<Bytes> tileSet;  // "tiles.bin" before, if any
    std::optional<Bytes> capture;  // "mosaro.bin", if any
    Bytes expected;                // "tiles.bin" after
    std::size_t count;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes.
void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class MergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, GivesTheExpectedTileSet) {
    const MergeCase& c = GetParam();
    TempDir dir;
    if (c.tileSet) WriteBytes(dir / "tiles.bin", *c.tileSet);
    if (c.capture) WriteBytes(dir / "mosaro.bin", *c.capture);
    EXPECT_EQ(tileset::UpdateTileSet(dir.Path()), c.count);
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), c.expected);
}

const Bytes kZeroBlocks(90 * 64);

// ModesMix stores ids 0 to 80 and captures 40 to 129: 41 blocks are already there, 49 are new, and
// 81 + 49 = 130. The partial-tail cases start from 64 + 36 = 100 bytes, and the 36 must go even
// when the capture brings nothing new. StoredDuplicatesStay counts both copies of block 1, since a
// merge removes no whole block that is already stored.
INSTANTIATE_TEST_SUITE_P(
    Files, MergeTest,
    testing::Values(
        MergeCase{"FirstCapture", std::nullopt, MakeBlocks(0, 90), MakeBlocks(0, 90), 90},
        MergeCase{"FirstCaptureIntoEmptyFile", Bytes{}, MakeBlocks(0, 81), MakeBlocks(0, 81), 81},
        MergeCase{"AllWhiteIsOneBlock", std::nullopt, kZeroBlocks, Bytes(64), 1},
        MergeCase{"TwelveDistinctInFirstSeenOrder", std::nullopt, TwelveDistinct(),
                  Blocks({5, 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10}), 12},
        MergeCase{"OnlyNewBlocksAreAppended", Blocks({1, 2, 3}), Blocks({9, 2, 8, 1, 9, 4}),
                  Blocks({1, 2, 3, 9, 8, 4}), 6},
        MergeCase{"PartialTailIsDroppedForANewBlock", Concat({Blocks({1}), Junk(36)}), Blocks({2}),
                  Blocks({1, 2}), 2},
        MergeCase{"PartialTailIsDroppedWithoutANewBlock", Concat({Blocks({1}), Junk(36)}),
                  Blocks({1}), Blocks({1}), 1},
        MergeCase{"StoredDuplicatesStay", Blocks({1, 1, 2}), Blocks({1, 3, 2, 3}),
                  Blocks({1, 1, 2, 3}), 4},
        MergeCase{"CaptureTailIsIgnored", Blocks({1}), Concat({Blocks({2, 3}), Junk(30)}),
                  Blocks({1, 2, 3}), 3},
        MergeCase{"NoCaptureAddsNothing", Concat({Blocks({4, 5}), Junk(10)}), std::nullopt,
                  Blocks({4, 5}), 2},
        MergeCase{"EmptyCaptureAddsNothing", Blocks({4}), Bytes{}, Blocks({4}), 1},
        MergeCase{"NeitherFile", std::nullopt, std::nullopt, Bytes{}, 0},
        MergeCase{"ModesMix", MakeBlocks(0, 81), MakeBlocks(40, 90), MakeBlocks(0, 130), 130}),
    [](const auto& info) { return std::string(info.param.name); });

// Blocks from a small alphabet of rows, as real graphics are: many blocks alike
// but for a few bytes, which is where a weak index would go wrong.
TEST(MergeTest, AgreesWithThePlainRuleOnManyLookalikeBlocks) {
    // The fixed seed makes a failing round repeat with the same data.
    std::mt19937 random(2024);
    for (int round = 0; round < 40; ++round) {
        TempDir dir;
        Bytes tileSet = testing_support::LookalikeBlocks(random, random() % 400);
        // Adds 0 to 63 bytes, always less than a block, so nearly every round also has a partial
        // tail to drop.
        tileSet.resize(tileSet.size() + random() % 64, std::byte{0x0F});
        const Bytes capture = testing_support::LookalikeBlocks(random, 90);
        WriteBytes(dir / "tiles.bin", tileSet);
        const Bytes expected = testing_support::MergedTheSlowWay(tileSet, capture);
        EXPECT_EQ(tileset::UpdateTileSet(capture, dir.Path()), expected.size() / 64);
        ASSERT_EQ(ReadBytes(dir / "tiles.bin"), expected) << "round " << round;
    }
}

TEST(MergeTest, TheSameCaptureTwiceAddsNothing) {
    TempDir dir;
    WriteBytes(dir / "mosaro.bin", TwelveDistinct());
    EXPECT_EQ(tileset::UpdateTileSet(dir.Path()), 12u);
    const Bytes first = ReadBytes(dir / "tiles.bin");
    // The return value is again the total of 12, so the unchanged bytes below are what show that
    // nothing was added.
    EXPECT_EQ(tileset::UpdateTileSet(dir.Path()), 12u);
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), first);
}

// Only a missing capture file means "nothing to add"; one that cannot be read
// is reported, so that a rip is never taken for done when its blocks were lost.
TEST(MergeTest, AnUnreadableCaptureFileIsReported) {
    TempDir dir;
    WriteBytes(dir / "tiles.bin", Blocks({1, 2}));
    // A directory under the capture's name exists but cannot be read as a file, and unlike
    // permission bits this also stops a test run as root.
    std::filesystem::create_directory(dir / "mosaro.bin");
    try {
        tileset::UpdateTileSet(dir.Path());
        FAIL() << "no error";
    } catch (const io::FileError& error) {
        EXPECT_STREQ(error.what(), "Cannot read mosaro.bin: Is a directory");
    }
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), Blocks({1, 2}));
}

TEST(MergeTest, MergesTheCaptureItIsGivenRatherThanTheFile) {
    TempDir dir;
    WriteBytes(dir / "mosaro.bin", Blocks({1, 2}));
    // The repeated block 3 is stored once, and blocks 1 and 2 from the file must not appear.
    EXPECT_EQ(tileset::UpdateTileSet(Blocks({3, 3, 4}), dir.Path()), 2u);
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), Blocks({3, 4}));
}

// A large tile set is read in chunks, by several threads at once; matches at
// and across chunk and part edges, and at the very end, must all be found.
TEST(MergeTest, FindsBlocksAnywhereInALargeTileSet) {
    TempDir dir;
    constexpr std::uint32_t kStored = 300000;
    WriteBytes(dir / "tiles.bin", MakeBlocks(0, kStored));
    // Only kStored + 5 and kStored are new. Ids 4095 and 4096 lie on either side of byte offset
    // 262144, and kStored - 1 is the last stored block.
    Bytes capture = Blocks({kStored + 5, 0, 4095, 4096, kStored - 1, kStored});
    // Adds the blocks on both sides of each split into 2, 3 or 4 equal parts; for 3 parts these
    // are 99999, 100000, 199999 and 200000. The middle pair comes up for both 2 and 4 parts, which
    // is harmless because repeats are merged once.
    for (std::uint32_t parts = 2; parts <= 4; ++parts)
        for (std::uint32_t part = 1; part < parts; ++part)
            for (const std::uint32_t id : {kStored * part / parts - 1, kStored * part / parts})
                capture = Concat({capture, MakeBlock(id)});
    // The two new blocks are appended in capture order, so 300005 comes before 300000.
    EXPECT_EQ(tileset::UpdateTileSet(capture, dir.Path()), kStored + 2);
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"),
              Concat({MakeBlocks(0, kStored), Blocks({kStored + 5, kStored})}));
}

TEST(MergeTest, AWorkingDirectoryOfAnyDepth) {
    TempDir dir;
    std::filesystem::path deep = dir.Path();
    while (deep.string().size() <= 600) deep /= std::string(60, 't');
    // Each component has 60 characters, within the usual name limit of 255, so only the whole path
    // is long.
    std::filesystem::create_directories(deep);
    std::size_t count = 0;
    {
        testing_support::WorkingDirectory inside(deep);
        WriteBytes("mosaro.bin", Blocks({1, 2}));
        // The default directory is an empty path, so both file names resolve against the working
        // directory.
        count = tileset::UpdateTileSet();
    }
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ReadBytes(deep / "tiles.bin"), Blocks({1, 2}));
}

}  // namespace
