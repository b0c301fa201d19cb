/*
 * Runs a ROM in an mGBA core and copies whole frames out of it. The constructor loads and resets
 * the core, then puts DrawRange in front of the renderer's own drawing function. Record points the
 * file-wide watch at a frame, runs the core, and gathers line registers, pixels, video memory and
 * sprite table, which the functions at the end interpret. The watch holds one core, that of the
 * machine constructed last.
 */
#include "machine/gb_machine.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <stdexcept>

extern "C" {
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/internal/gb/gb.h>
}

namespace machine {
namespace {

constexpr std::uint16_t kLcdc = 0xFF40, kScy = 0xFF42, kScx = 0xFF43, kBgp = 0xFF47, kWy = 0xFF4A,
                        kWx = 0xFF4B;
constexpr std::uint16_t kVram = 0x8000, kOam = 0xFE00;
constexpr std::size_t kVramBytes = 0x2000, kOamBytes = 0xA0;

void Quiet(mLogger*, int, mLogLevel, const char*, va_list) {}
mLogger quietLogger{Quiet, nullptr};

// The renderer is told of each stretch of a line just before it is drawn,
// with the registers as the line uses them: the one place that sees a
// game's mid-frame writes as the picture shows them.
struct LineWatch {
    decltype(GBVideoRenderer::drawRange) draw = nullptr;
    mCore* core = nullptr;
    // Null outside Record, so the frames passed by Run are drawn but not recorded.
    Frame* frame = nullptr;
};
LineWatch watch;

void DrawRange(GBVideoRenderer* renderer, int startX, int endX, int y) {
    // Only the stretch that starts a line is kept; a register write later in the same line does
    // not replace it.
    if (watch.frame != nullptr && startX == 0 && y >= 0 && y < kHeight) {
        auto read = [](std::uint16_t a) {
            return static_cast<std::uint8_t>(watch.core->busRead8(watch.core, a));
        };
        watch.frame->lines[static_cast<std::size_t>(y)] = {read(kLcdc), read(kScy), read(kScx),
                                                           read(kWy),   read(kWx),  read(kBgp)};
    }
    watch.draw(renderer, startX, endX, y);
}

}  // namespace

GbMachine::GbMachine(const std::filesystem::path& rom) {
    mLogSetDefaultLogger(&quietLogger);
    core_ = mCoreFind(rom.c_str());
    if (core_ == nullptr || !core_->init(core_))
        throw std::runtime_error(rom.string() + ": not a ROM the emulator runs");
    mCoreInitConfig(core_, nullptr);
    unsigned width = 0, height = 0;
    core_->desiredVideoDimensions(core_, &width, &height);
    stride_ = width;
    buffer_.resize(std::size_t{width} * height);
    core_->setVideoBuffer(core_, buffer_.data(), width);
    if (!mCoreLoadFile(core_, rom.c_str())) {
        core_->deinit(core_);
        throw std::runtime_error(rom.string() + ": cannot be loaded");
    }
    core_->reset(core_);
    GBVideoRenderer* renderer = static_cast<GB*>(core_->board)->video.renderer;
    // The renderer's own function is saved before it is replaced; the other way round, DrawRange
    // would call itself without end.
    watch = {renderer->drawRange, core_, nullptr};
    renderer->drawRange = DrawRange;
}

GbMachine::~GbMachine() {
    mCoreConfigDeinit(&core_->config);
    core_->deinit(core_);
}

void GbMachine::Hold(std::uint32_t buttons) {
    core_->setKeys(core_, buttons);
}

void GbMachine::Run() {
    core_->runFrame(core_);
}

Frame GbMachine::Record() {
    Frame frame;
    watch.frame = &frame;
    core_->runFrame(core_);
    // The frame is a local, so the watch must let go of it before a later Run draws through the
    // pointer.
    watch.frame = nullptr;
    frame.pixels.resize(std::size_t{kWidth} * kHeight);
    // The buffer is as wide as a border picture; the display is its top-left.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Red and blue change places and the top byte is dropped: 0xFF112233 becomes
            // 0x00332211.
            const std::uint32_t c =
                buffer_[static_cast<std::size_t>(y) * stride_ + x];  // 0xAABBGGRR
            frame.pixels[static_cast<std::size_t>(y * kWidth + x)] =
                ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
    // Memory is read once the frame has run, so it is the state at its end, while lines holds the
    // registers from when each line was drawn.
    for (std::size_t i = 0; i < kVramBytes; ++i)
        frame.vram.push_back(static_cast<std::uint8_t>(core_->rawRead8(core_, kVram + i, 0)));
    for (std::size_t i = 0; i < kOamBytes; ++i)
        frame.oam.push_back(static_cast<std::uint8_t>(core_->rawRead8(core_, kOam + i, -1)));
    return frame;
}

int BackgroundShade(const Frame& frame, int x, int y, int bgp) {
    const LineRegisters& first = frame.lines[0];
    const std::size_t map = (first.lcdc & 0x08) ? 0x1C00 : 0x1800;
    const int tile = frame.vram[map + static_cast<std::size_t>((y / 8) * 32 + x / 8)];
    // Tiles count up from 0, or are signed around 0x1000, where tile 0xFF is -1 and starts at
    // 0x0FF0.
    const std::size_t data =
        (first.lcdc & 0x10)
            ? static_cast<std::size_t>(tile) * 16
            : static_cast<std::size_t>(0x1000 + static_cast<std::int8_t>(tile) * 16);
    const std::size_t row = data + static_cast<std::size_t>(y % 8) * 2;
    const int bit = 7 - x % 8;
    const int colour = ((frame.vram[row] >> bit) & 1) | (((frame.vram[row + 1] >> bit) & 1) << 1);
    // Each colour picks two bits of the palette: colour 2 under 0x1B gives shade 1.
    return ((bgp < 0 ? first.bgp : bgp) >> (colour * 2)) & 3;
}

int MostShownPalette(const std::vector<Frame>& frames) {
    std::array<std::size_t, 256> shown{};
    for (const Frame& frame : frames) ++shown[frame.lines[0].bgp];
    // A tie goes to the lowest palette value, and an empty list gives 0.
    return static_cast<int>(std::max_element(shown.begin(), shown.end()) - shown.begin());
}

namespace {

int ShadesIn(int bgp) {
    std::array<bool, 4> shown{};
    for (int colour = 0; colour < 4; ++colour)
        shown[static_cast<std::size_t>(bgp >> (2 * colour) & 3)] = true;
    return static_cast<int>(std::count(shown.begin(), shown.end(), true));
}

}  // namespace

// Only the number of distinct shades counts. Against 0xE4, which has 4, 0x54 has 2 and is a fade,
// while 0x1B has the same 4 reordered and is not.
bool InAFade(const Frame& frame, int palette) {
    return ShadesIn(frame.lines[0].bgp) < ShadesIn(palette);
}

}  // namespace machine
