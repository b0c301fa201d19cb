#pragma once

#include <memory>
#include <span>
#include <vector>

#include "registration/bands.h"
#include "registration/frame_store.h"
#include "registration/pair_costs.h"

namespace registration {

// What the session's frames say of each piece of the `lines`: a piece that is
// textured as often as any shows the background and counts fully; one that
// is textured now and then (a sprite passing) counts less, by its share of
// the most often textured piece's frames, raised to `power`.
PieceWeights TextureWeights(const FrameStore& frames, int power, const Band& lines);

// Each pair's motion of each moving band, pair by pair (a still band's is
// none), as the pair's costs under `weights` tell it, found on every core.
std::vector<Motion> PairMotions(std::span<const PairLook> pairs, const std::vector<Band>& bands,
                                const PieceWeights& weights);

// The weights scaled by how often each piece moved with its band, squared,
// over the pairs that show it textured: sprites move their own ways, or stay
// in place while the background scrolls. `motions` are the PairMotions.
PieceWeights ByAgreement(PieceWeights weights, std::span<const PairLook> pairs,
                         const std::vector<Band>& bands, const std::vector<Motion>& motions);

}  // namespace registration
