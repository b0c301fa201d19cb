#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

struct mCore;

namespace machine {

constexpr int kWidth = 160, kHeight = 144;

// The display registers as the machine drew one line with them: read when the
// line's drawing began, after whatever the game wrote in the line before.
struct LineRegisters {
    std::uint8_t lcdc = 0, scy = 0, scx = 0, wy = 0, wx = 0, bgp = 0;
};

// One frame as the player saw it, and the truth behind it.
struct Frame {
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
    std::array<LineRegisters, kHeight> lines{};
    std::vector<std::uint8_t> vram;  // 0x8000-0x9FFF after the frame
    std::vector<std::uint8_t> oam;   // 0xFE00-0xFE9F after the frame
};

// The handheld's buttons, as the machine numbers them.
enum Button : std::uint32_t {
    kA = 1u << 0,
    kB = 1u << 1,
    kSelect = 1u << 2,
    kStart = 1u << 3,
    kRight = 1u << 4,
    kLeft = 1u << 5,
    kUp = 1u << 6,
    kDown = 1u << 7,
};

// A real emulator running a ROM headless; one at a time. Throws std::runtime_error when the
// ROM cannot be run.
class GbMachine {
public:
    explicit GbMachine(const std::filesystem::path& rom);
    ~GbMachine();
    GbMachine(const GbMachine&) = delete;
    GbMachine& operator=(const GbMachine&) = delete;

    // The buttons held from now on.
    void Hold(std::uint32_t buttons);
    // Runs one frame without looking at it.
    void Run();
    // Runs one frame, noting each line's registers as it was drawn.
    Frame Record();

private:
    mCore* core_ = nullptr;
    std::vector<std::uint32_t> buffer_;
    std::size_t stride_ = 0;
};

// The background's shade number (0 white to 3 black, through BGP) at pixel
// x, y of the 256 x 256 background map, with the frame's first line's LCDC
// and BGP, or through the palette `bgp` given.
int BackgroundShade(const Frame& frame, int x, int y, int bgp = -1);

// The BGP that most frames show on their first line.
int MostShownPalette(const std::vector<Frame>& frames);

// Whether a frame was drawn in a fade or a flash: its first line's BGP maps
// the four colour numbers to fewer shades than `palette` does.
bool InAFade(const Frame& frame, int palette);

}  // namespace machine
