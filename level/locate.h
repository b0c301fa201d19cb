#pragma once

#include <optional>

#include "level/bands.h"
#include "level/plane_frame.h"
#include "level/session.h"

namespace level {

// Where a frame's band stands on a region's map, if one place fits it
// clearly: the frame shares most of what the map saw there, and no other
// place comes close. Only the place's x and y are set.
std::optional<Place> Locate(const LayerRegion& map, const PlaneFrame& frame, const Band& band);

}  // namespace level
