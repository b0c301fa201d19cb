#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "registration/band_motion.h"
#include "registration/bands.h"
#include "registration/pair_costs.h"
#include "registration/plane_frame.h"
#include "registration/playfield_walk.h"
#include "registration/session.h"

namespace registration {

// Each band's place in each frame, on a map that does not wrap yet: frame by
// frame, from the frame before it, each region starting at 0, 0. A frame
// whose two steps disagree with the straight way past it is left out (torn).
class Tracks {
public:
    // A frame marked in `anew` starts a region (it came after a fade), to be
    // joined to an earlier one only where their maps agree.
    Tracks(const FrameStore& frames, const std::vector<Band>& bands, std::size_t main,
           const PieceWeights& weights, Looking looking = Looking::Pruned, std::size_t parts = 0,
           const std::vector<bool>& anew = {});

    const std::vector<std::optional<Place>>& Of(std::size_t band) const { return places_[band]; }
    const std::vector<LeftOut>& LeftOutFrames() const { return leftOut_; }
    // How many frames were placed from the frame before them.
    std::size_t Followed() const { return followed_; }

private:
    // The playfield's places and steps, as the walk decided them.
    void PlacePlayfield(const std::vector<WalkStep>& walk);
    // A band's look at each playfield step, and what its steps cost most
    // often.
    struct BandSteps {
        std::vector<std::optional<BandMotion>> looks;
        long typical = 0;
    };
    BandSteps LookAlong(std::size_t b) const;
    // The steps at which some band cost far more than it most often does, and
    // the steps after them: where the bands may have jumped.
    std::vector<bool> Jumped(const std::vector<BandSteps>& bands) const;
    // Marks the playfield's steps along an axis it (nearly) never moves
    // along as jumped.
    void StrayedSteps(std::vector<bool>& jumped) const;
    // Where the bands jumped, the playfield's frames from there on moved to
    // where the map of the frames before shows them, if it fits far better.
    void Relocate(const std::vector<bool>& jumped);
    // The same for one run of frames where they jumped, first to end - 1.
    void RelocateRun(std::size_t first, std::size_t end);
    // Band b's places, by the playfield's steps; where the bands jumped, a
    // band that fits badly is looked for farther, or starts a region anew.
    void Follow(std::size_t b, BandSteps steps, const std::vector<bool>& jumped);
    BandMotion Look(std::size_t from, std::size_t to, std::size_t band, Search search,
                    Motion before, std::optional<Motion> along = std::nullopt) const;

    const FrameStore& frames_;
    const std::vector<Band>& bands_;
    std::size_t main_;
    const PieceWeights& weights_;
    Looking looking_;
    std::vector<std::vector<std::optional<Place>>> places_;  // a band each, a frame each
    // How the playfield came to each frame: from which frame (itself where a
    // region starts; none: not placed), by which motion.
    struct PlayfieldStep {
        std::optional<std::size_t> from;
        Motion motion;
    };
    std::vector<PlayfieldStep> steps_;
    std::vector<LeftOut> leftOut_;
    std::size_t regions_ = 0;
    std::size_t followed_ = 0;
};

}  // namespace registration
