#pragma once

// Real play, registered: every frame of a session placed, to the pixel, on
// one map of what the session showed, band by band.
//
// The model: the handheld draws its background from 8 x 8 tiles on a
// lattice fixed to a map that wraps every 256 pixels, line by line at that
// line's scroll; the window covers a rectangle at an edge; sprites (8 x 8 or
// 8 x 16, at most ten a line) pass over the background; the palette maps four
// colour numbers to shades and may change between frames.
//
// The evidence: frames as shades only, no registers. What lines move
// together, and how far, between consecutive frames; which pieces of a line
// show texture in nearly every frame (the background) rather than now and
// then (sprites); what the map built so far shows where a frame would lie.
//
// The order of decisions, each on the one before:
// 1. Pairs of consecutive frames spread over the session are compared line
//    by line at every motion up to a few pixels each way (PairCosts).
// 2. The lines are cut into bands (FindBands): a still band at an edge (a
//    status bar) stays apart; each band that scrolls on its own (parallax) is
//    a layer of the map. The playfield is the band that shows most motion.
// 3. The playfield's frames are walked in order (WalkPlayfield), each placed
//    from the last placed and checked over two steps against the straight way
//    past it (a torn frame is left out); a frame that matches nowhere near is
//    looked for farther, relocated on the map of the frames before, or starts
//    a new region (Tracks). The other bands follow the playfield's steps.
// 4. A layer's pixel takes the shade most frames showed there, each place a
//    frame stood counted once: sprites move over the background and lose.
//    Where that vote was close, a frame that shows beside it, in the same
//    shade, the rest of a sprite voted out shows a sprite there too, and its
//    vote is taken back: a sprite that stands at one place of the map in
//    most passes goes whole.
// 5. A layer whose map repeats itself sideways or down (a background that
//    wraps around) is folded onto one turn, so that an area met again joins it.
// 6. Each layer's region gets one 16 x 16 block grid: the phase whose blocks
//    repeat most, and on a tie the one of more blocks already known.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "io/formats.h"
#include "registration/bands.h"
#include "registration/frame_store.h"
#include "registration/palette_remap.h"
#include "registration/plane_frame.h"

namespace registration {

// How a band's motion is looked for: Pruned gives a motion up as soon as the
// lines costed so far price it above the best; Costed costs every line at
// every motion first. Both find the same motions.
enum class Looking { Pruned, Costed };

// A layer pixel no frame showed.
inline constexpr std::uint8_t kUnseen = 4;

// A coordinate on a map that repeats every `size` pixels, from 0.
constexpr int Wrap(int value, int size) {
    return ((value % size) + size) % size;
}

// Where a frame's band sits on its layer: pixel x, y of the frame (y counted
// from the frame's top, not the band's) is pixel place.x + x, place.y + y of
// the region's map, wrapped around a map that repeats.
struct Place {
    std::size_t region = 0;
    int x = 0, y = 0;
    bool operator==(const Place&) const = default;
};

// One whole block of a region's map at its phase.
struct MapBlock {
    int x = 0, y = 0;  // its top-left pixel on the map
    std::array<std::uint8_t, io::kBlockSide * io::kBlockSide> shades{};
    std::uint32_t shownBy = 0;  // the frame that showed its last pixel first
};

// One region of a layer: its pixels, and the grid its blocks are cut on.
struct LayerRegion {
    int width = 0, height = 0;
    bool wrapsAcross = false, wrapsDown = false;  // the map goes on past its edge
    std::vector<std::uint8_t> shades;             // row by row; kUnseen
    std::vector<std::uint32_t> firstSeen;         // the frame that first showed each pixel
    int phaseX = 0, phaseY = 0;                   // where blocks start, 0 to 15
    // The pixels whose vote stayed close once sprites' rests were taken back:
    // a sprite that stands there in many passes, or the background, cannot
    // be told apart. Empty where none did.
    std::vector<bool> close;
    // The blocks of the grid that animated tiles showed, each phase once,
    // where the frames first showed it: the map holds one at each place.
    std::vector<MapBlock> phases;
    std::uint8_t At(int x, int y) const;  // wrapping where the map wraps
    std::uint32_t SeenAt(int x, int y) const;
    // Where a block of the grid starts in a frame standing at `place` whose
    // band starts at line `top`: the frame's column (0 to 15) and line (top
    // to top + 15).
    std::pair<int, int> FirstBlockIn(const Place& place, int top) const;
};

// A band's map: its regions, and each frame's place on them.
struct Layer {
    Band band;
    std::vector<LayerRegion> regions;
    std::vector<std::optional<Place>> places;  // a frame each; none: left out
};

// Why a frame has no place: drawn with two scrolls, or in a fade or flash.
enum class LeftOut { No, Torn, Faded };

struct SessionMaps {
    std::vector<Layer> layers;  // a band each, top to bottom
    std::size_t main = 0;       // the layer that places a frame
    std::vector<LeftOut> leftOut;
    std::size_t regions = 0;
    // How many frames were placed from the frame before them: few, and the
    // frames are no recording of play but screenshots taken now and then.
    std::size_t followed = 0;
};

// Whether a block of 16 x 16 shades (row by row) is one the tile set holds;
// asked from several threads at once.
using KnownBlock = std::function<bool(std::span<const std::uint8_t>)>;

// The frames of one session, registered once all are in.
class PlaySession {
public:
    // Frames past `held` wait in a file of no name in `folder` (empty: the
    // system's folder for temporary files) until the session is finished.
    PlaySession(int width, int height, std::size_t held = FrameStore::kHeldFrames,
                std::filesystem::path folder = {})
        : width_(width),
          height_(height),
          frames_(width, height, held, folder),
          fadedFrames_(width, height, held, std::move(folder)) {}
    // One frame's shades, 0 to 3 a pixel, row by row. Throws io::FileError
    // where a frame cannot be kept.
    void Add(std::span<const std::uint8_t> shades);
    std::size_t Frames() const { return stored_.size(); }
    // The playfield's frames are placed in `parts` parts at once (0: one for
    // each core), as they would be one after another.
    SessionMaps Finish(const KnownBlock& known, Looking looking = Looking::Pruned,
                       std::size_t parts = 0) const;

    // How many frames were read through another palette than the session's.
    std::size_t Remapped() const { return remapped_; }
    // How many frames were drawn in a fade or a flash, and are left out.
    std::size_t Faded() const { return fadedFrames_.size(); }
    // Frame t in the session's shades (as registered), from any thread.
    std::shared_ptr<const PlaneFrame> Frame(std::size_t t) const {
        const Stored& stored = stored_[t];
        return stored.faded ? fadedFrames_[stored.at] : frames_[stored.at];
    }
    // Frame t's shades as Add() was given them, read back from its planes:
    // a caller need not keep its own copy of every frame.
    std::vector<std::uint8_t> GivenShades(std::size_t t) const;

private:
    // The maps of the frames registered, numbered among themselves.
    SessionMaps Registered(const KnownBlock& known, Looking looking, std::size_t parts) const;

    int width_, height_;
    // The frames the session registers, and apart from them those drawn in a
    // fade, each frame's in one of the two.
    FrameStore frames_, fadedFrames_;
    struct Stored {
        bool faded = false;
        std::size_t at = 0;
    };
    std::vector<Stored> stored_;
    PaletteRemap palette_;
    std::size_t remapped_ = 0;
    std::vector<Remap> remaps_;  // each frame's, from its shades to the session's
    std::vector<std::uint8_t> remapped_shades_;
};

}  // namespace registration
