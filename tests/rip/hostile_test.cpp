// Hostile inputs given to the real mosaro-rip program: each is refused at once
// with its reason, memory stays bounded, and the good file after it is ripped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "capture/picture.h"
#include "support/pgm.h"
#include "support/program.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using testing_support::TempDir;

using testing_support::Finished;

// Runs mosaro-rip with `arguments` and no input.
Finished RunRip(const TempDir& dir, std::vector<std::string> arguments,
                const std::function<void()>& limits = {}) {
    arguments.insert(arguments.begin(), {MOSARO_RIP, "-C", dir.Path().string()});
    return testing_support::RunProgram(arguments, dir.Path(), "/dev/null", limits);
}

void PutWord(Bytes& file, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) file.push_back(std::byte(value >> shift & 0xFF));
}

void PutChunk(Bytes& file, const char* type, const Bytes& data) {
    PutWord(file, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = file.size();
    for (int i = 0; i < 4; ++i) file.push_back(std::byte(type[i]));
    file.insert(file.end(), data.begin(), data.end());
    PutWord(file,
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(file.data() + start),
                                             static_cast<uInt>(file.size() - start))));
}

// `rows` zero rows of `rowBytes` each, deflated a row at a time: a picture of
// any size made in a few kilobytes of memory, so that the test process stays
// small and the program's peak is its own.
Bytes DeflatedZeroRows(std::size_t rowBytes, std::uint32_t rows) {
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::vector<Bytef> row(rowBytes), out(64 * 1024);
    Bytes deflated;
    for (std::uint32_t y = 0; y <= rows; ++y) {
        stream.next_in = row.data();
        stream.avail_in = y < rows ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < rows ? Z_NO_FLUSH : Z_FINISH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            const auto* made = reinterpret_cast<const std::byte*>(out.data());
            deflated.insert(deflated.end(), made, made + (out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return deflated;
}

// A 1-bit grey PNG of width x height, all black: `rows` rows of its pixel data
// really are there, deflated, so a large picture is a small file.
Bytes BlackPng(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
    Bytes file;
    for (const int b : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})
        file.push_back(std::byte(b));
    Bytes header;
    PutWord(header, width);
    PutWord(header, height);
    for (const int b : {1, 0, 0, 0, 0}) header.push_back(std::byte(b));
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", DeflatedZeroRows(1 + (width + 7) / 8, rows));
    PutChunk(file, "IEND", {});
    return file;
}

// A hostile input may cost at most this much more memory than ripping one
// plain screenshot: what the program itself takes (a sanitizer's build, say,
// takes tens of megabytes more) is no part of what the input costs.
constexpr long kMostMoreKb = 100 * 1024;

// The peak resident memory of a plain rip of one screenshot, measured once.
long PlainPeakKb() {
    static const long peak = [] {
        TempDir plain;
        return RunRip(plain, {"--bare", MOSARO_TEST_DATA "/screens/acid2.png"}).peakKb;
    }();
    return peak;
}
constexpr const char* kTooLarge = "Mosaro takes at most 8388608 pixels";

struct HostileCase {
    const char* name;
    std::function<std::string(const TempDir& shots)> make;  // the hostile file's path
    const char* reason;                                     // after "skipped: "
};
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

// A Unix socket bound at `path`, left there when its descriptor closes.
std::string Socket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.string().size() >= sizeof address.sun_path)
        throw std::runtime_error("socket");
    std::strcpy(address.sun_path, path.c_str());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (!bound) throw std::runtime_error("bind");
    return path.string();
}

// A symbolic link named like a screenshot that points at `target`.
std::string Linked(const TempDir& shots, const fs::path& target) {
    const fs::path link = shots / "linked.png";
    fs::create_symlink(target, link);
    return link.string();
}

class HostileInputTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, IsRefusedAtOnceInBoundedMemoryAndTheRunGoesOn) {
    const HostileCase& c = GetParam();
    TempDir dir, shots;
    const std::string hostile = c.make(shots);
    const std::string good = MOSARO_TEST_DATA "/screens/acid2.png";
    const Finished run = RunRip(dir, {"--bare", hostile, good});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, hostile + ": skipped: " + c.reason + "\n");
    EXPECT_TRUE(run.out.starts_with(good + ": ")) << run.out;
    EXPECT_TRUE(fs::exists(dir / "mosaro.bin"));
    EXPECT_LT(run.peakKb, PlainPeakKb() + kMostMoreKb) << "peak resident memory in kB";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileInputTest,
    testing::Values(
        HostileCase{"Fifo",
                    [](const TempDir& shots) {
                        const fs::path fifo = shots / "in.png";
                        if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                        return fifo.string();
                    },
                    "not a regular file"},
        HostileCase{"CharacterDevice", [](const TempDir&) { return std::string("/dev/zero"); },
                    "not a regular file"},
        HostileCase{"Socket", [](const TempDir& shots) { return Socket(shots / "in.png"); },
                    "not a regular file"},
        HostileCase{"LinkToAFifo",
                    [](const TempDir& shots) {
                        const fs::path fifo = shots / "fifo";
                        if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                        return Linked(shots, fifo);
                    },
                    "not a regular file"},
        HostileCase{"LinkToADevice",
                    [](const TempDir& shots) { return Linked(shots, "/dev/zero"); },
                    "not a regular file"},
        HostileCase{"LinkToASocket",
                    [](const TempDir& shots) { return Linked(shots, Socket(shots / "socket")); },
                    "not a regular file"},
        HostileCase{"HugeDeclaredSize",
                    [](const TempDir& shots) {
                        testing_support::WriteBytes(shots / "huge.png", BlackPng(16384, 16384, 1));
                        return (shots / "huge.png").string();
                    },
                    "the picture is 16384 x 16384 pixels; Mosaro takes at most 8388608 pixels"},
        HostileCase{"DecompressionBomb",
                    [](const TempDir& shots) {
                        // 20000 x 20000 pixels, every row there, in under 100 KB.
                        testing_support::WriteBytes(shots / "bomb.png",
                                                    BlackPng(20000, 20000, 20000));
                        return (shots / "bomb.png").string();
                    },
                    "the picture is 20000 x 20000 pixels; Mosaro takes at most 8388608 pixels"},
        HostileCase{"SparseWithAHugeHeader",
                    [](const TempDir& shots) {
                        const fs::path file = shots / "sparse.png";
                        testing_support::WriteBytes(file, BlackPng(65536, 65536, 1));
                        fs::resize_file(file, std::uintmax_t{3} << 30);
                        return file.string();
                    },
                    "the picture is 65536 x 65536 pixels; Mosaro takes at most 8388608 pixels"},
        HostileCase{
            "VideoOfHugeFrames",
            [](const TempDir& shots) {
                // Ten frames of 8192 x 8192, a few hundred kilobytes.
                const fs::path file = shots / "huge.mkv";
                const std::string command =
                    "ffmpeg -loglevel error -f lavfi -i color=gray:s=8192x8192 -frames:v 10 "
                    "-c:v ffv1 " +
                    file.string();
                if (std::system(command.c_str()) != 0) throw std::runtime_error(command);
                return file.string();
            },
            "its frames are 8192 x 8192 pixels; Mosaro takes at most 8388608 pixels"}),
    [](const auto& info) { return std::string(info.param.name); });

// A screenshot whose text chunks (a tEXt, a zTXt) hold 256 MB each: they
// are read past, as on a stream, and the picture is ripped in bounded memory.
TEST(HostileFileTest, AFilesTextChunksAreReadPast) {
    TempDir dir, shots;
    const Bytes picture = testing_support::ReadBytes(MOSARO_TEST_DATA "/screens/acid2.png");
    constexpr std::size_t kAfterHeader = 8 + 25, kLength = std::size_t{256} << 20;
    const fs::path file = shots / "texts.png";
    std::ofstream out(file, std::ios::binary);
    const auto put = [&](const void* bytes, std::size_t count) {
        out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    };
    put(picture.data(), kAfterHeader);
    const std::vector<char> zeros(std::size_t{1} << 20);
    for (const char* type : {"tEXt", "zTXt"}) {
        Bytes head;
        PutWord(head, static_cast<std::uint32_t>(kLength));
        for (int i = 0; i < 4; ++i) head.push_back(std::byte(type[i]));
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.data() + 4), 4);
        put(head.data(), head.size());
        for (std::size_t left = kLength; left > 0; left -= zeros.size()) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()),
                        static_cast<uInt>(zeros.size()));
            put(zeros.data(), zeros.size());
        }
        Bytes check;
        PutWord(check, static_cast<std::uint32_t>(crc));
        put(check.data(), check.size());
    }
    put(picture.data() + kAfterHeader, picture.size() - kAfterHeader);
    out.close();
    const Finished run = RunRip(dir, {"--bare", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    TempDir plain;
    ASSERT_EQ(RunRip(plain, {"--bare", MOSARO_TEST_DATA "/screens/acid2.png"}).status, 0);
    EXPECT_EQ(testing_support::ReadBytes(dir / "tiles.bin"),
              testing_support::ReadBytes(plain / "tiles.bin"));
    EXPECT_LT(run.peakKb, PlainPeakKb() + kMostMoreKb) << "peak resident memory in kB";
}

// A good screenshot followed by 3 GB of nothing: only the picture is read.
TEST(HostileFileTest, ASparseFileIsReadOnlyAsFarAsItsPicture) {
    TempDir dir, shots;
    const fs::path file = shots / "padded.png";
    testing_support::WriteBytes(file,
                                testing_support::ReadBytes(MOSARO_TEST_DATA "/screens/acid2.png"));
    fs::resize_file(file, std::uintmax_t{3} << 30);
    const Finished run = RunRip(dir, {"--bare", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LT(run.peakKb, PlainPeakKb() + kMostMoreKb) << "peak resident memory in kB";
}

// A file name with a line break and a terminal escape stays on its one line,
// quoted as the shell would read it back.
TEST(HostileFileTest, FileNamesWithControlCharactersAreQuoted) {
    TempDir dir, shots;
    const fs::path file = shots / "a\nb\x1b[2Jc'd.png";
    testing_support::WriteBytes(file,
                                testing_support::ReadBytes(MOSARO_TEST_DATA "/screens/acid2.png"));
    const Finished run = RunRip(dir, {"--bare", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string quoted = "'";
    quoted += shots.Path().string();
    quoted += "/a'$'\\n''b'$'\\033''[2Jc'\\''d.png'";
    EXPECT_TRUE(run.out.starts_with(quoted + ": ")) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

// Under a file-size limit the program is not killed by SIGXFSZ: it says which
// file could not be written, leaves the tile set's whole blocks as they were
// and no temporary file behind, and exits with status 1.
TEST(HostileFileTest, AFileSizeLimitIsReportedAndCutBack) {
    const std::string good = MOSARO_TEST_DATA "/screens/acid2.png";
    struct Case {
        rlim_t limit;
        std::size_t storedBlocks;
        const char* message;
    };
    for (const Case c : {Case{3000, 46, "mosaro-rip: Cannot write tiles.bin: File too large"},
                         Case{5000, 0, "mosaro-rip: Cannot write mosaro.bin: File too large"}}) {
        TempDir dir;
        Bytes stored;
        for (std::size_t at = 0; at < c.storedBlocks * 64; ++at)
            stored.push_back(std::byte(at * 7 / 64 + 1));  // no block of acid2's
        testing_support::WriteBytes(dir / "tiles.bin", stored);
        const Finished run = RunRip(dir, {"--bare", good}, [&] {
            const rlimit size{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
        const Bytes kept = testing_support::ReadBytes(dir / "tiles.bin");
        EXPECT_EQ(kept.size() % 64, 0u);
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), kept.begin())) << c.message;
        for (const auto& name : testing_support::FileNames(dir.Path()))
            EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Too little memory for one large picture: that file is skipped with its
// reason, and the small one after it is ripped.
// Under address-space limits from tight (threads cannot start) to loose,
// plain and with --align auto and --level: the large file is skipped for
// memory, and the files after it are ripped.
TEST(HostileFileTest, AnAllocationFailureSkipsOnlyThatFile) {
    TempDir shots;
    const fs::path large = shots / "large.png";
    testing_support::WriteBytes(
        large, testing_support::EncodePng(capture::Picture(2896, 2896, 0x00FFFFFF)));
    const std::string good = MOSARO_TEST_DATA "/screens/acid2.png";
    for (const rlim_t megabytes : {12, 20, 28})
        for (const bool aligned : {false, true}) {
            TempDir dir;
            std::vector<std::string> arguments = {large.string(), "--bare", good};
            if (aligned)
                arguments.insert(arguments.end(),
                                 {"--align", "auto", "--level", (dir / "map").string()});
            const Finished run = RunRip(dir, arguments, [megabytes] {
                const rlimit limit{megabytes << 20, megabytes << 20};
                ::setrlimit(RLIMIT_AS, &limit);
            });
            const std::string which =
                std::to_string(megabytes) + " MB" + (aligned ? ", aligned" : "");
            EXPECT_EQ(run.status, 1) << which << ": " << run.err;
            EXPECT_TRUE(run.err.starts_with(large.string() + ": skipped: out of memory\n"))
                << which << ": " << run.err;
            EXPECT_TRUE(run.out.starts_with(good + ": ")) << which << ": " << run.out;
        }
}
#endif

}  // namespace
