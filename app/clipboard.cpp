#include "app/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <stdexcept>

#include "app/picture_image.h"

namespace {

const QMimeData& ClipboardData() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) throw std::runtime_error("Cannot open the clipboard");
    return *data;
}

constexpr const char* kOnTheClipboard = "The picture on the clipboard";

// Qt refuses to decode a picture beyond its own allocation limit and says only
// that it failed; the size is read from the picture's header first, so that
// a picture too large is refused as such, before its pixels are decoded.
void RequireSensibleSize(const QMimeData& data) {
    for (const QString& format : data.formats()) {
        if (!format.startsWith("image/")) continue;
        QByteArray bytes = data.data(format);
        QBuffer buffer(&bytes);
        const QSize size = QImageReader(&buffer).size();
        if (!size.isValid()) continue;
        RequirePixels(kOnTheClipboard, size);
        return;
    }
}

}  // namespace

bool ClipboardHasPicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

capture::Picture LoadClipboardPicture() {
    const QMimeData& data = ClipboardData();
    RequireSensibleSize(data);
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull()) throw std::runtime_error("The picture on the clipboard cannot be decoded");
    RequirePixels(kOnTheClipboard, image.size());
    return FromImage(image);
}
