/*
 * Passes each grid found on to the next search as its starting point, until the looks are done.
 */
#include "reading/grid_looks.h"

namespace reading {

Alignment GridLooks::Find(const capture::Picture& display, std::optional<PictureTiles>& tiles) {
    if (look_ == Look::Done) {
        // Only the evidence is reset; the grid itself stays as last found.
        last_.evidence = Alignment::Evidence::Undecided;
        return last_;
    }
    if (!tiles) tiles.emplace(display);
    last_ = FindAlignment(*tiles, known_, knownTiles_, last_, look_ == Look::Last);
    return last_;
}

std::optional<KnownTiles> GridLooks::KnownNow() const {
    if (look_ == Look::Done) return std::nullopt;
    return knownTiles_;
}

}  // namespace reading
