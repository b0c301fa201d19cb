/*
 * Converts between Qt images and the program's own pictures row by row, and holds the size check
 * shared by clipboard and file loading. FromImage and ToImage differ in the top byte of each
 * pixel: zero in a picture, 0xFF in an image.
 */
#include "app/picture_image.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "capture/picture_size.h"
#include "io/message.h"

namespace {

// Clears the top byte, so that equal colours give equal words: 0xFF102030 becomes 0x00102030, and
// ToImage turns it back.
constexpr capture::PixelWord kRgbBits = 0x00FFFFFF;
constexpr QRgb kOpaque = 0xFF000000;

}  // namespace

capture::Picture FromImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Qt says that it could not allocate the copy only by giving a null image.
    if (rgb.isNull() && !image.isNull()) throw std::bad_alloc();
    capture::Picture picture(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::transform(row, row + rgb.width(), picture.ScanLine(y).begin(),
                       [](QRgb pixel) { return pixel & kRgbBits; });
    }
    return picture;
}

QImage ToImage(const capture::Picture& picture) {
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    // A picture without width or height rightly gives a null image; for any other, null means the
    // allocation failed.
    if (image.isNull() && picture.Width() > 0 && picture.Height() > 0) throw std::bad_alloc();
    for (int y = 0; y < picture.Height(); ++y) {
        const auto row = picture.ScanLine(y);
        std::transform(row.begin(), row.end(), reinterpret_cast<QRgb*>(image.scanLine(y)),
                       [](capture::PixelWord word) { return word | kOpaque; });
    }
    return image;
}

void RequirePixels(const std::string& what, QSize size) {
    if (!capture::WithinPixelLimit(size.width(), size.height()))
        throw std::runtime_error(
            io::Message("%s is %d x %d pixels; Mosaro takes at most %lld pixels", what.c_str(),
                        size.width(), size.height(), capture::kMostPixels));
}
