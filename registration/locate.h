#pragma once

#include <optional>
#include <span>

#include "registration/bands.h"
#include "registration/layer_votes.h"
#include "registration/pair_costs.h"
#include "registration/plane_frame.h"
#include "registration/session.h"

namespace registration {

// Where a frame's band stands on a region's map, if one place fits it
// clearly: the frame shares most of what the map saw there, and no other
// place comes close. Only the place's x and y are set.
std::optional<Place> Locate(const LayerRegion& map, const PlaneFrame& frame, const Band& band);

// A frame at its place, in the terms of a flat map's places.
struct PlacedFrame {
    std::shared_ptr<const PlaneFrame> frame;
    int x = 0, y = 0;
};

// How far frames that stand together lie from where a map of the frames
// before them shows them, along one axis (a game that restarts resets its
// scroll), if there they fit the map clearly and far better than where they
// stand.
std::optional<Motion> JumpOnMap(const FlatMap& flat, std::span<const PlacedFrame> frames,
                                const Band& band);

// Whether a frame fits the map far better moved so: one that showed the
// jump first, too spoilt by what it showed before it to be found by itself.
bool FitsBetterMoved(const FlatMap& flat, const PlacedFrame& placed, const Band& band,
                     Motion shift);
// Whether a frame fits the map where it stands about as well as frames after
// a jump must.
bool FitsWhereItStands(const FlatMap& flat, const PlacedFrame& placed, const Band& band);

}  // namespace registration
