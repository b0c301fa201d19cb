#pragma once

#include <QImage>
#include <QSize>
#include <string>

#include "capture/picture.h"

// An independent copy of any image as pixel words, bits 24-31 zero.
capture::Picture FromImage(const QImage& image);
// A picture as an opaque 32-bit image for drawing.
QImage ToImage(const capture::Picture& picture);
// Throws unless a picture of `size` is within the pixel limit; `what` names
// it ("The picture on the clipboard", a file's name).
void RequirePixels(const std::string& what, QSize size);
