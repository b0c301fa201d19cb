/*
 * Runs the rip command on pictures made or loaded here and checks its exit status, its text on
 * both streams and the bytes it leaves in tiles.bin and mosaro.bin. Inputs go into one temporary
 * directory and results into another; the expected tile set comes from encoding the same screens
 * and merging them with a slow, plain rule. The results directory lasts for a whole test, so a
 * second run merges into what the first one left unless tiles.bin is removed between them. Two
 * tests call RunCommand directly, because one needs its own error stream and the other a process
 * it can kill.
 */
#include "rip/command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

#include "capture/decoder.h"
#include "capture/encoder.h"
#include "capture/grey.h"
#include "capture/mode.h"
#include "reading/palette.h"
#include "rip/png.h"
#include "support/child.h"
#include "support/pgm.h"
#include "support/rip_in_process.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/tiles.h"
#include "tileset/tileset_file.h"

namespace {

using Bytes = std::vector<std::byte>;
using capture::Picture;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

using Result = testing_support::RipResult;

// GoogleTest builds a new fixture for each test, so no tile set carries over from one test to
// another. Inputs stay out of dir_, which lets a test check that a run left nothing there.
class CommandTest : public testing::Test {
protected:
    // The -C pair goes in front of the test's own arguments, so tiles.bin and mosaro.bin are made
    // in dir_ and not in the directory the tests were started from. The vector is taken by value
    // because it is changed here.
    Result Rip(std::vector<std::string> arguments, bool terminal = false) {
        arguments.insert(arguments.begin(), {"-C", dir_.Path().string()});
        return testing_support::RipInProcess(arguments, terminal);
    }

    // Saves a picture as a PNG file in the shots directory; returns its path.
    std::string Save(const std::string& name, const Picture& picture) {
        return SaveBytes(name, testing_support::EncodePng(picture));
    }
    // Takes the bytes as they are, so a test can also save an empty, cut or foreign file under a
    // .png name.
    std::string SaveBytes(const std::string& name, std::span<const std::byte> bytes) {
        WriteBytes(shots_ / name, bytes);
        return (shots_ / name).string();
    }

    Bytes TileSet() { return ReadBytes(dir_ / "tiles.bin"); }

    testing_support::TempDir dir_, shots_;
};

// The capture of the whole display, which is what mosaro.bin should hold when this screen was the
// last file ripped.
Bytes Encoded(const Picture& screen) {
    return capture::EncodeCapture(screen, capture::kFullMode);
}

// What the plain rule makes of these screens ripped in order after `tileSet`.
Bytes Merged(Bytes tileSet, const std::vector<Picture>& screens) {
    // Each result is the start of the next merge, so the screens must come in the order of the
    // files on the command line. An empty tileSet stands for a first run.
    for (const auto& screen : screens)
        tileSet = testing_support::MergedTheSlowWay(tileSet, Encoded(screen));
    return tileSet;
}

TEST_F(CommandTest, RipsEachFileInOrderAndSaysWhatItAdded) {
    const Picture acid = testing_support::LoadScreen("acid2");
    const Picture tearing = testing_support::LoadScreen("tearing");
    // The same picture goes in under two names, so the third file must add nothing although its
    // path is new.
    const auto a = Save("a.png", acid), b = Save("b.png", tearing), c = Save("c.png", acid);
    const Result result = Rip({"--bare", a, b, c});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // A block takes 64 bytes, so size / 64 counts blocks. The second file is expected to add both
    // - first, since blocks it shares with the first are not new.
    const std::size_t first = Merged({}, {acid}).size() / 64;
    const std::size_t both = Merged({}, {acid, tearing}).size() / 64;
    EXPECT_EQ(result.out, a + ": " + std::to_string(first) + " new blocks, " +
                              std::to_string(first) + " in the tile set\n" + b + ": " +
                              std::to_string(both - first) + " new blocks, " +
                              std::to_string(both) + " in the tile set\n" + c + ": 0 new blocks, " +
                              std::to_string(both) + " in the tile set\n" +
                              "Ripped 3 of 3 files: " + std::to_string(both) + " new blocks, " +
                              std::to_string(both) + " in the tile set\n");
    EXPECT_EQ(TileSet(), Merged({}, {acid, tearing}));
    // The capture is that of the last file, even though that file added no block.
    EXPECT_EQ(ReadBytes(dir_ / "mosaro.bin"), Encoded(acid));
}

// Each file's line names what was found when it is not a bare 1x display in
// the exact greys, and a run of two palettes says so at the end.
TEST_F(CommandTest, SaysTheLayoutAndPaletteFoundAndWarnsOfTwoPalettes) {
    const Picture acid = testing_support::LoadScreen("acid2");
    // The index is tied to the colours spelled out in the expected text below: another palette in
    // this place would change that text, but not the blocks.
    const reading::Palette green = reading::kKnownPalettes[6];
    const Picture greenAcid = testing_support::Recoloured(acid, green);
    // Enlarged first and framed afterwards, with the border for 2x, so the border itself is not
    // doubled a second time.
    const auto bordered =
        Save("border.png", testing_support::Framed(testing_support::Enlarged(greenAcid, 2),
                                                   capture::BorderFrame(2), 0x00123456));
    const auto window = Save("window.png", testing_support::Framed(acid, capture::kWindowFrame));
    const Result result = Rip({bordered, window});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The second file adds nothing because blocks hold shades, not colours: green and grey
    // versions of a picture encode alike. The exact greys are not named on the file's own line,
    // yet they count as a palette in the closing warning, which lists palettes in the order met.
    EXPECT_EQ(result.out,
              bordered + ": 46 new blocks, 46 in the tile set (border 2x, palette " +
                  "9BBC0F,8BAC0F,306230,0F380F)\n" + window +
                  ": 0 new blocks, 46 in the tile set (window frame 1x)\n" +
                  "Ripped 2 of 2 files: 46 new blocks, 46 in the tile set; 2 palettes met "
                  "(9BBC0F,8BAC0F,306230,0F380F; FFFFFF,AAAAAA,555555,000000): one tile set of "
                  "two games is usually a mistake\n");
    EXPECT_EQ(TileSet(), Merged({}, {acid}));
}

// The real screenshots one after another, as the window would rip them.
TEST_F(CommandTest, RealScreenshotsGiveThePlainRulesTileSet) {
    // The paths and the decoded screens are gathered in one loop, so both lists have the same
    // order. The merged result and the last capture depend on it.
    std::vector<std::string> arguments = {"--bare"};
    std::vector<Picture> screens;
    for (const auto& name : testing_support::ScreenNames()) {
        arguments.push_back(std::string(MOSARO_TEST_DATA "/screens/") + name + ".png");
        screens.push_back(testing_support::LoadScreen(name));
    }
    ASSERT_EQ(Rip(arguments).status, 0);
    EXPECT_EQ(TileSet(), Merged({}, screens));
    EXPECT_EQ(ReadBytes(dir_ / "mosaro.bin"), Encoded(screens.back()));
}

TEST_F(CommandTest, EnlargementsRipAsTheOriginals) {
    const Picture screen = testing_support::LoadScreen("trn-stress");
    // The run at 1x sets the tile set and the capture that the enlarged files must match.
    ASSERT_EQ(Rip({"--bare", Save("1x.png", screen)}).status, 0);
    const Bytes tileSet = TileSet(), capture = ReadBytes(dir_ / "mosaro.bin");
    for (const int scale : {2, 3}) {
        // Without this the blocks of the previous run would still be there, and a run that added
        // none would pass the comparison.
        std::filesystem::remove(dir_ / "tiles.bin");
        const auto file = Save("enlarged.png", testing_support::Enlarged(screen, scale));
        ASSERT_EQ(Rip({"--bare", file}).status, 0) << scale << "x";
        EXPECT_EQ(TileSet(), tileSet) << scale << "x";
        EXPECT_EQ(ReadBytes(dir_ / "mosaro.bin"), capture) << scale << "x";
    }
}

// One bad input. The name ends the test's name, make builds the file and returns its path, and
// reason is the exact text expected after "skipped: ".
struct BadFile {
    const char* name;
    // Takes the base class because BadFileTest is declared further down; the makers cast back to
    // it. The second argument is the path of a valid PNG that is already saved.
    std::function<std::string(CommandTest&, const std::string& good)> make;  // its path
    const char* reason;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in BadFile's namespace.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const BadFile& c, std::ostream* out) {
    *out << c.name;
}

// The makers are lambdas outside the class and cannot reach protected members, so the two savers
// are made public here.
class BadFileTest : public CommandTest, public testing::WithParamInterface<BadFile> {
public:
    using CommandTest::Save;
    using CommandTest::SaveBytes;
    std::filesystem::path Shots() const { return shots_.Path(); }
};

// Between two good files and over an existing tile set: the bad file gets its
// line, the others are ripped, and the tile set holds exactly their blocks.
TEST_P(BadFileTest, IsSkippedWithItsReasonAndTheOthersGoOn) {
    const BadFile& c = GetParam();
    const Picture first = testing_support::LoadScreen("cpu-instrs");
    const Picture last = testing_support::LoadScreen("window-y-trigger");
    // The run starts from a tile set that is not empty, and the expected result is merged onto
    // these blocks.
    const Bytes before = testing_support::MakeBlocks(7, 20);
    WriteBytes(dir_ / "tiles.bin", before);
    const auto good = Save("first.png", first);
    // Must follow the saving of the good file, since the truncated case reads that file to cut it.
    const std::string bad = c.make(*this, good);
    const Result result = Rip({"--bare", good, bad, Save("last.png", last)});
    // One skipped file is enough for status 1, although the others were ripped. Its line goes to
    // standard error, and the file must have no line of its own on standard output.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, bad + ": skipped: " + c.reason + "\n");
    EXPECT_NE(result.out.find("Ripped 2 of 3 files: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("; 1 skipped\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(bad + ":"), std::string::npos) << result.out;
    EXPECT_EQ(TileSet(), Merged(before, {first, last}));
    EXPECT_EQ(ReadBytes(dir_ / "mosaro.bin"), Encoded(last));
}

// A keep of 0 means two thirds of the file: 900 bytes become 600. Any other value is the new size
// in bytes.
Bytes Cut(const std::string& file, std::size_t keep) {
    Bytes bytes = ReadBytes(file);
    bytes.resize(keep ? keep : bytes.size() * 2 / 3);
    return bytes;
}

// The lambda at the end names each case after its BadFile, so the names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    testing::Values(
        BadFile{"Missing",
                [](CommandTest&, const std::string&) { return std::string("/no/such.png"); },
                "no such file or directory"},
        BadFile{"Directory",
                [](CommandTest& t, const std::string&) {
                    // The cast holds because the test passes itself, and it is a BadFileTest.
                    const auto dir = static_cast<BadFileTest&>(t).Shots() / "folder.png";
                    std::filesystem::create_directory(dir);
                    return dir.string();
                },
                "is a directory"},
        BadFile{"Empty",
                [](CommandTest& t, const std::string&) {
                    return static_cast<BadFileTest&>(t).SaveBytes("empty.png", {});
                },
                "the file is empty"},
        BadFile{"NotAnImage",
                [](CommandTest& t, const std::string&) {
                    const std::string text = "shot list\n";
                    return static_cast<BadFileTest&>(t).SaveBytes("notes.png",
                                                                  std::as_bytes(std::span(text)));
                },
                "neither a PNG picture nor a video"},
        BadFile{"Truncated",
                [](CommandTest& t, const std::string& good) {
                    // The start of the file is kept, so it still begins as a PNG does and is
                    // refused for its missing end, not as an unknown kind of file.
                    return static_cast<BadFileTest&>(t).SaveBytes("cut.png", Cut(good, 0));
                },
                "the file is truncated"},
        BadFile{"TooSmall",
                [](CommandTest& t, const std::string&) {
                    // The height is just enough and the width 10 pixels short, so the width alone
                    // decides. The frame in the message is all zeros because the run is given
                    // --bare.
                    return static_cast<BadFileTest&>(t).Save("small.png", Picture(150, 144));
                },
                "too small: 150 x 144 pixels, and the display needs at least 160 x 144 inside "
                "the frame 0,0,0,0"},
        BadFile{"CellsInDoubt",
                [](CommandTest& t, const std::string&) {
                    // One cell in four has a black and a white pixel at its middle.
                    Picture doubtful =
                        testing_support::Enlarged(testing_support::LoadScreen("halt-bug"), 8);
                    // In each row every fourth cell is hit, 40 of 160, and 40 * 144 rows make the
                    // 5760 cells of the message. Cell x covers pixels 8x to 8x + 7, so 8x + 3 and
                    // 8x + 4 are its middle.
                    for (int y = 0; y < 144; ++y)
                        for (int x = 0; x < 160; ++x)
                            if ((x + y) % 4 == 0) {
                                doubtful.Set(8 * x + 3, 8 * y + 3, capture::kBlack);
                                doubtful.Set(8 * x + 4, 8 * y + 4, capture::kWhite);
                            }
                    return static_cast<BadFileTest&>(t).Save("doubtful.png", doubtful);
                },
                "5760 of its 23040 cells are doubtful, too many to read the display right"}),
    [](const auto& info) { return std::string(info.param.name); });

// With --exact, the window's rule: off-grey pixels count as white with a
// warning, or take the nearest grey. Without it, the four colours are the palette.
TEST_F(CommandTest, WarnsOfOffGreyPixelsAndMapsThemWithNearest) {
    // Only the white pixels are shifted, by a few steps in each channel; the other three shades
    // stay exact. Counting the shifted ones as white therefore gives the blocks of the untouched
    // picture.
    Picture tinted = testing_support::LoadScreen("acid2");
    for (int y = 0; y < tinted.Height(); ++y)
        for (auto& pixel : tinted.ScanLine(y))
            if (pixel == capture::kWhite) pixel = 0x00FCFAFC;
    const auto file = Save("tinted.png", tinted);
    Result result = Rip({"--bare", "--exact", file});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find(file + ": warning: "), std::string::npos) << result.err;
    EXPECT_EQ(TileSet(), Merged({}, {testing_support::LoadScreen("acid2")}));
    // This run merges into the tile set of the one before, so only the absence of a warning is
    // checked.
    result = Rip({"--bare", "--exact", "--nearest", file});
    EXPECT_EQ(result.err, "");
    // The next run must report its 46 blocks as new, which it could not do over the tile set
    // already there.
    std::filesystem::remove(dir_ / "tiles.bin");
    // With neither --exact nor --bare the shifted white is simply the lightest colour of a
    // palette, so nothing is warned about and the palette is named on the file's line.
    result = Rip({file});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with(file + ": 46 new blocks, 46 in the tile set (palette "
                                              "FCFAFC,AAAAAA,555555,000000)\n"))
        << result.out;
    EXPECT_EQ(ReadBytes(dir_ / "mosaro.bin"), Encoded(testing_support::LoadScreen("acid2")));
}

// A screenshot of an emulator window with more of the desktop around it:
// the display at the top-left inside the window's frame.
TEST_F(CommandTest, FindsTheDisplayAtTheWindowFramesCorner) {
    const Picture screen = testing_support::LoadScreen("acid2");
    // Larger than the display and its frame in both directions, so the picture's size alone does
    // not tell where the display is.
    Picture larger(240, 260);
    for (int y = 0; y < larger.Height(); ++y)
        for (int x = 0; x < larger.Width(); ++x) {
            // A pattern that changes from pixel to pixel, so the surroundings have no flat areas:
            // pixel 1,0 gets 37, or 0x252525, and pixel 1,1 gets 129, or 0x818181.
            const auto grey = static_cast<capture::PixelWord>((x * 37 + y * 91 + x * y) % 256);
            larger.Set(x, y, grey << 16 | grey << 8 | grey);
        }
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            larger.Set(capture::kWindowFrame.left + x, capture::kWindowFrame.top + y,
                       screen.At(x, y));
    const std::string file = Save("larger.png", larger);
    const Result result = Rip({file});
    EXPECT_EQ(result.status, 0) << result.err;
    // The position is the window frame's left and top, where the screen was copied in above.
    EXPECT_NE(result.out.find("(display at 4,42 in 240 x 260, 1x)"), std::string::npos)
        << result.out;
    EXPECT_EQ(TileSet(), Merged({}, {screen}));
}

// A block read doubtfully stays in mosaro.bin (the display as read) but
// is held back from the tile set; its line and the summary count it.
TEST_F(CommandTest, BlocksReadDoubtfullyAreHeldBackAndCounted) {
    const Picture screen = testing_support::LoadScreen("acid2");
    // At 3x a cell is 3 x 3 pixels. The loop below spoils the top-right pixel of each cell, which
    // must not make it doubtful: the expected text counts just the two cells painted over
    // completely.
    Picture blotted = testing_support::Enlarged(screen, 3);
    for (int y = 0; y < blotted.Height(); y += 3)
        for (int x = 2; x < blotted.Width(); x += 3) blotted.Set(x, y, 0x00D0D0D0);
    // Two cells between two shades, in the first and the last block.
    for (const int cell : {0, 159 + 143 * 160})
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                blotted.Set(cell % 160 * 3 + i, cell / 160 * 3 + j, 0x00808080);
    const std::string file = Save("blotted.png", blotted);
    const Result result = Rip({file});
    EXPECT_EQ(result.status, 0) << result.err;
    // The cells are numbered row by row: 0 is the top-left one and 159 + 143 * 160 the
    // bottom-right one. They lie in the first and last 64 bytes of the capture, so those two
    // blocks are taken out before merging. A pattern that also occurs elsewhere in the picture
    // still reaches the expected set.
    Bytes sure = Encoded(screen);
    sure.erase(sure.end() - 64, sure.end());
    sure.erase(sure.begin(), sure.begin() + 64);
    const Bytes expected = testing_support::MergedTheSlowWay({}, sure);
    const std::size_t count = expected.size() / 64;
    EXPECT_NE(result.out.find(file + ": " + std::to_string(count) + " new blocks, " +
                              std::to_string(count) +
                              " in the tile set, 2 held back (display 3x, 2 doubtful cells)\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("; 2 blocks held back, read doubtfully"), std::string::npos)
        << result.out;
    EXPECT_EQ(TileSet(), expected);
    // Just the size is compared, which shows that the held back blocks are still in the capture.
    EXPECT_EQ(ReadBytes(dir_ / "mosaro.bin").size(), capture::kFullMode.byteSize);
}

TEST_F(CommandTest, ATileSetItCannotOpenStopsTheRunBeforeAnyFile) {
    // A directory cannot be opened for writing even by root, so the failure does not depend on who
    // runs the tests, as one made with file permissions would.
    std::filesystem::create_directory(dir_ / "tiles.bin");
    const Result result = Rip({"--bare", Save("a.png", testing_support::LoadScreen("acid2"))});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mosaro-rip: Cannot open tiles.bin: Is a directory\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "mosaro.bin"));
}

// A FIFO in tiles.bin's place would make a run or a sheet wait for a writer
// forever; both refuse it at once.
TEST_F(CommandTest, ATileSetThatIsAFifoIsRefusedAtOnce) {
    // Nothing here opens the other end, so a plain blocking open would never return and the test
    // would hang instead of failing.
    ASSERT_EQ(::mkfifo((dir_ / "tiles.bin").c_str(), 0600), 0);
    Result result = Rip({"--bare", Save("a.png", testing_support::LoadScreen("acid2"))});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mosaro-rip: Cannot open tiles.bin: not a regular file\n");
    // A sheet reads the tile set and does not merge into it, so its message says "read" where the
    // run's says "open".
    result = Rip({"--sheet", (shots_ / "sheet.png").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mosaro-rip: Cannot read tiles.bin: not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(shots_ / "sheet.png"));
}

// Standard error that lets `said` know as soon as anything is written to it.
class AnnouncingBuf : public std::stringbuf {
public:
    // Take the future before another thread may wait on it; the buffer keeps the promise.
    std::promise<void> said;

protected:
    // Called when the stream is flushed, not at each write, so the command has to flush its
    // message for the waiter to wake. A promise can be set once and throws the second time, hence
    // the flag.
    int sync() override {
        if (!std::exchange(announced_, true)) said.set_value();
        return std::stringbuf::sync();
    }

private:
    bool announced_ = false;
};

// The lock is let go once the run has said that it waits, and not before.
TEST_F(CommandTest, WaitsForAnotherMergeAndSaysSo) {
    const auto file = Save("a.png", testing_support::LoadScreen("acid2"));
    // Holds the tile set as another rip would. It sits behind a pointer so that the other thread
    // can destroy it, and with it the lock, at the right moment.
    auto holder = std::make_unique<tileset::TileSetFile>(dir_.Path());
    AnnouncingBuf errBuf;
    // The future is taken on this thread while the lambda is made, before the new thread starts.
    // If the command never announced that it waits, the lock would stay held and the test would
    // hang.
    std::thread release([&, heard = errBuf.said.get_future()] {
        heard.wait();
        holder.reset();
    });
    const std::vector<std::string> arguments = {"-C", dir_.Path().string(), "--bare", file};
    // These point into the strings of arguments, which must stay alive and unchanged until the
    // command returns.
    std::vector<const char*> pointers;
    for (const auto& argument : arguments) pointers.push_back(argument.c_str());
    std::ostringstream out;
    std::ostream err(&errBuf);
    const int status = rip::RunCommand(pointers, out, err, false);
    // Joined before any check, since destroying a thread that can still be joined ends the
    // program.
    release.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errBuf.str(),
              "mosaro-rip: waiting for tiles.bin, which another rip is merging into\n");
}

TEST_F(CommandTest, DrawsAProgressBarOnlyOnATerminal) {
    const auto file = Save("a.png", testing_support::LoadScreen("acid2"));
    EXPECT_EQ(Rip({"--bare", file, file}).err, "");
    const std::string bar = Rip({"--bare", file, file}, true).err;
    // The bar is 40 places wide, so one file of two fills 20 of them.
    EXPECT_NE(bar.find("\r[" + std::string(20, '#') + std::string(20, ' ') + "] 1/2 files"),
              std::string::npos);
    // A carriage return followed by the terminal's code for erasing to the end of the line. The
    // last of these must come after the last bar drawn.
    const auto cleared = bar.rfind("\r\x1b[K");
    ASSERT_NE(cleared, std::string::npos) << "the bar is never cleared";
    EXPECT_LT(bar.rfind("\r["), cleared) << "the bar is left on the screen";
}

// The sheet drawn from tiles.bin, cut back into blocks and encoded again, is
// tiles.bin, whatever the number of columns.
TEST_F(CommandTest, TheSheetRoundTrips) {
    std::vector<std::string> arguments = {"--bare"};
    for (const auto& name : testing_support::ScreenNames())
        arguments.push_back(std::string(MOSARO_TEST_DATA "/screens/") + name + ".png");
    ASSERT_EQ(Rip(arguments).status, 0);
    const Bytes tileSet = TileSet();
    const std::size_t count = tileSet.size() / 64;
    // Seven columns seldom divide the count evenly, which exercises a last row that is not full;
    // one column makes the sheet a single strip.
    for (const int columns : {16, 7, 1}) {
        const auto sheetFile = (shots_ / "sheet.png").string();
        const Result result = Rip({"--sheet", sheetFile, "--columns", std::to_string(columns)});
        ASSERT_EQ(result.status, 0) << result.err;
        const Picture sheet = rip::DecodePng(ReadBytes(sheetFile));
        // Rounded up, so that a part-filled last row counts: 46 blocks at 16 to a row give (46 +
        // 15) / 16 = 3 rows.
        const int rows = static_cast<int>((count + columns - 1) / columns);
        EXPECT_EQ(result.out, sheetFile + ": " + std::to_string(count) + " blocks, " +
                                  std::to_string(columns) + " to a row, " +
                                  std::to_string(sheet.Width()) + " x " +
                                  std::to_string(sheet.Height()) + " pixels\n");
        ASSERT_EQ(sheet.Width(), 16 * columns);
        ASSERT_EQ(sheet.Height(), 16 * rows);
        // Blocks lie row by row in squares of 16 pixels. At 7 columns, block 20 is in column 6 of
        // row 2, so it is read from pixel 96,32 and written at byte 1280.
        Bytes again(tileSet.size());
        for (std::size_t index = 0; index < count; ++index)
            capture::EncodeBlock(sheet, static_cast<int>(index % columns) * 16,
                                 static_cast<int>(index / columns) * 16,
                                 std::span(again).subspan(index * 64).first<64>());
        EXPECT_EQ(again, tileSet) << columns << " columns";
    }
}

TEST_F(CommandTest, NoSheetWithoutBlocks) {
    Result result = Rip({"--sheet", (shots_ / "s.png").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mosaro-rip: Cannot read tiles.bin: No such file or directory\n");
    // An empty tile set is a different case from a missing one: it can be read, but there is
    // nothing to draw.
    WriteBytes(dir_ / "tiles.bin", {});
    result = Rip({"--sheet", (shots_ / "s.png").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mosaro-rip: tiles.bin holds no blocks yet; no sheet written\n");
    EXPECT_FALSE(std::filesystem::exists(shots_ / "s.png"));
}

TEST_F(CommandTest, TheSheetNeverReplacesTheDataFiles) {
    const Bytes tileSet = testing_support::MakeBlocks(0, 3);
    WriteBytes(dir_ / "tiles.bin", tileSet);
    WriteBytes(dir_ / "mosaro.bin", tileSet);
    // The sheet's path is given in full, while the message names the file alone. Both files exist
    // beforehand, so the checks after the loop can show that neither was touched.
    for (const char* name : {"tiles.bin", "mosaro.bin"}) {
        const Result result = Rip({"--sheet", (dir_ / name).string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string("mosaro-rip: the sheet would replace ") + name +
                                  "; choose another file\n");
    }
    EXPECT_EQ(ReadBytes(dir_ / "tiles.bin"), tileSet);
    EXPECT_EQ(ReadBytes(dir_ / "mosaro.bin"), tileSet);
}

// A mistake in the arguments gives status 2, apart from the 1 of a run that failed or skipped a
// file. None of the three calls may create anything, even in the directory named by -C.
TEST_F(CommandTest, UsageErrorsHelpAndVersion) {
    Result result = Rip({"--scale", "x", "a.png"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "mosaro-rip: --scale wants a whole number from 1 to 16, not 'x'\n"
              "Try 'mosaro-rip --help'.\n");
    result = Rip({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: mosaro-rip [OPTION]... FILE...\n"));
    result = Rip({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "mosaro-rip " MOSARO_VERSION "\n");
    EXPECT_TRUE(testing_support::FileNames(dir_.Path()).empty());
}

// Killed part way through, the run has kept every file it reported, and the
// tile set's whole blocks are the start of what the whole run makes.
TEST_F(CommandTest, AKilledRunKeepsEveryFileItReported) {
    const auto files = testing_support::WriteEditedScreenshots(shots_.Path(), 300, 9);
    std::vector<std::string> arguments = {"-C", dir_.Path().string(), "--bare"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<const char*> pointers;
    for (const auto& argument : arguments) pointers.push_back(argument.c_str());
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    // A small pipe: once this test stops reading, the run blocks on its next line.
    ASSERT_GT(::fcntl(lines[1], F_SETPIPE_SZ, 4096), 0);
    // The child's standard output becomes the pipe, so each line it reports can be read here while
    // it is still running.
    const pid_t child = testing_support::StartChild([&] {
        ::dup2(lines[1], STDOUT_FILENO);
        return rip::RunCommand(pointers, std::cout, std::cerr, false);
    });
    ::close(lines[1]);
    // This process has closed its own writing end, so reading stops at end of file if the child
    // ends early, rather than waiting forever.
    FILE* reader = ::fdopen(lines[0], "r");
    char line[1024];
    std::string last;
    // Reads at most 100 lines of a run over 300 files and keeps the last, which holds the latest
    // total reported.
    for (int read = 0; read < 100 && std::fgets(line, sizeof line, reader); ++read) last = line;
    ::kill(child, SIGKILL);
    // The reader is closed after the kill. Closed before it, the child's next write could end it
    // with SIGPIPE, and the status checked below would differ.
    std::fclose(reader);
    ASSERT_EQ(testing_support::WaitChild(child), 128 + SIGKILL);

    // A line such as "a.png: 3 new blocks, 49 in the tile set" is cut after its first comma and
    // space, and stoul then reads 49. The path must not hold a comma followed by a space.
    const auto count = last.substr(last.find(", ") + 2);
    const std::size_t reported = std::stoul(count);
    Bytes kept = TileSet();
    kept.resize(kept.size() / 64 * 64);  // a partial block the kill left is cut by the next run
    // More blocks than reported are fine, since the child may have gone on past the last line read
    // here; fewer would mean a reported file was lost.
    ASSERT_GE(kept.size() / 64, reported) << last;
    testing_support::TempDir whole;
    // The same files are ripped again into a new directory. Assigning the string may move its
    // characters, so the pointer to it is taken again.
    arguments[1] = whole.Path().string();
    pointers[1] = arguments[1].c_str();
    std::ostringstream out, err;
    ASSERT_EQ(rip::RunCommand(pointers, out, err, false), 0);
    const Bytes all = ReadBytes(whole / "tiles.bin");
    // Also guards the comparison below, which reads as many bytes from the whole result as were
    // kept.
    ASSERT_LT(kept.size(), all.size()) << "the run was not cut short";
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
}

}  // namespace
