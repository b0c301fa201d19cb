#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "capture/picture.h"
#include "machine/gb_machine.h"

namespace machine {

// A scripted stretch of play on a ROM: the buttons held each frame, and
// which frames are recorded (every `every`th from `first`, before `end`).
struct Play {
    std::string name;
    std::filesystem::path rom;
    int first = 0, end = 0, every = 1;
    std::function<std::uint32_t(int frame)> buttons;
};

// The real game (runs and jumps, three parallax bands under a status bar)
// and the two ROMs of tests/roms.
Play RexRunner();
Play Tour8();
Play Tear();
// The real programs of tests/roms: a shooter over a sparse star field, a
// platformer of two levels and three deaths, and a test suite's parallax.
Play GalacticArmada();
Play Carazu();
Play HillZone();
// Our own ROMs for what those lack: a HUD down the right side with sprites
// standing on the map; animated water tiles; rooms a screen at a time, with
// cuts, fades to black and a flash.
Play Side();
Play Water();
Play Rooms();
// The play of that name, or one with no name.
Play Named(const std::string& name);
// A play recording `frames` frames instead, named for how many.
Play Lasting(Play play, int frames);

// Runs a play from power-on, recording the frames it names.
std::vector<Frame> Record(const Play& play);

// A frame's pixels as shade numbers (0 white to 3 black), from the
// emulator's four greys by brightness.
std::vector<std::uint8_t> ShadesOf(const Frame& frame);

// A frame as a picture in the four exact greys, as a screenshot shows it.
capture::Picture PictureOf(const Frame& frame);

// Each line's first column that the window layer covers, kWidth where it
// covers none: where the window is on and has begun (WY), from WX - 7. A
// status bar across the screen starts at 0; a HUD down a side, further in.
std::vector<int> WindowLeft(const Frame& frame);

}  // namespace machine
