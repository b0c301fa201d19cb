#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "registration/bands.h"
#include "registration/pair_costs.h"

namespace registration {

// The first column of a HUD down the right side of the moving bands, or
// Band::kToTheEdge where there is none. The window covers the screen from
// WX - 7 to its right edge, on every line from WY down: a HUD there stands
// still while the playfield beside it scrolls. `motions` are each pair's
// motions of each band (PairMotions); `main` is the playfield's band.
int SideHud(std::span<const PairLook> pairs, const std::vector<Motion>& motions,
            const std::vector<Band>& bands, std::size_t main);

}  // namespace registration
