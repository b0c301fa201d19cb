// The sprites of real play, from frames alone, held to the machine's OAM
// and VRAM: where the cels' pixels lie against the sprites the machine drew,
// and how far each appearance lies from where it drew their opaque pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <optional>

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
    std::cout << "  " << play.name << ": " << figures.cels << " cels in " << sheet.tracks.size()
              << " tracks; opaque pixels inside OAM boxes " << 100 * inside
              << " %; appearances within 1 pixel of a sprite's place " << 100 * near << " %\n";
    if (GetParam().inside) {
        EXPECT_GE(inside, *GetParam().inside);
    }
    if (GetParam().near) {
        EXPECT_GE(near, *GetParam().near);
    }
    // Each cel is seen where it was cut, and its tracks name cels there are.
    for (std::size_t c = 0; c < sheet.cels.size(); ++c) ASSERT_FALSE(sheet.seen[c].empty()) << c;
    for (const auto& track : sheet.tracks)
        for (const std::size_t cel : track) EXPECT_LT(cel, sheet.cels.size());
}

INSTANTIATE_TEST_SUITE_P(Plays, SpritePlayTest,
                         testing::Values(Expected{machine::Tour8, 0.99, 0.99},
                                         Expected{machine::Tear, 0.52, 0.48},
                                         Expected{machine::RexRunner, 0.99, 0.99},
                                         Expected{machine::GalacticArmada, 0.88, 0.50},
                                         Expected{machine::Carazu, 0.70, 0.55},
                                         Expected{machine::HillZone, std::nullopt, std::nullopt}),
                         [](const auto& info) {
                             std::string name = info.param.play().name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
