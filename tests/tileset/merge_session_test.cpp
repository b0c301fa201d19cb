#include "tileset/merge_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "io/posix_file.h"
#include "support/child.h"
#include "support/temp_dir.h"
#include "support/tiles.h"
#include "tileset/merge.h"
#include "tileset/stored_blocks.h"
#include "tileset/tileset_file.h"

namespace {

using Bytes = std::vector<std::byte>;
using testing_support::Concat;
using testing_support::MakeBlocks;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// A run of merges in one session leaves the same tile set, and reports the
// same new blocks, as merging each capture on its own by the plain rule.
TEST(MergeSessionTest, AgreesWithThePlainRuleCaptureByCapture) {
    std::mt19937 random(77);
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        Bytes expected = testing_support::LookalikeBlocks(random, random() % 300);
        expected.resize(expected.size() + random() % 64, std::byte{0x33});  // a partial tail
        WriteBytes(dir / "tiles.bin", expected);
        {
            tileset::MergeSession session(dir.Path());
            for (int capture = 0; capture < 8; ++capture) {
                const Bytes blocks = testing_support::LookalikeBlocks(random, 90);
                const std::size_t before = expected.size() / 64;
                expected = testing_support::MergedTheSlowWay(expected, blocks);
                ASSERT_EQ(session.Merge(blocks), expected.size() / 64 - before);
                ASSERT_EQ(session.BlockCount(), expected.size() / 64);
                // Each block's number points at its own bytes in the tile set.
                const std::vector<std::uint32_t> numbers = session.Numbers(blocks);
                ASSERT_EQ(numbers.size(), blocks.size() / 64);
                for (std::size_t n = 0; n < numbers.size(); ++n)
                    ASSERT_TRUE(std::equal(blocks.begin() + n * 64, blocks.begin() + n * 64 + 64,
                                           expected.begin() + numbers[n] * 64))
                        << "block " << n;
            }
            session.Finish();
        }
        ASSERT_EQ(ReadBytes(dir / "tiles.bin"), expected) << "round " << round;
    }
}

TEST(MergeSessionTest, StartsAMissingTileSet) {
    TempDir dir;
    tileset::MergeSession session(dir.Path());
    EXPECT_EQ(session.Merge(MakeBlocks(0, 5)), 5u);
    EXPECT_EQ(session.Merge(MakeBlocks(3, 5)), 3u);
    session.Finish();
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), MakeBlocks(0, 8));
}

// The lock is held only while the session reads and merges: between merges
// another process merges without waiting, and the session's next merge knows
// the blocks it appended without reading the tile set again.
TEST(MergeSessionTest, LetsOthersMergeInBetweenAndKnowsTheirBlocks) {
    TempDir dir;
    int busy = 0;
    tileset::MergeSession session(dir.Path(), [&] { ++busy; });
    EXPECT_EQ(session.Merge(MakeBlocks(0, 10)), 10u);
    const int other = testing_support::RunInChild([&] {
        tileset::LockWait never{.most = std::chrono::milliseconds(0)};
        tileset::TileSetFile tileSet(dir.Path(), never);  // TileSetBusy if the lock were held
        return tileset::UpdateTileSet(MakeBlocks(5, 10), tileSet) == 15 ? 0 : 1;
    });
    ASSERT_EQ(other, 0) << "the other merge could not have the lock at once";
    EXPECT_EQ(session.Merge(MakeBlocks(12, 10)), 7u);
    EXPECT_EQ(session.BlockCount(), 22u);
    session.Finish();
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), MakeBlocks(0, 22));
}

// A tile set cut short by hand between two merges is read again whole, so no
// block that is gone counts as stored.
TEST(MergeSessionTest, ATileSetCutShortIsReadAgain) {
    TempDir dir;
    tileset::MergeSession session(dir.Path());
    session.Merge(MakeBlocks(0, 10));
    std::filesystem::resize_file(dir / "tiles.bin", 4 * 64);
    EXPECT_EQ(session.Merge(MakeBlocks(0, 6)), 2u);
    session.Finish();
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), MakeBlocks(0, 6));
}

TEST(MergeSessionTest, SaysWhenItMustWaitForTheLock) {
    TempDir dir;
    auto holder = std::make_unique<tileset::TileSetFile>(dir.Path());
    int busy = 0;
    std::promise<void> said;
    std::thread release([&, heard = said.get_future()] {
        heard.wait_for(std::chrono::seconds(5));  // lets go even if it is never said
        holder.reset();
    });
    tileset::MergeSession session(dir.Path(), [&] {
        ++busy;
        said.set_value();
    });
    release.join();
    EXPECT_EQ(busy, 1);
}

// Killed part way through a run, the tile set keeps every capture merged so
// far, even though the session never finished. The kill may cut the write of
// the next capture short: its blocks that made it are still its first new
// ones, and a partial block is cut by the next merge.
TEST(MergeSessionTest, AKilledRunKeepsTheCapturesMergedSoFar) {
    TempDir dir;
    WriteBytes(dir / "tiles.bin", MakeBlocks(0, 1000));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = testing_support::StartChild([&] {
        tileset::MergeSession session(dir.Path());
        for (std::uint32_t capture = 0;; ++capture) {
            session.Merge(MakeBlocks(10'000 + capture * 90, 90));
            if (::write(report[1], &capture, sizeof capture) != sizeof capture) return 1;
        }
    });
    ::close(report[1]);
    std::uint32_t merged = 0;
    for (int i = 0; i < 50; ++i) ASSERT_EQ(::read(report[0], &merged, sizeof merged), 4);
    ::kill(child, SIGKILL);
    ::close(report[0]);
    ASSERT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);

    const std::size_t kept = ReadBytes(dir / "tiles.bin").size() / 64;
    const std::size_t reported = 1000 + (merged + 1) * 90;
    ASSERT_GE(kept, reported);
    EXPECT_EQ(tileset::UpdateTileSet(MakeBlocks(9'000, 1), dir.Path()), kept + 1);
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"),
              Concat({MakeBlocks(0, 1000), MakeBlocks(10'000, kept - 1000), MakeBlocks(9'000, 1)}));
}

// Added in uneven pieces that cross the store's chunks and make its index grow.
TEST(StoredBlocksTest, FindsEveryBlockAddedAndNoOther) {
    tileset::StoredBlocks stored;
    stored.Reserve(100);
    const Bytes blocks = MakeBlocks(0, 40'000);
    std::mt19937 random(3);
    for (std::size_t at = 0; at < blocks.size();) {
        const std::size_t piece = std::min<std::size_t>(64 * (random() % 9000), blocks.size() - at);
        stored.Add(std::span(blocks).subspan(at, piece));
        at += piece;
    }
    ASSERT_EQ(stored.Count(), 40'000u);
    for (std::size_t at = 0; at < blocks.size(); at += 64)
        ASSERT_TRUE(stored.Contains(std::span(blocks).subspan(at).first<64>())) << at / 64;
    const Bytes others = MakeBlocks(40'000, 5'000);
    for (std::size_t at = 0; at < others.size(); at += 64)
        ASSERT_FALSE(stored.Contains(std::span(others).subspan(at).first<64>())) << at / 64;
}

TEST(ReadTileSetTest, GivesTheWholeBlocksAndRefusesAMissingFile) {
    TempDir dir;
    try {
        tileset::ReadTileSet(dir.Path());
        ADD_FAILURE() << "a missing tile set was read";
    } catch (const io::FileError& error) {
        EXPECT_STREQ(error.what(), "Cannot read tiles.bin: No such file or directory");
    }
    EXPECT_TRUE(testing_support::FileNames(dir.Path()).empty()) << "reading created a file";
    WriteBytes(dir / "tiles.bin", Concat({MakeBlocks(0, 3), Bytes(10, std::byte{1})}));
    EXPECT_EQ(tileset::ReadTileSet(dir.Path()), MakeBlocks(0, 3));
}

}  // namespace
