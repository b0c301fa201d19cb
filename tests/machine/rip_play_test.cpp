// mosaro-rip --align auto --level on a real recording given as PNG files: the
// whole road, from files to tiles.bin, the lines and the map.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "capture/encoder.h"
#include "capture/grey.h"
#include "machine/plays.h"
#include "support/rip_in_process.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

using Block = std::array<std::byte, capture::kBlockBytes>;

// Every 16 x 16 block the background in VRAM holds at any pixel, wrapping
// around, and every block of the window's first two rows of tiles.
std::set<Block> TrueBlocks(const machine::Frame& frame) {
    // The extra 16 pixels repeat the map's start, so a block at 255 reads on to 270 without
    // leaving the picture and wraps as the hardware's background does.
    capture::Picture background(256 + 16, 256 + 16);
    for (int y = 0; y < background.Height(); ++y)
        for (int x = 0; x < background.Width(); ++x)
            background.Set(x, y,
                           capture::kGreyOfIndex[static_cast<std::size_t>(
                               machine::BackgroundShade(frame, x % 256, y % 256))]);
    std::set<Block> blocks;
    Block block;
    // Tries all 65536 starting pixels, not just the tile corners, so the phase at which the map
    // was cut into blocks does not matter. The set keeps each distinct block once.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            capture::EncodeBlock(background, x, y, block);
            blocks.insert(block);
        }
    return blocks;
}

// Reads the file as blocks laid end to end with no header. A missing file gives an empty list,
// which the caller must check, and bytes short of a whole block at the end are dropped.
std::vector<Block> TileSet(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<Block> blocks(bytes.size() / capture::kBlockBytes);
    std::memcpy(blocks.data(), bytes.data(), blocks.size() * capture::kBlockBytes);
    return blocks;
}

struct Recording {
    machine::Play (*play)();
    int frames;             // how many the play records, 0: its own number
    const char* statusBar;  // "status bar: lines 128-143"
    // The playfield's layer's name, as a pattern: where rex-runner's ground
    // starts, the lines above it show only sky (either scroll draws them),
    // so the frames cannot tell (the play tests hold the splits to the
    // game's where the pixels tell them).
    const char* playfield;
    std::size_t notBackground;  // tiles.bin's blocks that may be none of the background's
    // Whether a sprite stands at one place of the map in many passes, so that
    // the summary says where it cannot be told from the background.
    bool standing;
};

void PrintTo(const Recording& recording, std::ostream* out) {
    *out << recording.play().name;
}

class RipPlayTest : public testing::TestWithParam<Recording> {};

// The play's frames as PNG files in `dir`, ripped in process with `options`
// before them.
testing_support::RipResult RipFrames(const std::vector<machine::Frame>& frames,
                                     const testing_support::TempDir& dir,
                                     std::vector<std::string> arguments) {
    for (std::size_t t = 0; t < frames.size(); ++t) {
        const std::filesystem::path file = dir / ("frame-" + std::to_string(1000 + t) + ".png");
        const std::vector<std::byte> png =
            testing_support::EncodePng(machine::PictureOf(frames[t]));
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        arguments.push_back(file.string());
    }
    return testing_support::RipInProcess(arguments);
}

// The lines say where each frame stands, the status bar is a layer of the
// map of its own, and tiles.bin holds the background's blocks, each distinct
// one once, but for the status bar's.
TEST_P(RipPlayTest, ARecordingIsRippedFromItsMap) {
    const Recording& recording = GetParam();
    const testing_support::TempDir dir;
    machine::Play play = recording.play();
    if (recording.frames > 0) play.end = play.first + play.every * recording.frames;
    const std::vector<machine::Frame> frames = machine::Record(play);
    const testing_support::RipResult result =
        RipFrames(frames, dir,
                  {"--align", "auto", "--level", (dir / "level").string(), "--sprites",
                   (dir / "sprites").string(), "-C", dir.Path().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::regex placed(
        R"(frame-\d+\.png: \d+ new blocks?, \d+ in the tile set \(aligned \d+,\d+ on the map, at -?\d+,-?\d+ in region 1\))");
    const std::regex torn(R"(frame-\d+\.png: torn: )");
    std::size_t lines = 0;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);)
        lines += std::regex_search(line, placed) || std::regex_search(line, torn);
    EXPECT_EQ(lines, frames.size()) << result.out;
    EXPECT_NE(result.out.find(recording.statusBar), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("level.tmx"), std::string::npos) << result.out;
    // The sprites: the summary's line, and the three files, the cels named.
    const std::smatch said = [&] {
        std::smatch match;
        std::regex_search(result.out, match,
                          std::regex(R"(sprites: (\d+) cels? in \d+ tracks?, )"));
        return match;
    }();
    ASSERT_FALSE(said.empty()) << result.out;
    std::ifstream celFile(dir / "sprites.json");
    const std::string cels{std::istreambuf_iterator<char>(celFile), {}};
    EXPECT_TRUE(cels.starts_with("{\"cels\": [")) << cels.substr(0, 80);
    std::size_t named = 0;
    for (std::size_t at = cels.find("\"seen\""); at != std::string::npos;
         at = cels.find("\"seen\"", at + 1))
        ++named;
    EXPECT_EQ(named, std::stoul(said[1])) << cels.substr(0, 200);
    EXPECT_TRUE(std::filesystem::exists(dir / "sprites.png"));
    EXPECT_EQ(std::filesystem::file_size(dir / "sprites.2bpp") % 16, 0u);
    EXPECT_EQ(result.out.find("where a standing sprite cannot be told") != std::string::npos,
              recording.standing)
        << result.out;
    std::ifstream map(dir / "level.tmx");
    const std::string tmx{std::istreambuf_iterator<char>(map), {}};
    const std::string bar = std::string(recording.statusBar).substr(std::strlen("status bar: "));
    EXPECT_NE(tmx.find("name=\"status bar, " + bar + ", region 1\""), std::string::npos) << tmx;
    EXPECT_TRUE(
        std::regex_search(tmx, std::regex(std::string("name=\"") + recording.playfield + "\"")))
        << tmx;

    const std::set<Block> background = TrueBlocks(frames.back());
    const std::vector<Block> tiles = TileSet(dir / "tiles.bin");
    ASSERT_FALSE(tiles.empty());
    std::size_t ofBackground = 0;
    for (const Block& block : tiles) ofBackground += background.contains(block);
    EXPECT_EQ(std::set<Block>(tiles.begin(), tiles.end()).size(), tiles.size());
    std::cout << play.name << ": " << tiles.size() << " blocks, " << ofBackground
              << " of the background\n";
    EXPECT_GE(ofBackground + recording.notBackground, tiles.size());
}

// At most the status bar's blocks are not the background's (tour8's bar is
// ten blocks, rex-runner's two rows of ten). rex-runner puts one cactus at
// one place of its ground in most passes: it is voted out with its rest.
INSTANTIATE_TEST_SUITE_P(Recordings, RipPlayTest,
                         testing::Values(Recording{machine::Tour8, 240, "status bar: lines 128-143",
                                                   "band, lines 0-127, region 1", 10, false},
                                         Recording{machine::RexRunner, 0, "status bar: lines 0-31",
                                                   R"(band, lines (8[7-9]|9[0-4])-143, region 1)",
                                                   20, true}),
                         [](const testing::TestParamInfo<Recording>& info) {
                             return info.index == 0 ? std::string("tour8")
                                                    : std::string("rex_runner");
                         });

// The summary names a HUD down the side by its columns, the blocks of
// animated tiles' phases, and the frames of a fade, each of
// which its line says is left out: as many as the machine drew in a fade, at
// most.
TEST(RipPlaySummaryTest, SaysWhatTheSessionFound) {
    const struct {
        machine::Play (*play)();
        const char* said;  // in the summary
        bool fades;
    } cases[] = {
        {machine::Side, "HUD down the side: columns 136-159", false},
        {machine::Rooms, "status bar: lines 128-143", true},
        {machine::Water, "4 blocks of animated tiles, every phase shown", false},
    };
    for (const auto& c : cases) {
        const testing_support::TempDir dir;
        const std::vector<machine::Frame> frames = machine::Record(c.play());
        const testing_support::RipResult result =
            RipFrames(frames, dir, {"--align", "auto", "-C", dir.Path().string()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
        std::size_t faded = 0, drawn = 0;
        std::istringstream out(result.out);
        for (std::string line; std::getline(out, line);)
            faded += line.find(": faded: drawn in a fade or a flash; left out of the map") !=
                     std::string::npos;
        const int palette = machine::MostShownPalette(frames);
        for (const machine::Frame& frame : frames) drawn += machine::InAFade(frame, palette);
        EXPECT_EQ(faded > 0, c.fades) << result.out;
        EXPECT_LE(faded, drawn);
        const std::string summary =
            std::to_string(faded) + " frames of a fade or a flash, left out";
        EXPECT_EQ(result.out.find(summary) != std::string::npos, c.fades) << result.out;
    }
}

}  // namespace
