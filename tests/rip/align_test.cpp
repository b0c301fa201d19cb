// --align auto on generated levels: the views of a scrolling level, with
// sprites, in random order, against the truth of where each view was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "capture/encoder.h"
#include "capture/mode.h"
#include "reading/alignment.h"
#include "reading/screenshot.h"
#include "rip/command.h"
#include "support/level.h"
#include "support/rip_in_process.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

using Block = std::array<std::byte, 64>;
using testing_support::TempDir;

std::set<Block> BlocksOf(std::span<const std::byte> blocks) {
    std::set<Block> set;
    for (std::size_t at = 0; at + 64 <= blocks.size(); at += 64) {
        Block block;
        std::copy_n(blocks.begin() + static_cast<std::ptrdiff_t>(at), 64, block.begin());
        set.insert(block);
    }
    return set;
}

struct Ripped {
    std::string out;
    std::set<Block> tileSet;
};

Ripped RipViews(const std::vector<std::string>& files, const std::vector<std::string>& flags) {
    TempDir dir;
    std::vector<std::string> arguments = {"-C", dir.Path().string(), "--bare"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    arguments.insert(arguments.end(), files.begin(), files.end());
    const testing_support::RipResult run = testing_support::RipInProcess(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return {run.out, BlocksOf(testing_support::ReadBytes(dir / "tiles.bin"))};
}

double Share(const std::set<Block>& blocks, const std::set<Block>& of) {
    const auto in = std::count_if(blocks.begin(), blocks.end(),
                                  [&](const Block& block) { return of.contains(block); });
    return blocks.empty() ? 1.0 : static_cast<double>(in) / static_cast<double>(blocks.size());
}

class GeneratedLevelTest : public testing::TestWithParam<std::uint32_t> {};

TEST_P(GeneratedLevelTest, AutoFindsTheLevelsOwnGrid) {
    const testing_support::Level level = testing_support::MakeLevel(GetParam());
    TempDir shots;
    const std::vector<std::string> files =
        testing_support::WriteViews(shots.Path(), level, GetParam());
    std::set<Block> ideal;
    for (const auto& view : level.views) {
        const auto blocks = BlocksOf(testing_support::TrueCapture(view));
        ideal.insert(blocks.begin(), blocks.end());
    }
    // The level's own blocks: whatever of the ideal set they are, is free of sprites.
    const capture::CaptureMode whole{
        level.picture.Width(), 0,
        static_cast<std::size_t>(level.picture.Width() * level.picture.Height() / 4), 0,
        level.picture.Height()};
    const std::set<Block> levelBlocks = BlocksOf(capture::EncodeCapture(level.picture, whole));

    const Ripped automatic = RipViews(files, {"--align", "auto"});
    const Ripped plain = RipViews(files, {});
    std::size_t right = 0, undecided = 0;
    // A line a view, "view-7.png: ... (aligned 5,3 by repetition)"; an
    // undecided view's line comes at the end of the run.
    const std::regex found(
        R"(view-(\d+)\.png: \d+ new blocks?, \d+ in the tile set \((aligned|alignment undecided: ripped at) (\d+),(\d+))");
    std::istringstream lines(automatic.out);
    std::string line;
    std::size_t views = 0;
    while (std::getline(lines, line) && !line.starts_with("Ripped")) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, found)) << line;
        ++views;
        undecided += match[2] != "aligned";
        right += std::pair{std::stoi(match[3]), std::stoi(match[4])} ==
                 testing_support::TrueGrid(level.views[std::stoul(match[1])]);
    }
    EXPECT_EQ(views, files.size());
    std::size_t missed = 0;
    for (const Block& block : ideal)
        missed += levelBlocks.contains(block) && !automatic.tileSet.contains(block);

    const double rightShare = static_cast<double>(right) / static_cast<double>(files.size());
    std::cout << "seed " << GetParam() << ": " << right << " of " << files.size()
              << " views at the true grid (" << undecided << " undecided); "
              << automatic.tileSet.size() << " blocks, " << 100 * Share(automatic.tileSet, ideal)
              << " % of them ideal; plain rip " << plain.tileSet.size() << " blocks, "
              << 100 * Share(plain.tileSet, ideal) << " % ideal; ideal set " << ideal.size()
              << " blocks\n";
    EXPECT_GE(rightShare, 0.95);
    EXPECT_GE(Share(automatic.tileSet, ideal), 0.98);
    EXPECT_EQ(missed, 0u) << "sprite-free blocks of the ideal set missing";
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedLevelTest, testing::Range(1u, 13u));

// A view with no repetition and nothing known is said to be undecided and
// ripped where the run's last view was, never guessed silently.
TEST(AlignTest, NoEvidenceIsUndecided) {
    std::mt19937 random(9);
    capture::Picture noise(capture::kDisplayWidth, capture::kDisplayHeight);
    for (int y = 0; y < noise.Height(); ++y)
        for (auto& pixel : noise.ScanLine(y)) pixel = capture::kGreyOfIndex[random() % 4];
    reading::ReadOptions options;
    options.frame = capture::kNoFrame;
    options.alignFound = true;
    reading::RunContext run;
    run.grid = reading::GridLooks({}, {3, 5, reading::Alignment::Evidence::Repetition});
    const auto ripped = reading::RipScreenshot(noise, options, run);
    EXPECT_EQ(ripped.found, "alignment undecided: ripped at 3,5");
    EXPECT_EQ(ripped.capture.size(), capture::AlignedAt(3, 5).byteSize);
}

// The last look at a picture finds the same grid whether the blocks' bits it
// needs were worked out ahead against an older, smaller tile set, against the
// whole of it, or not at all.
TEST(AlignTest, TheLastLookIsTheSameHoweverMuchWasWorkedOutAhead) {
    const testing_support::Level level = testing_support::MakeLevel(4);
    // The tile set: every other view's own blocks; the older one, every fourth's.
    std::set<Block> blocks;
    reading::KnownTiles knownTiles, older;
    for (std::size_t view = 0; view < level.views.size(); view += 2) {
        const auto capture = testing_support::TrueCapture(level.views[view]);
        const auto own = BlocksOf(capture);
        blocks.insert(own.begin(), own.end());
        knownTiles.Add(capture);
        if (view % 4 == 0) older.Add(capture);
    }
    const reading::KnownBlock known = [&](std::span<const std::byte, 64> block) {
        Block copy;
        std::copy(block.begin(), block.end(), copy.begin());
        return blocks.contains(copy);
    };
    const auto look = [&](reading::PictureTiles& tiles, bool lastLook) {
        return reading::FindAlignment(tiles, known, knownTiles, {}, lastLook);
    };
    std::size_t byTheLastLook = 0;
    for (const auto& view : level.views) {
        reading::PictureTiles first(view.picture), none(view.picture), some(view.picture),
            all(view.picture);
        const reading::Alignment before = look(first, false);
        reading::PrepareLastLook(some, older);
        reading::PrepareLastLook(all, knownTiles);
        const reading::Alignment found = look(none, true);
        EXPECT_EQ(look(some, true), found);
        EXPECT_EQ(look(all, true), found);
        byTheLastLook += before.evidence != reading::Alignment::Evidence::KnownBlocks &&
                         found.evidence == reading::Alignment::Evidence::KnownBlocks;
    }
    EXPECT_GT(byTheLastLook, 0u) << "no view was decided by the last look alone";
}

// The threads change nothing: every line and byte is as on one thread, with a
// tile set that knows part of the level before the run, so that known blocks,
// repetition and the last look all decide some views.
TEST(AlignTest, EveryThreadGivesWhatOneThreadGives) {
    const testing_support::Level level = testing_support::MakeLevel(2);
    TempDir shots;
    const std::vector<std::string> files = testing_support::WriteViews(shots.Path(), level, 2);
    std::set<Block> before;
    for (std::size_t view = 0; view < level.views.size(); view += 30) {
        const auto own = BlocksOf(testing_support::TrueCapture(level.views[view]));
        before.insert(own.begin(), own.end());
    }
    std::vector<std::byte> tileSet;
    for (const Block& block : before) tileSet.insert(tileSet.end(), block.begin(), block.end());
    struct Run {
        std::string out;
        std::vector<std::byte> tiles, capture;
    };
    const auto rip = [&](const char* jobs) {
        TempDir dir;
        testing_support::WriteBytes(dir / "tiles.bin", tileSet);
        std::vector<std::string> arguments = {
            "-C", dir.Path().string(), "--bare", "--align", "auto", "--jobs", jobs};
        arguments.insert(arguments.end(), files.begin(), files.end());
        const testing_support::RipResult run = testing_support::RipInProcess(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return Run{run.out, testing_support::ReadBytes(dir / "tiles.bin"),
                   testing_support::ReadBytes(dir / "mosaro.bin")};
    };
    const Run one = rip("1");
    for (const char* evidence : {"by known blocks", "by repetition"})
        EXPECT_NE(one.out.find(evidence), std::string::npos) << evidence << "\n" << one.out;
    for (int again = 0; again < 3; ++again) {
        const Run every = rip("4");
        EXPECT_EQ(every.out, one.out);
        EXPECT_EQ(every.tiles, one.tiles);
        EXPECT_EQ(every.capture, one.capture);
    }
}

// Without --align every byte is as before: the grid at 0,0.
TEST(AlignTest, WithoutAlignTheGridStartsAtTheCorner) {
    const auto level = testing_support::MakeLevel(5, 40, 20, 3);
    for (const auto& view : level.views)
        EXPECT_EQ(reading::RipScreenshot(view.picture, {}).capture,
                  capture::EncodeCapture(view.picture, capture::kFullMode));
}

}  // namespace
