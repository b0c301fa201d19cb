#pragma once

#include <optional>
#include <string>

#include "capture/grey_plane.h"
#include "reading/cells.h"
#include "reading/screenshot.h"

namespace reading {

// Where a recording's display lies, learned from one frame read whole: the
// frames after it are read there alone, which spares looking for it in
// every frame of a video.
struct KnownPlace {
    Placement placement;
    std::string layout;  // what the lines say of it
    capture::Frame frame = capture::kNoFrame;
    int scale = 1;
    bool exact = false;  // learned from a frame that was an exact enlargement
    // The frames' size it was learned at: a video may change its frames' size.
    int pictureWidth = 0, pictureHeight = 0;
    bool operator==(const KnownPlace&) const = default;
};

// The place of a display read whole, when the frames after may be read
// there: a display of one colour (a fade, a blank screen) shows too little
// to tell where it lies.
// `width` and `height` are the picture's it was read from.
std::optional<KnownPlace> PlaceToKeep(const Display& display, int width, int height);

// A frame's display read at the known place from its brightness: as it is
// where every cell's middle is one level (an exact enlargement), else from
// its cells. None when the frame is of another size than the place was
// learned at, or when too many cells are doubtful there for the display to
// lie there still: the frame is then to be read whole.
std::optional<Display> ReadAtPlace(const capture::GreyPlane& plane, const KnownPlace& place);

}  // namespace reading
