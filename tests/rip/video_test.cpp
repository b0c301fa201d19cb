// Videos ripped in this process (and so under the sanitizers): screens of
// play coded by ffmpeg, read directly, against the same frames as files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/pgm.h"
#include "support/rip_in_process.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/tiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RipInProcess;
using testing_support::TempDir;

constexpr int kFrames = 24;

// The frames of a session of play as frame001.png..., each twice in a row
// when `twice`.
void WriteFrames(const fs::path& directory, bool twice = false) {
    TempDir edited;
    const std::vector<std::string> shots =
        testing_support::WriteEditedScreenshots(edited.Path(), kFrames, 3);
    int number = 0;
    for (const std::string& shot : shots)
        for (int copy = 0; copy < (twice ? 2 : 1); ++copy) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%03d.png", ++number);
            fs::copy_file(shot, directory / name);
        }
}

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<std::string> Files(const fs::path& directory) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The frames as PNG files ripped plainly into `out`: the truth a video of
// them is held to. Returns the run's status.
int RipFrames(const fs::path& frames, const fs::path& out) {
    std::vector<std::string> arguments = {"-C", out.string()};
    for (const std::string& file : Files(frames)) arguments.push_back(file);
    return RipInProcess(arguments).status;
}

struct Coding {
    const char* name;
    const char* options;  // ffmpeg's, for the frames enlarged 3x
    bool lossy;
};

// The blocks of a tile set, each once.
std::set<std::vector<std::byte>> BlocksOf(const fs::path& tileSet) {
    const std::vector<std::byte> bytes = testing_support::ReadBytes(tileSet);
    std::set<std::vector<std::byte>> blocks;
    for (std::size_t at = 0; at + 64 <= bytes.size(); at += 64)
        blocks.emplace(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 64));
    return blocks;
}

// Lossless in colour and in grey (brightness alone): the tile set is the one
// of the same frames as PNG files, decoded by ffmpeg. Lossy: the two read
// their pixels from other planes, so each may hold back other blocks it read
// doubtfully, but neither holds a block that the frames did not show.
TEST(VideoTest, RipsAsTheSameFramesAsFiles) {
    const Coding codings[] = {
        {"lossless in colour", "-c:v ffv1", false},
        {"lossless in grey", "-c:v ffv1 -pix_fmt gray", false},
        {"H.264", "-c:v libx264 -pix_fmt yuv420p -crf 23", true},
    };
    TempDir frames, truth;
    WriteFrames(frames.Path());
    ASSERT_EQ(RipFrames(frames.Path(), truth.Path()), 0);
    const std::set<std::vector<std::byte>> trueBlocks = BlocksOf(truth / "tiles.bin");
    for (const Coding& coding : codings) {
        SCOPED_TRACE(coding.name);
        TempDir work;
        Shell("ffmpeg -loglevel error -framerate 10 -i " + (frames / "frame%03d.png").string() +
              " -vf scale=480:432:flags=neighbor " + coding.options + " " +
              (work / "play.mkv").string());
        fs::create_directory(work / "decoded");
        Shell("ffmpeg -loglevel error -i " + (work / "play.mkv").string() + " " +
              (work / "decoded" / "frame%03d.png").string());
        fs::create_directory(work / "files");
        fs::create_directory(work / "video");
        std::vector<std::string> asFiles = {"-C", (work / "files").string()};
        for (const std::string& file : Files(work / "decoded")) asFiles.push_back(file);
        ASSERT_EQ(RipInProcess(asFiles).status, 0);
        const auto video =
            RipInProcess({"-C", (work / "video").string(), (work / "play.mkv").string()});
        ASSERT_EQ(video.status, 0) << video.err;
        if (!coding.lossy) {
            EXPECT_EQ(testing_support::ReadBytes(work / "video" / "tiles.bin"),
                      testing_support::ReadBytes(work / "files" / "tiles.bin"));
        }
        for (const char* rip : {"video", "files"}) {
            const std::set<std::vector<std::byte>> blocks = BlocksOf(work / rip / "tiles.bin");
            std::size_t foreign = 0;
            for (const auto& block : blocks) foreign += !trueBlocks.contains(block);
            EXPECT_EQ(foreign, 0u) << rip;
            // Most of what the frames showed is read surely all the same.
            EXPECT_GE(blocks.size() * 10, trueBlocks.size() * 9) << rip;
        }
        EXPECT_NE(video.out.find("/play.mkv@00:00:00.100: "), std::string::npos) << video.out;
    }
}

// Two recordings joined end to end (cat a.ts b.ts), the first at 2x and the
// second at 4x: the display is found again at the new size, and --bare reads
// a lossy frame enlarged by no whole number from its cells as no flags do.
TEST(VideoTest, AChangeOfFrameSizeFindsTheDisplayAgain) {
    TempDir frames, truth, work;
    WriteFrames(frames.Path());
    ASSERT_EQ(RipFrames(frames.Path(), truth.Path()), 0);
    const std::set<std::vector<std::byte>> trueBlocks = BlocksOf(truth / "tiles.bin");
    const auto code = [&](const char* size, const char* name) {
        Shell("ffmpeg -loglevel error -framerate 10 -i " + (frames / "frame%03d.png").string() +
              " -vf scale=" + size +
              ":flags=neighbor -c:v libx264 -pix_fmt yuv420p -crf 18 -f mpegts " +
              (work / name).string());
        return testing_support::ReadBytes(work / name);
    };
    std::vector<std::byte> joined = code("320:288", "a.ts");
    const std::vector<std::byte> second = code("640:576", "b.ts");
    joined.insert(joined.end(), second.begin(), second.end());
    testing_support::WriteBytes(work / "joined.ts", joined);
    Shell("ffmpeg -loglevel error -framerate 10 -i " + (frames / "frame%03d.png").string() +
          " -vf scale=1200:1080 -c:v libx264 -pix_fmt yuv420p -crf 23 " +
          (work / "wide.mkv").string());
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"joined", {(work / "joined.ts").string()}},
        {"1200 x 1080", {(work / "wide.mkv").string()}},
        {"1200 x 1080, --bare", {"--bare", (work / "wide.mkv").string()}},
    };
    for (const auto& c : cases) {
        TempDir out;
        std::vector<std::string> arguments = {"-C", out.Path().string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = RipInProcess(arguments);
        const std::set<std::vector<std::byte>> blocks = BlocksOf(out / "tiles.bin");
        std::size_t foreign = 0;
        for (const auto& block : blocks) foreign += !trueBlocks.contains(block);
        EXPECT_EQ(foreign, 0u) << c.name;
        // A lossy frame may hold a block back.
        EXPECT_GE(blocks.size() * 50, trueBlocks.size() * 49) << c.name << ":\n"
                                                              << run.out << run.err;
    }
}

// Animations are videos: an animated GIF, an animated PNG and an animated
// WebP give each frame's blocks, as the frames do as PNG files; a GIF of one
// frame reads as its picture, with no damage.
TEST(VideoTest, AnimationsAreRippedFrameByFrame) {
    TempDir frames, truth, work;
    WriteFrames(frames.Path());
    ASSERT_EQ(RipFrames(frames.Path(), truth.Path()), 0);
    const std::string pattern = (frames / "frame%03d.png").string();
    Shell("convert -delay 10 " + (frames / "frame*.png").string() + " " +
          (work / "play.gif").string());
    Shell("ffmpeg -loglevel error -framerate 10 -i " + pattern + " -plays 0 -f apng " +
          (work / "play.png").string());
    Shell("ffmpeg -loglevel error -framerate 10 -i " + pattern + " -loop 0 -lossless 1 " +
          (work / "play.webp").string());
    Shell("convert " + (frames / "frame001.png").string() + " " + (work / "one.gif").string());
    for (const char* animation : {"play.gif", "play.png", "play.webp"}) {
        TempDir out;
        const auto run = RipInProcess({"-C", out.Path().string(), (work / animation).string()});
        EXPECT_EQ(run.status, 0) << animation << ": " << run.err;
        EXPECT_NE(run.out.find("Ripped " + std::to_string(kFrames) + " of " +
                               std::to_string(kFrames) + " files"),
                  std::string::npos)
            << animation << ": " << run.out;
        EXPECT_EQ(testing_support::ReadBytes(out / "tiles.bin"),
                  testing_support::ReadBytes(truth / "tiles.bin"))
            << animation;
    }
    // --from, --to and --every choose an animation's frames as a video's.
    struct Choice {
        std::vector<std::string> options;
        std::size_t lines;  // frames ripped
        const char* first;  // the first line's frame
    };
    const std::string webp = (work / "play.webp").string();
    for (const Choice& c :
         {Choice{{"--from", "2", "--to", "5"}, 3, "@00:00:00.200: "},
          Choice{{"--from", "0.3s", "--every", "2"}, (kFrames - 3 + 1) / 2, "@00:00:00.300: "}}) {
        TempDir out;
        std::vector<std::string> arguments = {"-C", out.Path().string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(webp);
        const auto run = RipInProcess(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                  c.lines + 1)
            << run.out;  // and the summary
        EXPECT_EQ(run.out.find(webp + c.first), 0u) << run.out;
    }
    TempDir one, first;
    const auto run = RipInProcess({"-C", one.Path().string(), (work / "one.gif").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(
        RipInProcess({"-C", first.Path().string(), (frames / "frame001.png").string()}).status, 0);
    EXPECT_EQ(testing_support::ReadBytes(one / "tiles.bin"),
              testing_support::ReadBytes(first / "tiles.bin"));
}

// A slideshow (a video of real screenshots, each shown for a second) is no
// recording of play, however many of its frames follow the one before
// standing still: --align auto keeps each picture's own evidence, and
// --level places views rather than registering a session.
TEST(VideoTest, ASlideshowIsNoRecordingOfPlay) {
    TempDir frames, work;
    int number = 0;
    for (const std::string& name : testing_support::ScreenNames())
        for (int copy = 0; copy < 10; ++copy) {
            char file[32];
            std::snprintf(file, sizeof file, "frame%03d.png", ++number);
            testing_support::WriteBytes(
                frames / file, testing_support::EncodePng(testing_support::LoadScreen(name)));
        }
    Shell("ffmpeg -loglevel error -framerate 10 -i " + (frames / "frame%03d.png").string() +
          " -c:v ffv1 " + (work / "slides.mkv").string());
    const auto run = RipInProcess({"-C", work.Path().string(), "--align", "auto", "--level",
                                   (work / "slides").string(), (work / "slides.mkv").string()});
    EXPECT_NE(run.out.find("views placed"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(" on the map"), std::string::npos) << run.out;
}

// Each frame shown twice: the second is a repeat; and --from, --to and
// --every choose the frames by number or by time.
TEST(VideoTest, RepeatsAndTheFramesChosen) {
    TempDir frames, work;
    WriteFrames(frames.Path(), true);
    const std::string video = (work / "play.mkv").string();
    Shell("ffmpeg -loglevel error -framerate 10 -i " + (frames / "frame%03d.png").string() +
          " -c:v ffv1 -pix_fmt gray " + video);
    struct Case {
        std::vector<std::string> options;
        std::size_t lines;  // frames ripped or repeats
        const char* first;  // the first line's frame
    };
    const Case cases[] = {
        {{}, 2 * kFrames, "@00:00:00.000: "},
        {{"--from", "10", "--to", "20"}, 10, "@00:00:01.000: "},
        {{"--from", "1.5s", "--to", "0:02.5"}, 10, "@00:00:01.500: "},
        {{"--every", "2"}, kFrames, "@00:00:00.000: "},
    };
    for (const Case& c : cases) {
        TempDir out;
        std::vector<std::string> arguments = {"-C", out.Path().string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(video);
        const auto run = RipInProcess(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines =
            static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
        EXPECT_EQ(lines, c.lines + 1) << run.out;  // and the summary
        EXPECT_EQ(run.out.find(video + c.first), 0u) << run.out;
        const bool everyOther = !c.options.empty() && c.options[0] == "--every";
        EXPECT_EQ(run.out.find("a repeat of the frame before") != std::string::npos, !everyOther)
            << run.out;
    }
}

// A terminal's progress bar shows the video's time and length (drawn at its
// first frame, and then ten times a second), not files.
TEST(VideoTest, TheProgressBarShowsTheVideosTime) {
    TempDir frames, work;
    WriteFrames(frames.Path());
    const std::string video = (work / "play.mkv").string();
    Shell("ffmpeg -loglevel error -framerate 10 -i " + (frames / "frame%03d.png").string() +
          " -c:v ffv1 " + video);
    const auto run = RipInProcess({"-C", work.Path().string(), video}, true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("] 00:00:00 of 00:00:02"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(" files"), std::string::npos) << run.err;
}

}  // namespace
