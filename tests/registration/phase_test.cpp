// The phase of a region's block grid, chosen from packed rows of shades,
// against the same chosen block by block, pixel by pixel.
#include "registration/phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using registration::LayerRegion;

constexpr int kSide = 16, kTile = 8;
// A block's shades as text: compared and kept in sets as it is.
using Shades = std::string;

// The whole blocks at a phase, each once, and how many there were.
std::set<Shades> BlocksAt(const LayerRegion& region, int px, int py, long& total) {
    std::set<Shades> distinct;
    total = 0;
    for (int y = py; region.wrapsDown ? y < region.height : y + kSide <= region.height; y += kSide)
        for (int x = px; region.wrapsAcross ? x < region.width : x + kSide <= region.width;
             x += kSide) {
            Shades block;
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i)
                    block.push_back(static_cast<char>(region.At(x + i, y + j)));
            if (std::find(block.begin(), block.end(), registration::kUnseen) != block.end())
                continue;
            ++total;
            distinct.insert(block);
        }
    return distinct;
}

// How many 8 x 8 tiles draw the map at a lattice phase, told pixel by pixel:
// every tile the phase lays over the map, those only partly on it or seen
// too, each a new tile unless one before agrees with it wherever both show.
std::size_t TilesToDraw(const LayerRegion& region, int lx, int ly) {
    const auto starts = [](int phase, int size, bool wraps) {
        std::vector<int> at;
        for (int x = wraps || phase == 0 ? phase : phase - kTile; x < size; x += kTile)
            at.push_back(x);
        return at;
    };
    std::set<Shades> whole;
    std::vector<Shades> parts;
    for (const int y : starts(ly, region.height, region.wrapsDown))
        for (const int x : starts(lx, region.width, region.wrapsAcross)) {
            Shades tile;
            for (int j = 0; j < kTile; ++j)
                for (int i = 0; i < kTile; ++i)
                    tile.push_back(static_cast<char>(region.At(x + i, y + j)));
            const auto unseen = std::count(tile.begin(), tile.end(), registration::kUnseen);
            if (unseen == 0)
                whole.insert(tile);
            else if (unseen < kTile * kTile)
                parts.push_back(tile);
        }
    const auto draws = [](const Shades& tile, const Shades& part) {
        for (std::size_t i = 0; i < part.size(); ++i)
            if (part[i] != registration::kUnseen && tile[i] != registration::kUnseen &&
                part[i] != tile[i])
                return false;
        return true;
    };
    std::vector<Shades> drawn(whole.begin(), whole.end());
    for (const Shades& part : parts)
        if (std::none_of(drawn.begin(), drawn.end(),
                         [&](const Shades& t) { return draws(t, part); }))
            drawn.push_back(part);
    return drawn.size();
}

// The phase as the rule says it: at a tile lattice where the fewest tiles
// draw the map, the most repeats, then the most distinct known blocks, then
// the first, row by row.
std::pair<int, int> PlainPhase(const LayerRegion& region, const std::set<Shades>& known) {
    std::map<std::pair<int, int>, std::size_t> tiles;
    for (int ly = 0; ly < kTile; ++ly)
        for (int lx = 0; lx < kTile; ++lx) tiles[{lx, ly}] = TilesToDraw(region, lx, ly);
    std::size_t fewest = tiles.begin()->second;
    for (const auto& [lattice, count] : tiles) fewest = std::min(fewest, count);
    const auto onLattice = [&](int px, int py) {
        return tiles[{px % kTile, py % kTile}] == fewest;
    };
    long bestRepeats = -1, bestKnown = -1;
    std::pair<int, int> best{0, 0};
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            if (!onLattice(px, py)) continue;
            long total = 0;
            const std::set<Shades> distinct = BlocksAt(region, px, py, total);
            long knownBlocks = 0;
            for (const Shades& block : distinct) knownBlocks += known.count(block);
            const long repeats = total - static_cast<long>(distinct.size());
            if (repeats > bestRepeats || (repeats == bestRepeats && knownBlocks > bestKnown))
                bestRepeats = repeats, bestKnown = knownBlocks, best = {px, py};
        }
    return best;
}

// A map of a few blocks laid on a grid at a phase, with some pixels spoiled
// and some never seen.
LayerRegion MakeRegion(std::mt19937& random, int width, int height, bool across, bool down,
                       int kinds) {
    std::uniform_int_distribution<int> shade(0, 3), kind(0, kinds - 1), phase(0, kSide - 1),
        chance(0, 99);
    std::vector<std::vector<std::uint8_t>> tiles(static_cast<std::size_t>(kinds),
                                                 std::vector<std::uint8_t>(kSide * kSide));
    for (auto& tile : tiles)
        for (std::uint8_t& s : tile) s = static_cast<std::uint8_t>(shade(random));
    const int px = phase(random), py = phase(random);
    const int columns = width / kSide + 2, rows = height / kSide + 2;
    std::vector<int> layout(static_cast<std::size_t>(columns * rows));
    for (int& k : layout) k = kind(random);
    LayerRegion region{width, height, across, down, {}, {}, 0, 0, {}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int gx = (x - px + kSide) / kSide, gy = (y - py + kSide) / kSide;
            const auto& tile = tiles[static_cast<std::size_t>(
                layout[static_cast<std::size_t>(gy * columns + gx)])];
            std::uint8_t s = tile[static_cast<std::size_t>(((y - py + kSide) % kSide) * kSide +
                                                           (x - px + kSide) % kSide)];
            const int roll = chance(random);
            if (roll < 2) s = static_cast<std::uint8_t>(shade(random));
            if (roll == 99) s = registration::kUnseen;
            region.shades.push_back(s);
        }
    region.firstSeen.assign(region.shades.size(), 0);
    return region;
}

TEST(PhaseTest, PackedRowsChooseThePhaseAsBlockByBlock) {
    std::mt19937 random(17);
    for (const auto& [width, height] :
         {std::pair{160, 144}, {256, 256}, {40, 100}, {15, 200}, {300, 33}})
        for (const bool across : {false, true})
            for (const bool down : {false, true})
                for (const int kinds : {1, 3, 40}) {
                    LayerRegion region = MakeRegion(random, width, height, across, down, kinds);
                    // Known: some of the region's own blocks at the true and other phases.
                    std::set<Shades> known;
                    std::uniform_int_distribution<int> atX(0, std::max(0, width - kSide)),
                        atY(0, std::max(0, height - kSide));
                    for (int n = 0; n < 6 && width >= kSide && height >= kSide; ++n) {
                        const int x = atX(random), y = atY(random);
                        Shades block;
                        for (int j = 0; j < kSide; ++j)
                            for (int i = 0; i < kSide; ++i)
                                block.push_back(static_cast<char>(region.At(x + i, y + j)));
                        known.insert(block);
                    }
                    registration::ChoosePhase(region,
                                              [&known](std::span<const std::uint8_t> shades) {
                                                  Shades block;
                                                  for (const std::uint8_t s : shades)
                                                      block.push_back(static_cast<char>(s));
                                                  return known.count(block) > 0;
                                              });
                    const auto [px, py] = PlainPhase(region, known);
                    EXPECT_EQ(region.phaseX, px) << width << " x " << height << " kinds " << kinds;
                    EXPECT_EQ(region.phaseY, py) << width << " x " << height << " kinds " << kinds;
                }
}

}  // namespace
