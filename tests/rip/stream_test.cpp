// A stream of PNG pictures on standard input, and pictures decoded on worker
// threads: the same bytes as the same pictures given as files, one at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "rip/png_stream.h"
#include "support/pgm.h"
#include "support/pictures.h"
#include "support/program.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using testing_support::Finished;
using testing_support::ReadBytes;
using testing_support::TempDir;

Finished RunRip(const fs::path& directory, std::vector<std::string> arguments,
                const fs::path& input = "/dev/null") {
    arguments.insert(arguments.begin(), {MOSARO_RIP, "-C", directory.string()});
    return testing_support::RunProgram(arguments, directory, input);
}

Bytes Concatenated(const std::vector<Bytes>& pictures) {
    Bytes stream;
    for (const Bytes& picture : pictures)
        stream.insert(stream.end(), picture.begin(), picture.end());
    return stream;
}

// Screenshot files, their bytes, and a tile set made from files alone.
class StreamTest : public testing::Test {
protected:
    StreamTest() : files_(testing_support::WriteEditedScreenshots(shots_.Path(), 6, 7)) {
        for (const auto& file : files_) pictures_.push_back(ReadBytes(file));
    }
    // tiles.bin and mosaro.bin of ripping these files, as files.
    std::pair<Bytes, Bytes> RipFiles(const std::vector<std::size_t>& which,
                                     std::vector<std::string> options = {"--bare"}) {
        TempDir out;
        for (const std::size_t i : which) options.push_back(files_[i]);
        EXPECT_EQ(RunRip(out.Path(), options).status, 0);
        return {ReadBytes(out / "tiles.bin"), ReadBytes(out / "mosaro.bin")};
    }
    // The same from a stream of these bytes on standard input.
    Finished RipStream(const Bytes& stream, const TempDir& out,
                       std::vector<std::string> options = {"--bare", "-"}) {
        testing_support::WriteBytes(shots_ / "stream", stream);
        return RunRip(out.Path(), options, shots_ / "stream");
    }

    TempDir shots_;
    std::vector<std::string> files_;
    std::vector<Bytes> pictures_;
};

TEST_F(StreamTest, GivesTheSameBytesAsTheSamePicturesAsFiles) {
    TempDir out;
    const Finished run = RipStream(Concatenated(pictures_), out);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto [tiles, capture] = RipFiles({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(ReadBytes(out / "tiles.bin"), tiles);
    EXPECT_EQ(ReadBytes(out / "mosaro.bin"), capture);
    EXPECT_EQ(run.out.find("-:1: "), 0u) << run.out;
    EXPECT_NE(run.out.find("\n-:6: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Ripped 6 of 6 files"), std::string::npos) << run.out;
}

// A damaged picture mid-stream is skipped with its reason; the pictures
// before and after it are ripped.
TEST_F(StreamTest, ADamagedPictureIsSkippedAndTheRestRipped) {
    struct Case {
        const char* name;
        Bytes (*damage)(Bytes picture);
        const char* reason;
    };
    const Case cases[] = {
        {"cut short",
         [](Bytes p) { return Bytes(p.begin(), p.begin() + static_cast<long>(p.size() / 2)); },
         "-:2: skipped: "},
        {"a chunk's length broken",
         [](Bytes p) {
             p[33] = std::byte{0xFF};  // the length of the chunk after IHDR
             return p;
         },
         "-:2: skipped: damaged chunk"},
        {"a data byte changed",
         [](Bytes p) {
             p[p.size() - 20] ^= std::byte{0x55};
             return p;
         },
         "-:2: skipped: "},
        {"not a picture at all", [](Bytes) { return Bytes(300, std::byte{'x'}); },
         "-:2: skipped: 300 bytes that are not a PNG picture"},
    };
    const auto [tiles, capture] = RipFiles({0, 2, 3});
    for (const Case& c : cases) {
        TempDir out;
        const Finished run = RipStream(
            Concatenated({pictures_[0], c.damage(pictures_[1]), pictures_[2], pictures_[3]}), out);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.out.find("Ripped 3 of 4 files"), std::string::npos)
            << c.name << ": " << run.out;
        EXPECT_EQ(ReadBytes(out / "tiles.bin"), tiles) << c.name;
        EXPECT_EQ(ReadBytes(out / "mosaro.bin"), capture) << c.name;
    }
}

TEST_F(StreamTest, RepeatsAreNotDecodedAgain) {
    TempDir out;
    const Finished run = RipStream(
        Concatenated({pictures_[0], pictures_[0], pictures_[0], pictures_[1], pictures_[1]}), out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("-:2: a repeat of the picture before\n-:3: a repeat"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("3 repeats of the picture before, not decoded again"), std::string::npos)
        << run.out;
    EXPECT_EQ(ReadBytes(out / "tiles.bin"), RipFiles({0, 1}).first);
}

// A slow picture (large, enlarged) before quick ones: the threads finish them
// out of order, and the merge keeps the input's.
TEST_F(StreamTest, TheMergeKeepsTheInputsOrderWhateverTheThreadsDo) {
    const fs::path slow = shots_ / "slow.png";
    testing_support::WriteBytes(slow, testing_support::EncodePng(testing_support::Enlarged(
                                          testing_support::LoadScreen("acid2"), 8)));
    files_.push_back(slow.string());
    const auto [tiles, capture] = RipFiles({6, 0, 1, 2}, {"--jobs", "1"});
    for (int run = 0; run < 3; ++run) {
        const auto [threaded, threadedCapture] = RipFiles({6, 0, 1, 2}, {"--jobs", "4"});
        EXPECT_EQ(threaded, tiles);
        EXPECT_EQ(threadedCapture, capture);
    }
}

// The framing of a stream, picture by picture: true for a picture, false for
// a damaged stretch.
TEST(PngStreamTest, SplitsAStreamIntoItsPictures) {
    const Bytes picture = testing_support::EncodePng(testing_support::LoadScreen("acid2"));
    const Bytes cut(picture.begin(), picture.begin() + 100);
    struct Case {
        const char* name;
        std::vector<Bytes> parts;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"two pictures", {picture, picture}, {true, true}},
        {"other bytes before", {Bytes(10, std::byte{1}), picture}, {false, true}},
        {"cut short at the end", {picture, cut}, {true, false}},
        {"cut short before another", {cut, picture}, {false, true}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        testing_support::WriteBytes(dir / "stream", Concatenated(c.parts));
        const int fd = ::open((dir / "stream").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        rip::PngStream stream(fd, "stream");
        std::vector<bool> got;
        while (const auto next = stream.Next()) {
            got.push_back(next->damage.empty());
            if (next->damage.empty()) {
                EXPECT_EQ(next->bytes, picture) << c.name;
            }
        }
        ::close(fd);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace
