// Matroska's cluster sums, on files that ffmpeg writes: a few bytes
// overwritten anywhere in a cluster are found there and nowhere else.
#include "video/matroska_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Where each cluster starts: its ID's four bytes.
std::vector<std::size_t> ClusterStarts(const std::vector<std::byte>& file) {
    const std::byte id[] = {std::byte{0x1F}, std::byte{0x43}, std::byte{0xB6}, std::byte{0x75}};
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 4 <= file.size(); ++at)
        if (std::equal(id, id + 4, file.begin() + static_cast<std::ptrdiff_t>(at)))
            starts.push_back(at);
    return starts;
}

// A short recording of screens, in Matroska with or without its sums.
std::vector<std::byte> Recording(const TempDir& dir, bool sums) {
    const std::vector<std::string> shots =
        testing_support::WriteEditedScreenshots(dir.Path(), 40, 5);
    for (std::size_t n = 0; n < shots.size(); ++n)
        fs::rename(shots[n], dir / ("frame" + std::to_string(100 + n) + ".png"));
    const fs::path video = dir / "play.mkv";
    const std::string command = "ffmpeg -loglevel error -framerate 10 -i " +
                                (dir / "frame1%02d.png").string() +
                                " -c:v libx264 -g 10 -cluster_time_limit 500 -write_crc32 " +
                                (sums ? "1 " : "0 ") + video.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return testing_support::ReadBytes(video);
}

TEST(MatroskaChecksTest, FindsTheClusterWhoseBytesWereOverwritten) {
    TempDir dir;
    std::vector<std::byte> file = Recording(dir, true);
    const std::vector<std::size_t> clusters = ClusterStarts(file);
    ASSERT_GE(clusters.size(), 3u);
    const fs::path video = dir / "play.mkv";
    {
        video::MatroskaChecks whole(video);
        for (std::size_t at = 0; at < file.size(); at += 97) EXPECT_FALSE(whole.Damaged(at)) << at;
    }
    // 16 bytes in the middle of the second cluster.
    const std::size_t from = clusters[1], to = clusters[2], middle = (from + to) / 2;
    for (std::size_t i = 0; i < 16; ++i) file[middle + i] ^= std::byte{0x5A};
    testing_support::WriteBytes(video, file);
    video::MatroskaChecks checks(video);
    for (std::size_t at = 0; at < file.size(); at += 97)
        EXPECT_EQ(checks.Damaged(at).has_value(), at >= from && at < to) << at;
    EXPECT_EQ(checks.Damaged(middle), 0u);
}

// What cannot be checked is not called damaged: clusters without sums, a
// file cut short, and a file that is no Matroska.
TEST(MatroskaChecksTest, WhatCarriesNoSumIsNeverDamaged) {
    TempDir dir;
    std::vector<std::byte> file = Recording(dir, false);
    const std::vector<std::size_t> clusters = ClusterStarts(file);
    ASSERT_GE(clusters.size(), 3u);
    const std::size_t middle = (clusters[1] + clusters[2]) / 2;
    for (std::size_t i = 0; i < 16; ++i) file[middle + i] ^= std::byte{0x5A};
    const struct {
        const char* name;
        std::vector<std::byte> bytes;
    } cases[] = {
        {"no sums", file},
        {"cut short", std::vector<std::byte>(file.begin(), file.begin() + 40)},
        {"no Matroska", std::vector<std::byte>(1000, std::byte{0x1A})},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        testing_support::WriteBytes(dir / "other.mkv", c.bytes);
        video::MatroskaChecks checks(dir / "other.mkv");
        for (std::size_t at = 0; at < file.size(); at += 97)
            EXPECT_FALSE(checks.Damaged(static_cast<std::int64_t>(at))) << c.name << " " << at;
    }
}

}  // namespace
