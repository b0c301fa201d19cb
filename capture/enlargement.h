#pragma once

#include <stdexcept>

#include "capture/picture.h"

namespace capture {

// A picture whose scale x scale cells are not each one colour, as a smoothed
// or resampled enlargement has.
class NotExactEnlargement : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The N for which width x height is exactly N x 160 by N x 144, or 0.
int EnlargementOf(int width, int height);

// The N for which width x height is exactly N x 256 by N x 224, a border
// picture enlarged N times, or 0.
int BorderEnlargementOf(int width, int height);

// The display from its top-left scale x 160 by scale x 144 pixels, one pixel a
// cell. Throws NotExactEnlargement naming the first cell of more than one colour.
Picture Shrink(const Picture& enlarged, int scale);

}  // namespace capture
