// A stream of PNG pictures on standard input, and pictures decoded on worker
// threads: the same bytes as the same pictures given as files, one at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <thread>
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

std::uint32_t BigEndian(const std::byte* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | std::to_integer<std::uint32_t>(at[i]);
    return value;
}

void PutBigEndian(Bytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::byte>(value >> shift & 0xFF));
}

// The picture with its critical chunks only (those whose type starts with a
// capital), as the stream keeps it.
Bytes CriticalChunks(const Bytes& picture) {
    Bytes kept(picture.begin(), picture.begin() + 8);
    for (std::size_t at = 8; at + 12 <= picture.size();) {
        const std::size_t whole = 12 + BigEndian(&picture[at]);
        if (std::isupper(std::to_integer<int>(picture[at + 4])))
            kept.insert(kept.end(), picture.begin() + static_cast<long>(at),
                        picture.begin() + static_cast<long>(at + whole));
        at += whole;
    }
    return kept;
}

// Where a picture's chunk after IHDR starts: the signature and IHDR are 33 bytes.
constexpr std::size_t kAfterHeader = 33;

// The picture with an ancillary chunk of `length` zeros after its header,
// written to `out` a megabyte at a time, its checksum right.
void WriteWithAncillaryChunk(int out, const Bytes& picture, std::size_t length) {
    Bytes head;
    PutBigEndian(head, static_cast<std::uint32_t>(length));
    for (const char c : {'q', 'a', 'R', 't'}) head.push_back(static_cast<std::byte>(c));
    uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(head.data() + 4), 4);
    const auto write = [&](const std::byte* bytes, std::size_t count) {
        while (count > 0) {
            const ssize_t done = ::write(out, bytes, count);
            if (done <= 0) return;
            bytes += done, count -= static_cast<std::size_t>(done);
        }
    };
    write(picture.data(), kAfterHeader);
    write(head.data(), head.size());
    const Bytes zeros(std::size_t{1} << 20);
    for (std::size_t left = length; left > 0;) {
        const std::size_t part = std::min(left, zeros.size());
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(part));
        write(zeros.data(), part);
        left -= part;
    }
    Bytes check;
    PutBigEndian(check, static_cast<std::uint32_t>(crc));
    write(check.data(), check.size());
    write(picture.data() + kAfterHeader, picture.size() - kAfterHeader);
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
        {"a size beyond the limit, refused at the header",
         [](Bytes p) {
             for (const std::size_t at : {16u, 20u})  // 16384 each way
                 p[at + 2] = std::byte{0x40}, p[at + 3] = std::byte{0};
             const auto crc = static_cast<std::uint32_t>(
                 ::crc32(0, reinterpret_cast<const Bytef*>(&p[12]), 4 + 13));
             for (std::size_t i = 0; i < 4; ++i)
                 p[29 + i] = static_cast<std::byte>(crc >> (24 - 8 * i));
             return p;
         },
         "-:2: skipped: the picture is 16384 x 16384 pixels; Mosaro takes at most 8388608 "
         "pixels"},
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

// A picture that cannot be decoded (its header names no colour type there
// is, its checksum right) is skipped, and so are its repeats, for its reason.
TEST_F(StreamTest, RepeatsOfASkippedPictureAreSkipped) {
    Bytes bad = pictures_[0];
    bad[8 + 8 + 9] = std::byte{5};  // IHDR's colour type
    const auto crc =
        static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(&bad[8 + 4]), 4 + 13));
    for (int i = 0; i < 4; ++i)
        bad[8 + 8 + 13 + static_cast<std::size_t>(i)] = static_cast<std::byte>(crc >> (24 - 8 * i));
    TempDir out;
    const Finished run = RipStream(Concatenated({bad, bad, bad, pictures_[1], pictures_[1]}), out);
    EXPECT_EQ(run.status, 1);
    for (const char* name : {"-:1: skipped: ", "-:2: skipped: ", "-:3: skipped: "})
        EXPECT_NE(run.err.find(name), std::string::npos) << name << "\n" << run.err;
    EXPECT_NE(run.out.find("-:5: a repeat of the picture before"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Ripped 1 of 5 files: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("3 skipped; 1 repeat of the picture before"), std::string::npos)
        << run.out;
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
                EXPECT_EQ(next->bytes, CriticalChunks(picture)) << c.name;
            }
        }
        ::close(fd);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Pictures with large ancillary chunks through a pipe, on one thread and on
// four: every picture is ripped as the same files are, and the chunks are
// never held in memory.
TEST_F(StreamTest, LargeAncillaryChunksAreSkippedInBoundedMemory) {
    constexpr std::size_t kChunk = std::size_t{96} << 20;
    constexpr long kMostKb = 100 * 1024;
    const auto [tiles, capture] = RipFiles({0, 1, 2, 3});
    for (const char* jobs : {"1", "4"}) {
        TempDir out;
        const fs::path pipe = shots_ / "pipe";
        fs::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::thread writer([&] {
            const int fd = ::open(pipe.c_str(), O_WRONLY);
            for (std::size_t n = 0; n < 4; ++n) WriteWithAncillaryChunk(fd, pictures_[n], kChunk);
            ::close(fd);
        });
        const Finished run = RunRip(out.Path(), {"--bare", "--jobs", jobs, "-"}, pipe);
        writer.join();
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadBytes(out / "tiles.bin"), tiles) << jobs;
        EXPECT_EQ(ReadBytes(out / "mosaro.bin"), capture) << jobs;
        EXPECT_LT(run.peakKb, kMostKb) << "peak resident memory in kB, --jobs " << jobs;
    }
}

// A length that no picture of its header could need is not waited for: the
// picture is damaged at once, and the stream goes on at the next one while
// the pipe is still open (a wait would never end).
TEST(PngStreamTest, AWrongLengthIsNotWaitedFor) {
    const Bytes picture = testing_support::EncodePng(testing_support::LoadScreen("acid2"));
    Bytes huge(picture.begin(), picture.begin() + 8);  // a signature, then 0x0FFFFF00 of IDAT
    for (const int byte : {0x0F, 0xFF, 0xFF, 0x00, int{'I'}, int{'D'}, int{'A'}, int{'T'}})
        huge.push_back(static_cast<std::byte>(byte));
    Bytes bigData = picture;  // the first IDAT's length, 16 MB: more than 160 x 144 can need
    std::size_t data = 8;
    while (std::memcmp(&picture[data + 4], "IDAT", 4) != 0) data += 12 + BigEndian(&picture[data]);
    bigData[data + 1] = std::byte{0xFF};
    for (const auto& [name, damaged] : {std::pair{"16 bytes", huge}, std::pair{"16 MB", bigData}}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const Bytes stream = Concatenated({damaged, picture});
        ASSERT_EQ(::write(ends[1], stream.data(), stream.size()),
                  static_cast<ssize_t>(stream.size()));
        rip::PngStream reader(ends[0], "stream");
        const auto first = reader.Next();
        ASSERT_TRUE(first.has_value()) << name;
        EXPECT_NE(first->damage.find("damaged chunk"), std::string::npos) << name << first->damage;
        const auto second = reader.Next();  // with the pipe open: nothing may wait for more
        ASSERT_TRUE(second.has_value()) << name;
        EXPECT_EQ(second->damage, "") << name;
        EXPECT_EQ(second->bytes, CriticalChunks(picture)) << name;
        ::close(ends[1]);
        EXPECT_FALSE(reader.Next().has_value()) << name;
        ::close(ends[0]);
    }
}

}  // namespace
