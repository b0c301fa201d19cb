#include "machine/plays.h"

#include <stdexcept>
#include <string>

namespace machine {
namespace {

constexpr std::uint8_t kWindowOn = 0x20;
constexpr int kWindowRightmost = 166;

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

std::vector<bool> WindowLines(const Frame& frame) {
    std::vector<bool> lines;
    for (int y = 0; y < kHeight; ++y) {
        const LineRegisters& line = frame.lines[static_cast<std::size_t>(y)];
        lines.push_back((line.lcdc & kWindowOn) != 0 && line.wy <= y &&
                        line.wx <= kWindowRightmost);
    }
    return lines;
}

}  // namespace machine
