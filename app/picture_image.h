#pragma once

#include <QImage>

#include "capture/picture.h"

// An independent copy of any image as pixel words, bits 24-31 zero.
capture::Picture FromImage(const QImage& image);
// A picture as an opaque 32-bit image for drawing.
QImage ToImage(const capture::Picture& picture);
