#include "machine/plays.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "capture/grey.h"

namespace machine {
namespace {

constexpr std::uint8_t kWindowOn = 0x20;
constexpr int kWindowRightmost = 166;
// WX names the window's left column plus 7.
constexpr int kWindowOffset = 7;

const std::filesystem::path kRoms = MOSARO_TEST_ROMS;

}  // namespace

Play RexRunner() {
    // Start on the menu at frame 200; from 260 on, A for six frames every
    // forty (a jump, or a restart after a crash). Every third frame of a
    // minute of play.
    return {"rex-runner", kRoms / "rex-runner.gb", 310, 2110, 3, [](int frame) {
                const bool start = frame >= 200 && frame < 206;
                const bool jump = frame >= 260 && (frame - 260) % 40 < 6;
                return start || jump ? std::uint32_t{kA} : 0u;
            }};
}

Play Tour8() {
    return {"tour8", kRoms / "tour8.gb", 10, 650, 1, [](int) { return 0u; }};
}

Play Tear() {
    return {"tear", kRoms / "tear.gb", 10, 410, 1, [](int) { return 0u; }};
}

Play GalacticArmada() {
    // Through the title and two story pages, then left, right and left
    // again (a cycle of 96 frames), firing three frames of every twelve.
    return {"galactic-armada", kRoms / "galactic-armada.gb", 340, 1543, 3, [](int frame) {
                if (frame < 330)
                    return frame >= 60 && frame <= 304 && (frame - 60) % 40 < 5 ? std::uint32_t{kA}
                                                                                : 0u;
                const int cycle = (frame - 330) % 96;
                std::uint32_t held = cycle < 24 ? kLeft : cycle < 72 ? kRight : kLeft;
                if (frame % 12 < 3) held |= kA;
                return held;
            }};
}

Play Carazu() {
    // Past the splash and into a new game; right and up (through a door),
    // left for a while, jumping for 18 frames of every 50.
    return {"carazu", kRoms / "carazu.gb", 620, 2603, 3, [](int frame) {
                if (frame >= 120 && frame < 126) return std::uint32_t{kStart};
                if (frame >= 480 && frame < 486) return std::uint32_t{kA};
                if (frame < 620) return 0u;
                std::uint32_t held = frame >= 2150 && frame < 2450 ? kLeft : kRight | kUp;
                if ((frame - 620) % 50 < 18) held |= kA;
                return held;
            }};
}

Play HillZone() {
    // The test suite's Hill zone scroll, its speed and way changed by the
    // pad now and then, five frames a press.
    return {"hill-zone", kRoms / "gb240p.gb", 450, 1953, 3, [](int frame) {
                const auto pressed = [frame](int at) { return frame >= at && frame < at + 5; };
                if (pressed(200)) return std::uint32_t{kB};
                if (pressed(300) || pressed(1500)) return std::uint32_t{kRight};
                if (pressed(340) || pressed(360) || pressed(380) || pressed(1200))
                    return std::uint32_t{kDown};
                if (pressed(420) || pressed(1350) || pressed(1420)) return std::uint32_t{kA};
                if (pressed(600) || pressed(800) || pressed(1600) || pressed(1750))
                    return std::uint32_t{kUp};
                if (pressed(1000)) return std::uint32_t{kLeft};
                return 0u;
            }};
}

Play Side() {
    // Sixteen legs of 48 frames: every second frame of one turn.
    return {"side", kRoms / "side.gb", 10, 778, 2, [](int) { return 0u; }};
}

Play Water() {
    return {"water", kRoms / "water.gb", 10, 810, 2, [](int) { return 0u; }};
}

Play Rooms() {
    // Two turns of the rooms' loop of 298 frames.
    return {"rooms", kRoms / "rooms.gb", 10, 606, 1, [](int) { return 0u; }};
}

Play Named(const std::string& name) {
    for (Play (*play)() :
         {RexRunner, Tour8, Tear, GalacticArmada, Carazu, HillZone, Side, Water, Rooms})
        if (Play named = play(); named.name == name) return named;
    return {};
}

Play Lasting(Play play, int frames) {
    play.name.append("-").append(std::to_string(frames));
    play.end = play.first + play.every * frames;
    return play;
}

std::vector<Frame> Record(const Play& play) {
    GbMachine machine(play.rom);
    std::vector<Frame> frames;
    for (int frame = 0; frame < play.end; ++frame) {
        machine.Hold(play.buttons(frame));
        // Frames not recorded must still run, as the game moves on through them: rex-runner keeps
        // 310, 313 and so on to 2107, 600 in all.
        if (frame < play.first || (frame - play.first) % play.every != 0)
            machine.Run();
        else
            frames.push_back(machine.Record());
    }
    return frames;
}

std::vector<std::uint8_t> ShadesOf(const Frame& frame) {
    std::vector<std::uint8_t> shades;
    shades.reserve(frame.pixels.size());
    for (const std::uint32_t pixel : frame.pixels) {
        const int grey = static_cast<int>(pixel & 0xFF);
        shades.push_back(grey > 0xD0 ? 0 : grey > 0x80 ? 1 : grey > 0x30 ? 2 : 3);
    }
    return shades;
}

capture::Picture PictureOf(const Frame& frame) {
    capture::Picture picture(kWidth, kHeight);
    const std::vector<std::uint8_t> shades = ShadesOf(frame);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.Set(x, y,
                        capture::kGreyOfIndex[shades[static_cast<std::size_t>(y * kWidth + x)]]);
    return picture;
}

std::vector<int> WindowLeft(const Frame& frame) {
    std::vector<int> left;
    for (int y = 0; y < kHeight; ++y) {
        const LineRegisters& line = frame.lines[static_cast<std::size_t>(y)];
        const bool on = (line.lcdc & kWindowOn) != 0 && line.wy <= y && line.wx <= kWindowRightmost;
        left.push_back(on ? std::clamp(line.wx - kWindowOffset, 0, kWidth) : kWidth);
    }
    return left;
}

}  // namespace machine
