/*
 * Runs WriteCaptureFile on real temporary directories, then compares the bytes of mosaro.bin and
 * the list of names left beside it. The list matters as much as the bytes: a write goes through a
 * temporary file named after its process, and neither success nor a reported error may leave one
 * behind. Cases that need a file size limit or fewer rights run through helpers that hand back a
 * status, where 0 means the expected error was seen.
 */
#include "capture/capture_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "io/posix_file.h"
#include "support/child.h"
#include "support/temp_dir.h"
#include "support/tiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempDir;

using testing_support::WorkingDirectory;

TEST(CaptureFileTest, ReplacesTheFileWithExactlyTheCapture) {
    TempDir dir;
    // The earlier file is the longer one, 200 blocks against 81, so overwriting only its start
    // would leave old bytes at the end.
    testing_support::WriteBytes(dir / "mosaro.bin", testing_support::MakeBlocks(0, 200));
    const auto capture = testing_support::MakeBlocks(1000, 81);
    capture::WriteCaptureFile(capture, dir.Path());
    EXPECT_EQ(ReadBytes(dir / "mosaro.bin"), capture);
    EXPECT_EQ(testing_support::FileNames(dir.Path()), std::vector<std::string>{"mosaro.bin"});
}

TEST(CaptureFileTest, WorksInAWorkingDirectoryOfAnyDepth) {
    TempDir dir;
    // Each step adds a separator and 60 letters until the path is longer than 600 characters;
    // single names stay short enough for usual file systems.
    fs::path deep = dir.Path();
    while (deep.string().size() <= 600) deep /= std::string(60, 'd');
    fs::create_directories(deep);
    const auto capture = testing_support::MakeBlocks(7, 90);
    {
        // With no folder argument the capture goes to the current directory, so the process has to
        // be inside deep for this call.
        WorkingDirectory inside(deep);
        capture::WriteCaptureFile(capture);
    }
    EXPECT_EQ(ReadBytes(deep / "mosaro.bin"), capture);
}

TEST(CaptureFileTest, ADirectoryInItsPlaceIsReportedByName) {
    TempDir dir;
    // A directory cannot be replaced by a file. The error gives the bare file name without its
    // folder, and the directory must still be there afterwards.
    fs::create_directory(dir / "mosaro.bin");
    try {
        capture::WriteCaptureFile(testing_support::MakeBlocks(0, 90), dir.Path());
        FAIL() << "no error";
    } catch (const io::FileError& error) {
        EXPECT_STREQ(error.what(), "Cannot write mosaro.bin: Is a directory");
    }
    EXPECT_TRUE(fs::is_directory(dir / "mosaro.bin"));
    EXPECT_EQ(testing_support::FileNames(dir.Path()), std::vector<std::string>{"mosaro.bin"});
}

TEST(CaptureFileTest, AFailedWriteKeepsTheEarlierCapture) {
    TempDir dir;
    const auto earlier = testing_support::MakeBlocks(0, 90);
    testing_support::WriteBytes(dir / "mosaro.bin", earlier);
    // The limit of 1000 bytes is below the 90 x 64 = 5760 bytes of the capture, so the write fails
    // part way. The earlier file is written before the limit applies and must come through
    // unchanged.
    const int status = testing_support::RunWithFileSizeLimit(1000, [&] {
        return testing_support::FileErrorStatus(
            [&] { capture::WriteCaptureFile(testing_support::MakeBlocks(500, 90), dir.Path()); },
            "Cannot write mosaro.bin: File too large");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(dir / "mosaro.bin"), earlier);
    EXPECT_EQ(testing_support::FileNames(dir.Path()), std::vector<std::string>{"mosaro.bin"});
}

// A write killed part way leaves its temporary file; the next write removes
// those of processes that are gone, and only those.
TEST(CaptureFileTest, RemovesTheTemporaryFilesOfKilledWrites) {
    TempDir dir;
    // Waiting for the child matters: until it is reaped, an ended process still holds its id and
    // could pass for a running one.
    const pid_t gone = testing_support::StartChild([] { return 0; });
    ASSERT_EQ(testing_support::WaitChild(gone), 0);
    const std::string stale = ".mosaro.bin." + std::to_string(gone) + ".tmp";
    // The parent of the test process is still running, so its file must stay. The other two names
    // that must stay have no number for a process, or belong to another target file.
    const std::string alive = ".mosaro.bin." + std::to_string(::getppid()) + ".tmp";
    for (const auto& name : {stale, alive, std::string(".mosaro.bin.x.tmp"),
                             std::string(".tiles.bin.") + std::to_string(gone) + ".tmp"})
        testing_support::WriteBytes(dir / name, testing_support::MakeBlocks(0, 1));
    capture::WriteCaptureFile(testing_support::MakeBlocks(0, 90), dir.Path());
    // The expected names are in byte order: a digit sorts before "x", and a leading dot before
    // "m".
    EXPECT_EQ(
        testing_support::FileNames(dir.Path()),
        (std::vector<std::string>{alive, ".mosaro.bin.x.tmp",
                                  ".tiles.bin." + std::to_string(gone) + ".tmp", "mosaro.bin"}));
}

TEST(CaptureFileTest, AReadOnlyDirectoryIsReported) {
    TempDir dir;
    // Permission bits do not stop the superuser, so both the change of mode and the write happen
    // inside the unprivileged run. Read and execute stay set, so the directory can still be
    // listed.
    const int status = testing_support::RunUnprivileged(dir.Path(), [&] {
        fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        return testing_support::FileErrorStatus(
            [&] { capture::WriteCaptureFile(testing_support::MakeBlocks(0, 90), dir.Path()); },
            "Cannot write mosaro.bin: Permission denied");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing_support::FileNames(dir.Path()), std::vector<std::string>{});
}

}  // namespace
