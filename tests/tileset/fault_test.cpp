#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "io/posix_file.h"
#include "support/child.h"
#include "support/temp_dir.h"
#include "support/tiles.h"
#include "tileset/merge.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using testing_support::MakeBlocks;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

bool StartsWith(const Bytes& bytes, const Bytes& prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

TEST(TileSetFaultTest, ADirectoryInItsPlaceIsReportedAndLeftAlone) {
    TempDir dir;
    fs::create_directory(dir / "tiles.bin");
    WriteBytes(dir / "tiles.bin" / "keep", MakeBlocks(0, 1));
    try {
        tileset::UpdateTileSet(MakeBlocks(0, 90), dir.Path());
        FAIL() << "no error";
    } catch (const io::FileError& error) {
        EXPECT_STREQ(error.what(), "Cannot open tiles.bin: Is a directory");
    }
    EXPECT_EQ(ReadBytes(dir / "tiles.bin" / "keep"), MakeBlocks(0, 1));
}

TEST(TileSetFaultTest, AnUnreadableTileSetIsNotTakenForAnEmptyOne) {
    TempDir dir;
    WriteBytes(dir / "tiles.bin", MakeBlocks(0, 5));
    const int status = testing_support::RunUnprivileged(dir.Path(), [&] {
        fs::permissions(dir / "tiles.bin", fs::perms::none);
        return testing_support::FileErrorStatus(
            [&] { tileset::UpdateTileSet(MakeBlocks(100, 90), dir.Path()); },
            "Cannot open tiles.bin: Permission denied");
    });
    EXPECT_EQ(status, 0);
    // Not run as root, the child was this user: the file is ours to read again.
    fs::permissions(dir / "tiles.bin", fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), MakeBlocks(0, 5));
}

struct WriteFault {
    const char* name;
    std::size_t tail;  // bytes of a partial block after the stored ones
};
void PrintTo(const WriteFault& c, std::ostream* out) {
    *out << c.name;
}

class WriteFaultTest : public testing::TestWithParam<WriteFault> {};

// A write that fails part way (a full disk, a quota) leaves the old whole blocks.
TEST_P(WriteFaultTest, KeepsTheOldWholeBlocks) {
    TempDir dir;
    const Bytes old = MakeBlocks(0, 1000);
    Bytes onDisk = old;
    onDisk.resize(old.size() + GetParam().tail, std::byte{0x5A});
    WriteBytes(dir / "tiles.bin", onDisk);
    const int status = testing_support::RunWithFileSizeLimit(old.size() + 100, [&] {
        return testing_support::FileErrorStatus(
            [&] { tileset::UpdateTileSet(MakeBlocks(5000, 90), dir.Path()); },
            "Cannot write tiles.bin: File too large");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(dir / "tiles.bin"), old);
    EXPECT_EQ(tileset::UpdateTileSet(MakeBlocks(5000, 90), dir.Path()), 1090u);
}

INSTANTIATE_TEST_SUITE_P(Tails, WriteFaultTest,
                         testing::Values(WriteFault{"WholeBlocks", 0},
                                         WriteFault{"PartialTail", 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Kills a process that merges again and again at random moments, measured
// from its report that a merge is done (none at all in some rounds): whatever
// the moment, the tile set keeps every block it had, and the next merge
// repairs a partial tail.
TEST(TileSetFaultTest, AKillAtAnyMomentLosesNoStoredBlock) {
    TempDir dir;
    WriteBytes(dir / "tiles.bin", MakeBlocks(0, 200000));
    std::mt19937 random(12345);
    std::uint32_t nextId = 1'000'000;
    int roundsThatMerged = 0;
    for (int round = 0; round < 40; ++round) {
        const Bytes before = ReadBytes(dir / "tiles.bin");
        int merged[2];
        ASSERT_EQ(::pipe(merged), 0);
        const pid_t child = testing_support::StartChild([&] {
            ::close(merged[0]);
            for (std::uint32_t id = nextId;; id += 90) {
                tileset::UpdateTileSet(MakeBlocks(id, 90), dir.Path());
                if (::write(merged[1], "m", 1) != 1) return 1;
            }
            return 0;
        });
        ::close(merged[1]);
        // Reports to wait for: 0 kills during the first merge, 1 or 2 during a later one.
        const int reports = static_cast<int>(random() % 3);
        char report;
        for (int i = 0; i < reports; ++i) ASSERT_EQ(::read(merged[0], &report, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(child, SIGKILL);
        ASSERT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);
        ::close(merged[0]);

        const Bytes after = ReadBytes(dir / "tiles.bin");
        ASSERT_TRUE(StartsWith(after, before)) << "round " << round;
        if (reports > 0) {
            ASSERT_GT(after.size(), before.size()) << "a reported merge was lost";
        }
        roundsThatMerged += after.size() > before.size();
        nextId += 1'000'000;
        const std::size_t count = tileset::UpdateTileSet(MakeBlocks(nextId - 1, 1), dir.Path());
        const Bytes repaired = ReadBytes(dir / "tiles.bin");
        ASSERT_EQ(repaired.size() % 64, 0u) << "round " << round;
        ASSERT_EQ(repaired.size(), count * 64);
        ASSERT_TRUE(
            StartsWith(repaired, Bytes(after.begin(), after.begin() + after.size() / 64 * 64)));
    }
    EXPECT_GT(roundsThatMerged, 0);
}

// Two processes merge overlapping captures into one directory at once; every
// block of both ends up in the tile set exactly once.
TEST(TileSetFaultTest, ConcurrentMergesKeepEveryBlockOnce) {
    TempDir dir;
    constexpr int kRounds = 60;
    const auto captureOf = [](std::uint32_t process, int round) {
        // 60 blocks of its own and 30 that the other process merges in the same round.
        return testing_support::Concat(
            {MakeBlocks(process * 100000 + round * 60, 60), MakeBlocks(900000 + round * 30, 30)});
    };
    std::vector<pid_t> children;
    for (std::uint32_t process = 1; process <= 2; ++process)
        children.push_back(testing_support::StartChild([&, process] {
            for (int round = 0; round < kRounds; ++round)
                tileset::UpdateTileSet(captureOf(process, round), dir.Path());
            return 0;
        }));
    for (const pid_t child : children) ASSERT_EQ(testing_support::WaitChild(child), 0);

    const Bytes tileSet = ReadBytes(dir / "tiles.bin");
    ASSERT_EQ(tileSet.size(), std::size_t{64} * kRounds * (60 + 60 + 30));
    const auto key = [](const Bytes& blocks, std::size_t at) {
        return std::string(reinterpret_cast<const char*>(blocks.data() + at), 64);
    };
    std::map<std::string, int> seen;
    for (std::size_t at = 0; at < tileSet.size(); at += 64) ++seen[key(tileSet, at)];
    for (std::uint32_t process = 1; process <= 2; ++process)
        for (int round = 0; round < kRounds; ++round) {
            const Bytes capture = captureOf(process, round);
            for (std::size_t at = 0; at < capture.size(); at += 64)
                ASSERT_EQ(seen[key(capture, at)], 1);
        }
}

}  // namespace
