#pragma once

#include <optional>

#include "capture/picture.h"
#include "reading/cells.h"

namespace reading {

// Where a whole-number enlargement of the display lies exactly anywhere in
// a picture: a window among others on a desktop, whatever is around it.
// Every edge between two pixels inside it falls between two of its cells,
// it shows edges in many of its rows and columns, and at most four
// colours. The largest scale that has such a place wins; of its places,
// the one of the most edges, those around it counted (a display is set off
// from what surrounds it), then the first. At 1x, which `leastScale` 1
// allows, only a place directly under a window's menu or title bar counts.
std::optional<Placement> FindExactAnywhere(const capture::Picture& picture, int leastScale = 2);

}  // namespace reading
