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

// Goes through the same four greys as TrueBlocks, so that blocks cut from the files and blocks
// built from VRAM can be compared byte for byte.
capture::Picture PictureOf(const machine::Frame& frame) {
    capture::Picture picture(machine::kWidth, machine::kHeight);
    const std::vector<std::uint8_t> shades = machine::ShadesOf(frame);
    for (int y = 0; y < machine::kHeight; ++y)
        for (int x = 0; x < machine::kWidth; ++x)
            picture.Set(
                x, y,
                capture::kGreyOfIndex[shades[static_cast<std::size_t>(y * machine::kWidth + x)]]);
    return picture;
}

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

TEST(RipPlayTest, ARecordingIsRippedFromItsMap) {
    const testing_support::TempDir dir;
    machine::Play play = machine::Tour8();
    // Tour8 records every frame, so this keeps 240 of them, frames 10 to 249.
    play.end = play.first + 240;
    const std::vector<machine::Frame> frames = machine::Record(play);
    std::vector<std::string> arguments{
        "--align", "auto", "--level", (dir / "level").string(), "-C", dir.Path().string()};
    for (std::size_t t = 0; t < frames.size(); ++t) {
        const std::filesystem::path file = dir / ("frame-" + std::to_string(1000 + t) + ".png");
        const std::vector<std::byte> png = testing_support::EncodePng(PictureOf(frames[t]));
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before the rip reads it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        arguments.push_back(file.string());
    }
    const testing_support::RipResult result = testing_support::RipInProcess(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    // Matches only a frame placed on the map in region 1. A frame left out, or one that opened a
    // second region, is not counted and fails the comparison with the number of frames.
    const std::regex placed(
        R"(frame-\d+\.png: \d+ new blocks?, \d+ in the tile set \(aligned \d+,\d+ on the map, at -?\d+,-?\d+ in region 1\))");
    std::size_t lines = 0;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) lines += std::regex_search(line, placed);
    EXPECT_EQ(lines, frames.size()) << result.out;
    EXPECT_NE(result.out.find("status bar: lines 128-143"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("level.tmx"), std::string::npos) << result.out;
    // The status bar is a layer of the map of its own.
    std::ifstream map(dir / "level.tmx");
    const std::string tmx{std::istreambuf_iterator<char>(map), {}};
    EXPECT_NE(tmx.find("name=\"status bar, lines 128-143, region 1\""), std::string::npos) << tmx;
    EXPECT_NE(tmx.find("name=\"band, lines 0-127, region 1\""), std::string::npos) << tmx;

    // The playfield's blocks are the background's; the status bar's are its
    // own, each distinct one once.
    const std::set<Block> background = TrueBlocks(frames.back());
    // The background comes from the last frame alone, so a block that VRAM held only earlier in
    // the play would count as not of the background.
    const std::vector<Block> tiles = TileSet(dir / "tiles.bin");
    ASSERT_FALSE(tiles.empty());
    std::size_t ofBackground = 0;
    for (const Block& block : tiles) ofBackground += background.contains(block);
    // A set drops repeats, so equal sizes mean that no block was stored twice.
    EXPECT_EQ(std::set<Block>(tiles.begin(), tiles.end()).size(), tiles.size());
    std::cout << tiles.size() << " blocks, " << ofBackground << " of the background\n";
    // The ten is added on the left because both counts are unsigned and a subtraction could wrap:
    // 50 tiles pass with 40 or more found in the background.
    EXPECT_GE(ofBackground + 10, tiles.size()) << "at most the status bar's ten blocks are not";
}

}  // namespace
