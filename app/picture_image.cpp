#include "app/picture_image.h"

#include <algorithm>

namespace {

constexpr capture::PixelWord kRgbBits = 0x00FFFFFF;
constexpr QRgb kOpaque = 0xFF000000;

}  // namespace

capture::Picture FromImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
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
    for (int y = 0; y < picture.Height(); ++y) {
        const auto row = picture.ScanLine(y);
        std::transform(row.begin(), row.end(), reinterpret_cast<QRgb*>(image.scanLine(y)),
                       [](capture::PixelWord word) { return word | kOpaque; });
    }
    return image;
}
