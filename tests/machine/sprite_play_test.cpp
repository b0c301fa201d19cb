// The sprites of real play, from frames alone, held to the machine's OAM
// and VRAM: where the cels' pixels lie against the sprites the machine drew,
// and how far each appearance lies from where it drew their opaque pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <tuple>

#include "machine/plays.h"
#include "registration/session.h"
#include "sprites/sprite_sheet.h"

namespace {

using machine::Frame;
using machine::Play;

// OAM is read after the frame, when a game has already moved its sprites
// for the next one: a box is grown by a step of play's motion each way.
constexpr int kSlack = 4;

struct Box {
    int left, top, right, bottom;  // right and bottom past the box
};

// The sprites the machine shows over the display, from OAM: a sprite at
// OAM x, y covers display x - 8 and y - 16 on, 8 wide, 8 or 16 tall (LCDC
// bit 2).
std::vector<Box> SpriteBoxes(const Frame& frame) {
    const int tall = (frame.lines[0].lcdc & 0x04) != 0 ? 16 : 8;
    std::vector<Box> boxes;
    for (std::size_t s = 0; s + 4 <= frame.oam.size(); s += 4) {
        const int x = frame.oam[s + 1] - 8, y = frame.oam[s] - 16;
        if (x + 8 <= 0 || x >= machine::kWidth || y + tall <= 0 || y >= machine::kHeight) continue;
        boxes.push_back({x, y, x + 8, y + tall});
    }
    return boxes;
}

// The display pixels that the sprites of OAM draw opaque (colour 0 is
// transparent), from their tiles in VRAM, flipped as OAM says.
std::vector<bool> OpaqueSpritePixels(const Frame& frame) {
    const bool tall = (frame.lines[0].lcdc & 0x04) != 0;
    std::vector<bool> opaque(machine::kWidth * machine::kHeight);
    for (std::size_t s = 0; s + 4 <= frame.oam.size(); s += 4) {
        const int x = frame.oam[s + 1] - 8, y = frame.oam[s] - 16, flags = frame.oam[s + 3];
        const int tile = tall ? frame.oam[s + 2] & 0xFE : frame.oam[s + 2];
        const int rows = tall ? 16 : 8;
        for (int row = 0; row < rows; ++row) {
            const int from = (flags & 0x40) != 0 ? rows - 1 - row : row;
            const std::size_t at = static_cast<std::size_t>(tile * 16 + from * 2);
            for (int column = 0; column < 8; ++column) {
                const int bit = (flags & 0x20) != 0 ? column : 7 - column;
                const int colour = (frame.vram[at] >> bit & 1) | (frame.vram[at + 1] >> bit & 1)
                                                                     << 1;
                const int px = x + column, py = y + row;
                if (colour != 0 && px >= 0 && px < machine::kWidth && py >= 0 &&
                    py < machine::kHeight)
                    opaque[static_cast<std::size_t>(py * machine::kWidth + px)] = true;
            }
        }
    }
    return opaque;
}

// A sprite object as the machine drew it, whole and alone: the pixels of
// its sprites that differ from the background behind them, as the frame
// shows them, in their box.
struct Appearance {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // kClear where none differs
    bool operator<(const Appearance& o) const {
        return std::tie(width, height, pixels) < std::tie(o.width, o.height, o.pixels);
    }
};

// The frame's sprites gathered as the sprites library gathers objects
// (opaque pixels within two of each other), kept where every sprite of the
// object is fully on screen, none lies under the window, and none is drawn
// behind the background.
std::vector<Appearance> WholeSprites(const Frame& frame) {
    const bool tall = (frame.lines[0].lcdc & 0x04) != 0;
    const int rows = tall ? 16 : 8;
    const std::vector<std::uint8_t> shades = machine::ShadesOf(frame);
    const std::vector<int> window = machine::WindowLeft(frame);
    struct Sprite {
        int x, y;
        bool whole;
        std::vector<std::pair<int, int>> opaque;  // display pixels
    };
    std::vector<Sprite> sprites;
    for (std::size_t s = 0; s + 4 <= frame.oam.size(); s += 4) {
        const int x = frame.oam[s + 1] - 8, y = frame.oam[s] - 16, flags = frame.oam[s + 3];
        if (x + 8 <= 0 || x >= machine::kWidth || y + rows <= 0 || y >= machine::kHeight) continue;
        Sprite sprite{x,
                      y,
                      x >= 0 && x + 8 <= machine::kWidth && y >= 0 &&
                          y + rows <= machine::kHeight && (flags & 0x80) == 0,
                      {}};
        const int tile = tall ? frame.oam[s + 2] & 0xFE : frame.oam[s + 2];
        for (int row = 0; row < rows; ++row) {
            const int from = (flags & 0x40) != 0 ? rows - 1 - row : row;
            const std::size_t at = static_cast<std::size_t>(tile * 16 + from * 2);
            for (int column = 0; column < 8; ++column) {
                const int bit = (flags & 0x20) != 0 ? column : 7 - column;
                if (((frame.vram[at] >> bit & 1) | (frame.vram[at + 1] >> bit & 1) << 1) != 0)
                    sprite.opaque.push_back({x + column, y + row});
            }
        }
        for (int row = std::max(0, y); row < std::min(machine::kHeight, y + rows); ++row)
            if (window[static_cast<std::size_t>(row)] < x + 8) sprite.whole = false;
        if (!sprite.opaque.empty()) sprites.push_back(std::move(sprite));
    }
    // Sprites whose opaque pixels lie within two of each other are one object.
    std::vector<std::size_t> group(sprites.size());
    for (std::size_t i = 0; i < group.size(); ++i) group[i] = i;
    const auto root = [&](std::size_t i) {
        while (group[i] != i) i = group[i];
        return i;
    };
    for (std::size_t i = 0; i < sprites.size(); ++i)
        for (std::size_t j = i + 1; j < sprites.size(); ++j) {
            if (std::abs(sprites[i].x - sprites[j].x) > 10 + 8 ||
                std::abs(sprites[i].y - sprites[j].y) > rows + 2)
                continue;
            bool near = false;
            for (const auto& [ax, ay] : sprites[i].opaque)
                for (const auto& [bx, by] : sprites[j].opaque)
                    near = near || (std::abs(ax - bx) <= 2 && std::abs(ay - by) <= 2);
            if (near) group[root(i)] = root(j);
        }
    std::vector<Appearance> appearances;
    for (std::size_t g = 0; g < sprites.size(); ++g) {
        if (root(g) != g) continue;
        bool whole = true;
        std::vector<std::pair<int, int>> differing;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            if (root(i) != g) continue;
            whole = whole && sprites[i].whole;
            if (!whole) break;  // a sprite of it is off the display: no pixels to read
            for (const auto& [x, y] : sprites[i].opaque) {
                const machine::LineRegisters& line = frame.lines[static_cast<std::size_t>(y)];
                const int behind = machine::BackgroundShade(frame, (x + line.scx) & 255,
                                                            (y + line.scy) & 255, line.bgp);
                if (shades[static_cast<std::size_t>(y * machine::kWidth + x)] != behind)
                    differing.push_back({x, y});
            }
        }
        if (!whole || differing.empty()) continue;
        int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
        for (const auto& [x, y] : differing)
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x),
            bottom = std::max(bottom, y);
        Appearance appearance{right - left + 1, bottom - top + 1, {}};
        appearance.pixels.assign(static_cast<std::size_t>(appearance.width * appearance.height),
                                 sprites::kClear);
        for (const auto& [x, y] : differing)
            appearance.pixels[static_cast<std::size_t>((y - top) * appearance.width + x - left)] =
                shades[static_cast<std::size_t>(y * machine::kWidth + x)];
        appearances.push_back(std::move(appearance));
    }
    return appearances;
}

// Whether a cel holds the appearance, flipped some way, somewhere inside.
bool Holds(const sprites::Cel& cel, const Appearance& appearance) {
    if (appearance.width > cel.width || appearance.height > cel.height) return false;
    for (const sprites::Flip flip :
         {sprites::Flip::None, sprites::Flip::X, sprites::Flip::Y, sprites::Flip::XY}) {
        const std::vector<std::uint8_t> shown =
            sprites::Flipped(cel.width, cel.height, cel.pixels, flip);
        for (int dy = 0; dy + appearance.height <= cel.height; ++dy)
            for (int dx = 0; dx + appearance.width <= cel.width; ++dx) {
                bool fits = true;
                for (int y = 0; y < appearance.height && fits; ++y)
                    for (int x = 0; x < appearance.width && fits; ++x) {
                        const std::uint8_t p =
                            appearance.pixels[static_cast<std::size_t>(y * appearance.width + x)];
                        fits = p == sprites::kClear ||
                               p == shown[static_cast<std::size_t>((dy + y) * cel.width + dx + x)];
                    }
                if (fits) return true;
            }
    }
    return false;
}

// The share of the distinct whole sprites the machine drew that a cel holds,
// outside fades and flashes (frames the session leaves out).
double Covered(const std::vector<Frame>& frames, const sprites::SpriteSheet& sheet,
               std::size_t& distinct) {
    std::set<Appearance> seen;
    const int palette = machine::MostShownPalette(frames);
    for (const Frame& frame : frames)
        if (!machine::InAFade(frame, palette))
            for (Appearance& appearance : WholeSprites(frame)) seen.insert(std::move(appearance));
    distinct = seen.size();
    std::size_t held = 0;
    for (const Appearance& appearance : seen)
        held += std::any_of(sheet.cels.begin(), sheet.cels.end(),
                            [&](const sprites::Cel& cel) { return Holds(cel, appearance); });
    return seen.empty() ? 1.0 : static_cast<double>(held) / static_cast<double>(seen.size());
}

struct Figures {
    std::size_t cels = 0, opaque = 0, inside = 0, sightings = 0, near = 0;
};

Figures Measure(const std::vector<Frame>& frames, const sprites::SpriteSheet& sheet) {
    Figures figures;
    figures.cels = sheet.cels.size();
    for (std::size_t c = 0; c < sheet.cels.size(); ++c) {
        const sprites::Cel& cel = sheet.cels[c];
        for (const sprites::Sighting& seen : sheet.seen[c]) {
            const std::vector<Box> boxes = SpriteBoxes(frames[seen.frame]);
            const std::vector<std::uint8_t> shown =
                sprites::Flipped(cel.width, cel.height, cel.pixels, seen.flip);
            for (int y = 0; y < cel.height; ++y)
                for (int x = 0; x < cel.width; ++x) {
                    if (shown[static_cast<std::size_t>(y * cel.width + x)] == sprites::kClear)
                        continue;
                    const int px = seen.x + x, py = seen.y + y;
                    ++figures.opaque;
                    for (const Box& box : boxes)
                        if (px >= box.left - kSlack && px < box.right + kSlack &&
                            py >= box.top - kSlack && py < box.bottom + kSlack) {
                            ++figures.inside;
                            break;
                        }
                }
            // The appearance's top-left against that of the sprites' opaque
            // pixels within a pixel of its box: an object is often several
            // sprites, with transparent rows and columns of their own.
            ++figures.sightings;
            const std::vector<bool> drawn = OpaqueSpritePixels(frames[seen.frame]);
            int left = INT32_MAX, top = INT32_MAX;
            for (int y = std::max(0, seen.y - 1);
                 y < std::min(machine::kHeight, seen.y + cel.height + 1); ++y)
                for (int x = std::max(0, seen.x - 1);
                     x < std::min(machine::kWidth, seen.x + cel.width + 1); ++x)
                    if (drawn[static_cast<std::size_t>(y * machine::kWidth + x)])
                        left = std::min(left, x), top = std::min(top, y);
            figures.near +=
                left != INT32_MAX && std::abs(left - seen.x) <= 1 && std::abs(top - seen.y) <= 1;
        }
    }
    return figures;
}

struct Expected {
    Play (*play)();
    // The least share of opaque pixels inside OAM boxes, held where it
    // stands; none where the registration does not follow the play yet
    // (the Hill zone's bands are not found, so its ground is taken for
    // objects).
    std::optional<double> inside;
    // The least share of appearances within a pixel of where the machine
    // drew the sprites' opaque pixels.
    std::optional<double> near;
    // The least share of the distinct whole sprites held in a cel.
    double covered = 0;
};

class SpritePlayTest : public testing::TestWithParam<Expected> {};

TEST_P(SpritePlayTest, CelsLieWhereTheMachineDrewSprites) {
    const Play play = GetParam().play();
    const std::vector<Frame> frames = machine::Record(play);
    registration::PlaySession session(machine::kWidth, machine::kHeight);
    for (const Frame& frame : frames) session.Add(machine::ShadesOf(frame));
    const registration::SessionMaps maps = session.Finish(nullptr);
    const sprites::SpriteSheet sheet = sprites::CollectSprites(session, maps);
    const Figures figures = Measure(frames, sheet);
    const double inside =
        figures.opaque == 0 ? 1.0 : static_cast<double>(figures.inside) / figures.opaque;
    const double near =
        figures.sightings == 0 ? 1.0 : static_cast<double>(figures.near) / figures.sightings;
    std::size_t distinct = 0;
    const double covered = Covered(frames, sheet, distinct);
    std::cout << "  " << play.name << ": " << 100 * covered << " % of " << distinct
              << " distinct whole sprites held in a cel\n";
    std::cout << "  " << play.name << ": " << figures.cels << " cels in " << sheet.tracks.size()
              << " tracks; opaque pixels inside OAM boxes " << 100 * inside
              << " %; appearances within 1 pixel of a sprite's place " << 100 * near << " %\n";
    if (GetParam().inside) {
        EXPECT_GE(inside, *GetParam().inside);
    }
    EXPECT_GE(covered, GetParam().covered);
    if (GetParam().near) {
        EXPECT_GE(near, *GetParam().near);
    }
    // Each cel is seen where it was cut, and its tracks name cels there are.
    for (std::size_t c = 0; c < sheet.cels.size(); ++c) ASSERT_FALSE(sheet.seen[c].empty()) << c;
    for (const auto& track : sheet.tracks)
        for (const std::size_t cel : track) EXPECT_LT(cel, sheet.cels.size());
}

INSTANTIATE_TEST_SUITE_P(Plays, SpritePlayTest,
                         testing::Values(Expected{machine::Tour8, 0.99, 0.99, 0.99},
                                         Expected{machine::Tear, 0.52, 0.48, 0.99},
                                         Expected{machine::RexRunner, 0.99, 0.99, 0.90},
                                         Expected{machine::GalacticArmada, 0.88, 0.50, 0.50},
                                         Expected{machine::Carazu, 0.90, 0.82, 0.94},
                                         Expected{machine::HillZone, std::nullopt, std::nullopt,
                                                  1.0},
                                         Expected{machine::Side, 0.99, 0.99, 0.91},
                                         // The boat over water of every phase shows
                                         // other pixels each time: held where it stands.
                                         Expected{machine::Water, 0.99, 0.99, 0.33},
                                         Expected{machine::Rooms, 0.99, 0.99, 1.0}),
                         [](const auto& info) {
                             std::string name = info.param.play().name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
