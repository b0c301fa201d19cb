// Real play, registered from frames alone, against the truth read from the
// emulated machine: each line's scroll registers, the window's lines and the
// background in VRAM. The figures are printed; the floors below hold what
// each play reaches today. A torn frame is placed by the part most of its
// lines show (its other part is voted out of the map), so whole frames are
// what the registration is measured on.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "machine/plays.h"
#include "registration/layer_votes.h"
#include "registration/session.h"

namespace {

using machine::Frame;
using machine::Play;

struct Expected {
    Play (*play)();
    double registered;           // share of whole frames at their true scroll, each moving band
    double cells;                // share of the playfield map's blocks equal to VRAM's
    double leftOut;              // share of frames left out, at most
    std::size_t missed;          // blocks shown whole and clean, missing from the map, at most
    double distinctOver;         // the map's distinct blocks over the game's own, at most
    std::size_t offLattice = 0;  // regions whose grid cuts through tiles, at most
    // Plays whose status bar, side HUD and bands the registration does not
    // read right yet: printed, not held.
    bool bandsHeld = true;
    std::size_t regions = 1;  // at most; one for each stretch of continuous play
};

// A case reads as its play's name, not as its bytes.
void PrintTo(const Expected& expected, std::ostream* out) {
    *out << expected.play().name;
}

struct Figures {
    std::vector<std::pair<int, int>> statusTruth, statusFound;
    int sideTruth = machine::kWidth;  // a HUD down the side's first column
    // The lines where a band with a scroll of its own starts, below the first.
    std::vector<int> splitsTruth, splitsFound;
    std::vector<double> registered;  // each moving layer
    double cells = 0;
    std::size_t leftOut = 0, leftOutTorn = 0, torn = 0;
    // Frames the machine drew in a fade or a flash, and those of them left out.
    std::size_t faded = 0, leftOutFaded = 0;
    // The playfield's blocks that some frame showed whole and clean, at the
    // grid chosen, and those of them the map has not.
    std::size_t shownClean = 0, missed = 0;
    // Distinct blocks of the map at the grid chosen, and of the background
    // in VRAM that the map covers, at the game's own (even tile positions).
    std::size_t distinct = 0, gamesDistinct = 0;
    // The moving layers' regions, and those whose block grid cuts through the
    // background's 8 x 8 tiles.
    std::size_t grids = 0, offLattice = 0;
};

// A block's 256 shades, as text: kept in sets as it is.
using BlockText = std::string;

int Wrap(int value) {
    return ((value % 256) + 256) % 256;
}

// The runs of lines that the window covers across the screen in most frames.
std::vector<std::pair<int, int>> WindowRuns(const std::vector<Frame>& frames) {
    std::vector<int> covered(machine::kHeight);
    for (const Frame& frame : frames) {
        const std::vector<int> left = machine::WindowLeft(frame);
        for (int y = 0; y < machine::kHeight; ++y)
            covered[static_cast<std::size_t>(y)] += left[static_cast<std::size_t>(y)] == 0;
    }
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < machine::kHeight; ++y)
        if (2 * covered[static_cast<std::size_t>(y)] > static_cast<int>(frames.size())) {
            if (!runs.empty() && runs.back().second == y)
                ++runs.back().second;
            else
                runs.push_back({y, y + 1});
        }
    return runs;
}

// The first column of a HUD down the right side that most lines of most
// frames show, kWidth where there is none.
int SideHud(const std::vector<Frame>& frames) {
    std::map<int, std::size_t> lines;  // first column: lines that start there
    for (const Frame& frame : frames)
        for (const int left : machine::WindowLeft(frame)) ++lines[left];
    for (const auto& [left, count] : lines)
        if (left > 0 && left < machine::kWidth && 2 * count > frames.size() * machine::kHeight)
            return left;
    return machine::kWidth;
}

// The lines outside the window whose scroll differs from the line above's in
// most frames: where the game writes the scroll mid-frame for a band of its
// own (a line torn now and then is no split).
std::vector<int> SplitLines(const std::vector<Frame>& frames,
                            const std::vector<std::pair<int, int>>& window) {
    std::vector<int> splits;
    for (int y = 1; y < machine::kHeight; ++y) {
        const bool nearWindow = std::any_of(window.begin(), window.end(), [&](const auto& run) {
            return y >= run.first && y <= run.second;
        });
        if (nearWindow) continue;
        std::size_t differ = 0;
        for (const Frame& frame : frames) {
            const auto& above = frame.lines[static_cast<std::size_t>(y - 1)];
            const auto& line = frame.lines[static_cast<std::size_t>(y)];
            differ += above.scx != line.scx || above.scy != line.scy;
        }
        if (2 * differ > frames.size()) splits.push_back(y);
    }
    return splits;
}

// The splits found, each moved to the game's own where the lines between
// them show the background as well drawn with either band's scroll (as
// VRAM holds it): the frames cannot tell which band those lines belong to.
std::vector<int> ToldApart(std::vector<int> found, const std::vector<int>& truth,
                           const std::vector<Frame>& frames) {
    std::vector<std::vector<std::uint8_t>> pixels;
    for (const Frame& frame : frames) pixels.push_back(machine::ShadesOf(frame));
    // How many of line y's pixels show the background drawn with the
    // registers of line `as`.
    auto shown = [&](int y, int as) {
        long same = 0;
        for (std::size_t t = 0; t < frames.size(); ++t) {
            const auto& registers = frames[t].lines[static_cast<std::size_t>(as)];
            for (int x = 0; x < machine::kWidth; ++x)
                same += pixels[t][static_cast<std::size_t>(y * machine::kWidth + x)] ==
                        machine::BackgroundShade(frames[t], Wrap(registers.scx + x),
                                                 Wrap(registers.scy + y));
        }
        return same;
    };
    for (int& split : found)
        for (const int line : truth) {
            bool untold = true;
            for (int y = std::min(split, line); y < std::max(split, line) && untold; ++y)
                untold = shown(y, y) == shown(y, y < line ? line : line - 1);
            if (untold) split = line;
        }
    return found;
}

// Whether a frame's lines from top to bottom were drawn with two scrolls.
bool TornIn(const Frame& frame, const registration::Band& band) {
    for (int y = band.top + 1; y < band.bottom; ++y)
        if (frame.lines[static_cast<std::size_t>(y)].scy !=
            frame.lines[static_cast<std::size_t>(band.top)].scy)
            return true;
    return false;
}

// The share of a layer's frames (after the first of each region) placed at
// their true scroll relative to the frame placed before them.
double Registered(const registration::Layer& layer, const std::vector<Frame>& frames) {
    const auto line = static_cast<std::size_t>((layer.band.top + layer.band.bottom) / 2);
    std::map<std::size_t, std::size_t> last;  // region: last frame placed
    std::size_t counted = 0, right = 0;
    const int palette = machine::MostShownPalette(frames);
    for (std::size_t t = 0; t < frames.size(); ++t) {
        // A frame of a fade may be left out, and placed through it.
        if (layer.band.still || TornIn(frames[t], layer.band)) continue;
        if (machine::InAFade(frames[t], palette) && !layer.places[t]) continue;
        const auto& place = layer.places[t];
        if (!place) {
            ++counted;  // left out, though whole
            continue;
        }
        const auto found = last.find(place->region);
        const std::optional<std::size_t> before =
            found == last.end() ? std::nullopt : std::optional(found->second);
        last[place->region] = t;
        if (!before) continue;
        const auto& was = *layer.places[*before];
        const auto& a = frames[*before].lines[line];
        const auto& b = frames[t].lines[line];
        ++counted;
        right += Wrap(place->x - was.x) == Wrap(b.scx - a.scx) &&
                 Wrap(place->y - was.y) == Wrap(b.scy - a.scy);
    }
    return counted == 0 ? 1 : static_cast<double>(right) / static_cast<double>(counted);
}

// The share of the playfield map's whole blocks, at the phase chosen, that
// equal the background in VRAM there: each region laid on the background
// where most of its frames say it lies.
// Where a region's map lies on the background, where most of its frames
// say: map pixel x, y is background pixel x - first, y - second; and one of
// its frames.
struct RegionOnBackground {
    std::pair<int, int> offset;
    std::size_t any = 0;
};

RegionOnBackground OnBackground(const registration::Layer& layer, const std::vector<Frame>& frames,
                                std::size_t r) {
    const auto line = static_cast<std::size_t>((layer.band.top + layer.band.bottom) / 2);
    std::map<std::pair<int, int>, int> offsets;
    std::size_t any = 0;
    for (std::size_t t = 0; t < frames.size(); ++t)
        if (layer.places[t] && layer.places[t]->region == r) {
            const auto& scroll = frames[t].lines[line];
            ++offsets[{Wrap(layer.places[t]->x - scroll.scx),
                       Wrap(layer.places[t]->y - scroll.scy)}];
            any = t;
        }
    const auto offset =
        std::max_element(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    return {offset, any};
}

// Whether a block of the map at x, y equals the background in VRAM there as
// frame `shown` had it, in the palette the game mostly shows.
bool EqualsVram(const registration::MapBlock& block, const Frame& shown, std::pair<int, int> offset,
                int palette) {
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            if (block.shades[static_cast<std::size_t>(j * 16 + i)] !=
                machine::BackgroundShade(shown, Wrap(block.x + i - offset.first),
                                         Wrap(block.y + j - offset.second), palette))
                return false;
    return true;
}

// The blocks of animated tiles' phases, and those of them that equal
// VRAM as the frame that first showed them had it.
std::pair<std::size_t, std::size_t> PhasesRight(const registration::Layer& layer,
                                                const std::vector<Frame>& frames) {
    const int palette = machine::MostShownPalette(frames);
    std::size_t phases = 0, right = 0;
    for (std::size_t r = 0; r < layer.regions.size(); ++r) {
        const auto offset = OnBackground(layer, frames, r).offset;
        for (const registration::MapBlock& block : layer.regions[r].phases) {
            ++phases;
            right += EqualsVram(block, frames[block.shownBy], offset, palette);
        }
    }
    return {phases, right};
}

// Whether frame t shows the region's map block whole within the band.
bool ShowsWhole(const registration::Layer& layer, const registration::LayerRegion& region,
                std::size_t t, const registration::MapBlock& block) {
    if (!layer.places[t]) return false;
    const registration::Place& place = *layer.places[t];
    int x = block.x - place.x, y = block.y - place.y;
    if (region.wrapsAcross) x = registration::Wrap(x, region.width);
    if (region.wrapsDown)
        y = registration::Wrap(y - layer.band.top, region.height) + layer.band.top;
    return x >= 0 && x + 16 <= machine::kWidth && y >= layer.band.top &&
           y + 16 <= layer.band.bottom;
}

double CellsRight(const registration::Layer& layer, const std::vector<Frame>& frames) {
    // The map is drawn in the palette the game mostly shows.
    const int palette = machine::MostShownPalette(frames);
    std::size_t blocks = 0, right = 0;
    for (std::size_t r = 0; r < layer.regions.size(); ++r) {
        const registration::LayerRegion& region = layer.regions[r];
        const auto offset = OnBackground(layer, frames, r).offset;
        for (const registration::MapBlock& block : registration::BlocksOf(region)) {
            // A game writes its background ahead as it scrolls: the truth
            // is VRAM as it was when the block was first shown whole. An
            // animated tile's block is right in any phase that a frame
            // showing it had in VRAM.
            ++blocks;
            bool same = EqualsVram(block, frames[block.shownBy], offset, palette);
            for (std::size_t t = 0; t < frames.size() && !same; ++t)
                same = layer.places[t] && layer.places[t]->region == r &&
                       ShowsWhole(layer, region, t, block) &&
                       EqualsVram(block, frames[t], offset, palette);
            right += same;
        }
    }
    return blocks == 0 ? 0 : static_cast<double>(right) / static_cast<double>(blocks);
}

BlockText TextOf(const registration::MapBlock& block) {
    return BlockText(block.shades.begin(), block.shades.end());
}

// Each frame's blocks at the grid chosen, within the playfield's lines,
// whose pixels all equal the background there (no sprite, no window, no
// other layer over them): none may be missing from the map's blocks.
void CountMissed(const registration::Layer& layer, const std::vector<Frame>& frames,
                 Figures& figures) {
    std::set<BlockText> mapped;
    std::vector<RegionOnBackground> grounds;
    for (std::size_t r = 0; r < layer.regions.size(); ++r) {
        for (const registration::MapBlock& block : registration::BlocksOf(layer.regions[r]))
            mapped.insert(TextOf(block));
        for (const registration::MapBlock& block : layer.regions[r].phases)
            mapped.insert(TextOf(block));
        grounds.push_back(OnBackground(layer, frames, r));
    }
    std::set<BlockText> shown;
    const int palette = machine::MostShownPalette(frames);
    for (std::size_t t = 0; t < frames.size(); ++t) {
        if (!layer.places[t]) continue;
        const registration::Place& place = *layer.places[t];
        const registration::LayerRegion& region = layer.regions[place.region];
        const auto offset = grounds[place.region].offset;
        const std::vector<std::uint8_t> pixels = machine::ShadesOf(frames[t]);
        // Frame pixel x, y is map pixel place.x + x, place.y + y.
        const int firstY = layer.band.top + Wrap(region.phaseY - place.y - layer.band.top) % 16;
        for (int fy = firstY; fy + 16 <= layer.band.bottom; fy += 16)
            for (int fx = Wrap(region.phaseX - place.x) % 16; fx + 16 <= machine::kWidth;
                 fx += 16) {
                BlockText block;
                bool clean = true;
                for (int y = fy; y < fy + 16 && clean; ++y) {
                    const auto& scroll = frames[t].lines[static_cast<std::size_t>(y)];
                    // Lines drawn with another scroll than the frame's place
                    // says (a torn frame) are no block of the map's grid.
                    clean = Wrap(place.x - scroll.scx) == offset.first &&
                            Wrap(place.y - scroll.scy) == offset.second;
                    for (int x = fx; x < fx + 16 && clean; ++x) {
                        const int truth = machine::BackgroundShade(frames[t], Wrap(scroll.scx + x),
                                                                   Wrap(scroll.scy + y));
                        clean = truth == pixels[static_cast<std::size_t>(y * machine::kWidth + x)];
                        // What the map holds: the palette the game mostly shows.
                        block.push_back(static_cast<char>(machine::BackgroundShade(
                            frames[t], Wrap(scroll.scx + x), Wrap(scroll.scy + y), palette)));
                    }
                }
                if (clean) shown.insert(block);
            }
    }
    figures.shownClean = shown.size();
    for (const BlockText& block : shown) figures.missed += mapped.count(block) == 0;
}

// The map's distinct blocks, against the background's that the frames
// showed whole at the game's own grid (even tile positions), in VRAM as
// each frame had it.
void CountDistinct(const registration::Layer& layer, const std::vector<Frame>& frames,
                   Figures& figures) {
    std::set<BlockText> ours, games;
    const int palette = machine::MostShownPalette(frames);
    for (const registration::LayerRegion& region : layer.regions)
        for (const registration::MapBlock& block : registration::BlocksOf(region))
            ours.insert(TextOf(block));
    for (std::size_t t = 0; t < frames.size(); ++t) {
        if (!layer.places[t]) continue;
        for (int fy = layer.band.top; fy + 16 <= layer.band.bottom; ++fy) {
            const auto& scroll = frames[t].lines[static_cast<std::size_t>(fy)];
            if ((scroll.scy + fy) % 16 != 0) continue;
            bool steady = true;  // the block's lines drawn with one scroll
            for (int y = fy; y < fy + 16; ++y)
                steady = steady && frames[t].lines[static_cast<std::size_t>(y)].scx == scroll.scx &&
                         frames[t].lines[static_cast<std::size_t>(y)].scy == scroll.scy;
            if (!steady) continue;
            for (int fx = Wrap(-scroll.scx) % 16; fx + 16 <= machine::kWidth; fx += 16) {
                BlockText block;
                for (int j = 0; j < 16; ++j)
                    for (int i = 0; i < 16; ++i)
                        block.push_back(static_cast<char>(
                            machine::BackgroundShade(frames[t], Wrap(scroll.scx + fx + i),
                                                     Wrap(scroll.scy + fy + j), palette)));
                games.insert(block);
            }
        }
    }
    figures.distinct = ours.size(), figures.gamesDistinct = games.size();
}

// Each moving layer's regions whose grid does not start on the tile lattice
// of the background they lie on.
void CountOffLattice(const registration::SessionMaps& maps, const std::vector<Frame>& frames,
                     Figures& figures) {
    for (const registration::Layer& layer : maps.layers) {
        if (layer.band.still) continue;
        for (std::size_t r = 0; r < layer.regions.size(); ++r) {
            const auto offset = OnBackground(layer, frames, r).offset;
            const registration::LayerRegion& region = layer.regions[r];
            ++figures.grids;
            figures.offLattice += Wrap(region.phaseX - offset.first) % 8 != 0 ||
                                  Wrap(region.phaseY - offset.second) % 8 != 0;
        }
    }
}

Figures Measure(const std::vector<Frame>& frames, const registration::SessionMaps& maps) {
    Figures figures;
    CountOffLattice(maps, frames, figures);
    figures.statusTruth = WindowRuns(frames);
    figures.sideTruth = SideHud(frames);
    figures.splitsTruth = SplitLines(frames, figures.statusTruth);
    std::vector<int> splits;
    bool firstMoving = true;
    for (const registration::Layer& layer : maps.layers)
        if (layer.band.still) {
            figures.statusFound.push_back({layer.band.top, layer.band.bottom});
        } else {
            if (!firstMoving) splits.push_back(layer.band.top);
            firstMoving = false;
            figures.registered.push_back(Registered(layer, frames));
        }
    figures.splitsFound = ToldApart(splits, figures.splitsTruth, frames);
    figures.cells = CellsRight(maps.layers[maps.main], frames);
    CountMissed(maps.layers[maps.main], frames, figures);
    CountDistinct(maps.layers[maps.main], frames, figures);
    const registration::Band& main = maps.layers[maps.main].band;
    const int palette = machine::MostShownPalette(frames);
    for (std::size_t t = 0; t < frames.size(); ++t) {
        const bool torn = TornIn(frames[t], main), faded = machine::InAFade(frames[t], palette);
        figures.torn += torn;
        figures.faded += faded;
        if (maps.leftOut[t] == registration::LeftOut::No) continue;
        if (faded) {
            ++figures.leftOutFaded;
            continue;
        }
        ++figures.leftOut;
        figures.leftOutTorn += torn;
    }
    return figures;
}

// Each play is recorded once for all its tests.
const std::vector<Frame>& Recorded(const Play& play) {
    static std::map<std::string, std::vector<Frame>> recorded;
    auto found = recorded.find(play.name);
    if (found == recorded.end()) found = recorded.emplace(play.name, machine::Record(play)).first;
    return found->second;
}

registration::SessionMaps Register(const std::vector<Frame>& frames,
                                   registration::Looking looking = registration::Looking::Pruned,
                                   std::size_t parts = 0,
                                   std::size_t held = registration::FrameStore::kHeldFrames) {
    registration::PlaySession session(machine::kWidth, machine::kHeight, held, testing::TempDir());
    for (const Frame& frame : frames) session.Add(machine::ShadesOf(frame));
    return session.Finish(nullptr, looking, parts);
}

void ExpectSamePlaces(const registration::SessionMaps& a, const registration::SessionMaps& b) {
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (std::size_t l = 0; l < a.layers.size(); ++l) {
        const auto& p = a.layers[l].places;
        const auto& q = b.layers[l].places;
        ASSERT_EQ(p.size(), q.size());
        for (std::size_t t = 0; t < p.size(); ++t)
            EXPECT_EQ(p[t], q[t]) << "layer " << l << ", frame " << t;
    }
    EXPECT_EQ(a.leftOut, b.leftOut);
    EXPECT_EQ(a.followed, b.followed);
    EXPECT_EQ(a.regions, b.regions);
}

class PlayTest : public testing::TestWithParam<Expected> {};

TEST_P(PlayTest, FramesAloneGiveTheMachinesTruth) {
    const Play play = GetParam().play();
    const std::vector<Frame>& frames = Recorded(play);
    const registration::SessionMaps maps = Register(frames);
    const Figures figures = Measure(frames, maps);
    const auto phases = PhasesRight(maps.layers[maps.main], frames);

    std::cout << play.name << ": " << frames.size() << " frames, " << maps.regions
              << " region(s), playfield lines " << maps.layers[maps.main].band.top << "-"
              << maps.layers[maps.main].band.bottom - 1 << "\n  bands split at lines:";
    for (const int line : figures.splitsFound) std::cout << " " << line;
    std::cout << " (the game's:";
    for (const int line : figures.splitsTruth) std::cout << " " << line;
    std::cout << ")\n  status bar found:";
    for (const auto& [top, bottom] : figures.statusFound)
        std::cout << " " << top << "-" << bottom - 1;
    std::cout << " (the game's:";
    for (const auto& [top, bottom] : figures.statusTruth)
        std::cout << " " << top << "-" << bottom - 1;
    const int sideFound = maps.layers[maps.main].band.RightIn(machine::kWidth);
    const auto columns = [](int left) {
        return left < machine::kWidth
                   ? "columns " + std::to_string(left) + "-" + std::to_string(machine::kWidth - 1)
                   : "none";
    };
    std::cout << ")\n  HUD down a side found: " << columns(sideFound)
              << " (the game's: " << columns(figures.sideTruth) << ")";
    std::cout << "\n  bands at their true scroll:";
    for (const double share : figures.registered) std::cout << " " << 100 * share << " %";
    std::cout << "\n  playfield blocks equal to VRAM as first shown whole: " << 100 * figures.cells
              << " %"
              << "\n  torn frames: " << figures.torn << ", left out: " << figures.leftOut << " ("
              << figures.leftOutTorn << " torn)"
              << "\n  frames in a fade or a flash: " << figures.faded << ", left out "
              << figures.leftOutFaded << " ("
              << std::count(maps.leftOut.begin(), maps.leftOut.end(), registration::LeftOut::Faded)
              << " left out as faded)"
              << "\n  blocks shown whole and clean: " << figures.shownClean << ", missed "
              << figures.missed << "\n  distinct blocks: " << figures.distinct
              << ", the game's own that the frames showed whole " << figures.gamesDistinct
              << "\n  blocks where a standing sprite cannot be told from the background: "
              << registration::UntoldBlocks(maps.layers[maps.main].regions.front())
              << "\n  grids off the tile lattice: " << figures.offLattice << " of " << figures.grids
              << "\n  animated tiles' phases: " << phases.first << ", equal to VRAM "
              << phases.second << "\n";

    if (GetParam().bandsHeld) {
        EXPECT_EQ(figures.statusFound, figures.statusTruth) << "the status bar, to the line";
        EXPECT_EQ(sideFound, figures.sideTruth) << "the HUD down the side, to the column";
        EXPECT_EQ(figures.splitsFound, figures.splitsTruth) << "each band with a scroll of its own";
    }
    EXPECT_LE(maps.regions, GetParam().regions) << "regions, against the stretches of play";
    for (const double share : figures.registered) EXPECT_GE(share, GetParam().registered);
    EXPECT_GE(figures.cells, GetParam().cells);
    EXPECT_LE(figures.offLattice, GetParam().offLattice)
        << "grids on the background's tile lattice";
    EXPECT_LE(static_cast<double>(figures.leftOut),
              GetParam().leftOut * static_cast<double>(frames.size()));
    EXPECT_LE(figures.missed, GetParam().missed) << "blocks shown whole and clean, not in the map";
    EXPECT_EQ(phases.second, phases.first) << "animated tiles' phases, each of the background";
    EXPECT_LE(static_cast<double>(figures.distinct),
              GetParam().distinctOver * static_cast<double>(figures.gamesDistinct))
        << "distinct blocks at the grid chosen, against the game's own";
}

// Giving a motion up once its first lines price it out places every frame of
// real play where costing every line at every motion does.
TEST_P(PlayTest, PrunedLookPlacesFramesAsTheCostedLook) {
    const std::vector<Frame>& frames = Recorded(GetParam().play());
    ExpectSamePlaces(Register(frames, registration::Looking::Pruned),
                     Register(frames, registration::Looking::Costed));
}

// Walked in parts, each from a guess where the parts meet, the playfield's
// frames are placed as one walk in order places them: torn frames and
// restarts at the seams too.
TEST_P(PlayTest, WalkedInPartsAsInOrder) {
    const std::vector<Frame>& frames = Recorded(GetParam().play());
    const registration::SessionMaps inOrder = Register(frames, registration::Looking::Pruned, 1);
    for (const std::size_t parts : {2, 7, 13})
        ExpectSamePlaces(Register(frames, registration::Looking::Pruned, parts), inOrder);
}

// A session's frames past what it holds in memory wait in a file: read
// back from there, they register as those held do, maps and all.
TEST_P(PlayTest, FramesKeptInAFileRegisterAsThoseHeld) {
    const std::vector<Frame>& frames = Recorded(GetParam().play());
    const registration::SessionMaps held = Register(frames);
    const registration::SessionMaps kept =
        Register(frames, registration::Looking::Pruned, 0, frames.size() / 5);
    ExpectSamePlaces(kept, held);
    for (std::size_t l = 0; l < held.layers.size(); ++l) {
        ASSERT_EQ(kept.layers[l].regions.size(), held.layers[l].regions.size());
        for (std::size_t r = 0; r < held.layers[l].regions.size(); ++r)
            EXPECT_EQ(kept.layers[l].regions[r].shades, held.layers[l].regions[r].shades)
                << "layer " << l << ", region " << r;
    }
}

// The plays at their own lengths, longer and shorter: tear's torn frames at
// every phase of its speeds; rex-runner's bands at a length where two of them
// show about as many textured lines, ten minutes of a hundred restarts, and
// as few frames as its status bar's score changes in more than a tenth of
// the pairs.
Play TearLonger() {
    return machine::Lasting(machine::Tear(), 1200);
}
Play RexRunnerLonger() {
    return machine::Lasting(machine::RexRunner(), 1000);
}
Play RexRunnerTenMinutes() {
    return machine::Lasting(machine::RexRunner(), 3600);
}
Play RexRunnerShorter() {
    return machine::Lasting(machine::RexRunner(), 300);
}
Play RexRunnerShort() {
    return machine::Lasting(machine::RexRunner(), 400);
}

INSTANTIATE_TEST_SUITE_P(
    Plays, PlayTest,
    testing::Values(Expected{machine::Tour8, 1.0, 1.0, 0, 0, 1.0},
                    Expected{machine::Tear, 0.99, 1.0, 0.01, 0, 1.0},
                    Expected{TearLonger, 0.99, 1.0, 0.01, 0, 1.0},
                    // Above the ground, the clouds and the hills show texture
                    // that fits a tile with room to spare: several lattices fit.
                    Expected{machine::RexRunner, 0.99, 0.99, 0.01, 0, 1.0, 2},
                    Expected{RexRunnerLonger, 0.99, 0.99, 0.01, 0, 1.0, 3},
                    Expected{RexRunnerTenMinutes, 0.99, 0.99, 0.01, 0, 1.0, 10},
                    Expected{RexRunnerShorter, 0.99, 0.99, 0.01, 0, 1.0, 2},
                    Expected{RexRunnerShort, 0.99, 0.99, 0.01, 0, 1.0, 2},
                    // Not read right yet: the bullets lead the sparse star
                    // field; the palette inverts at each death, and the two
                    // levels and the restarts make more regions than the
                    // play's two; the three bands of the Hill zone are not
                    // found. Held where they stand, so that no change makes
                    // them worse unseen.
                    Expected{machine::GalacticArmada, 0.17, 0.51, 0.01, 10, 2.8, 2, false, 1},
                    Expected{machine::Carazu, 0.98, 0.93, 0.01, 0, 1.4, 0, true, 5},
                    Expected{machine::HillZone, 1.0, 0.06, 0.01, 0, 2.4, 0, false, 1},
                    // Our own: the map keeps one phase of the water.
                    Expected{machine::Side, 1.0, 0.98, 0.01, 0, 1.0, 0, true, 1},
                    Expected{machine::Water, 1.0, 1.0, 0.01, 0, 1.0, 0, true, 1},
                    Expected{machine::Rooms, 1.0, 1.0, 0.01, 0, 1.06, 1, true, 4}),
    [](const auto& info) {
        std::string name = info.param.play().name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
