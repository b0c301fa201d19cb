#pragma once

#include "capture/picture.h"

// Whether the system clipboard holds a picture (on X11 an image target such as
// image/png or image/bmp).
bool ClipboardHasPicture();

// An independent copy of the clipboard's picture; throws when the clipboard
// cannot be read or its picture cannot be decoded.
capture::Picture LoadClipboardPicture();
