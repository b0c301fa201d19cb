#pragma once

#include <memory>
#include <span>
#include <vector>

#include "level/bands.h"
#include "level/pair_costs.h"

namespace level {

// What the session's frames say of each piece of each line: a piece that is
// textured in most frames shows the background and counts fully; one that
// is textured now and then (a sprite passing) counts less, by the share of
// frames raised to `power`.
PieceWeights TextureWeights(std::span<const std::unique_ptr<PlaneFrame>> frames, int power);

// The weights without the pieces of the `moving` lines that did not move
// along the way those lines moved, in nearly every pair that shows them: a sprite the game keeps in
// place while the background scrolls (a far background moves now and then).
PieceWeights WithoutKept(PieceWeights weights, std::span<const PairLook> pairs, const Band& moving);

}  // namespace level
