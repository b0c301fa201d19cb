#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "registration/plane_frame.h"
#include "registration/session.h"

namespace sprites {

// A pixel an object does not show: where its shade is the background's
// behind it, or where it has none (a sprite's colour 0 is transparent).
inline constexpr std::uint8_t kClear = 4;

// Pixels of one frame that its layers' maps do not explain, and that go
// together: they touch, or lie a pixel apart (a sprite over a background of
// its own shade shows as islands).
struct Object {
    int x = 0, y = 0, width = 0, height = 0;  // its box in the frame's display
    std::vector<std::uint8_t> pixels;         // the box's shades, kClear where unexplained not
    // Behind each kClear pixel, the background's shade there (the sprite's
    // pixel is that shade or transparent); kUnseen where no map tells.
    std::vector<std::uint8_t> behind;
    // Fully in sight: its box touches no edge of the display nor a still
    // band (a sprite may go on past it, or under the window).
    bool whole = false;
};

// The objects of frame t of a session, at its places on the maps; none for a
// frame with no place, or whose pixels the maps explain too little of to
// tell an object from a place misread.
std::vector<Object> ObjectsOf(const registration::PlaneFrame& frame,
                              const registration::SessionMaps& maps, std::size_t t);

}  // namespace sprites
