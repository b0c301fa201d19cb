#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "registration/session.h"
#include "sprites/cels.h"
#include "sprites/tracks.h"

namespace sprites {

// The sprites of a session: every object its maps vote out, as cels seen in
// frames and tracks of them.
struct SpriteSheet {
    std::vector<Cel> cels;                    // in the order first seen
    std::vector<std::vector<Sighting>> seen;  // each cel's appearances
    std::vector<std::vector<std::size_t>> tracks;
};

// Goes through the session's frames in order, once.
SpriteSheet CollectSprites(const registration::PlaySession& session,
                           const registration::SessionMaps& maps);

// Where each cel lies on the sheet's picture: in rows of at most kSheetWidth
// pixels (a cel wider has a row of its own), a pixel between cels.
inline constexpr int kSheetWidth = 256;
struct Packed {
    int width = 0, height = 0;
    struct Box {
        int x = 0, y = 0;
    };
    std::vector<Box> at;
};
Packed Pack(const std::vector<Cel>& cels);

// The cels' 8 x 8 tiles, cut from each cel's top-left, each distinct tile
// once up to flips, 16 bytes a tile in the machine's planar format. A
// pixel's colour number is its shade; transparent pixels, and those past
// the cel, are colour 0.
std::vector<std::byte> TilesOf(const std::vector<Cel>& cels);

}  // namespace sprites
