#include "app/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <stdexcept>

#include "app/picture_image.h"
#include "capture/picture_size.h"
#include "io/message.h"

namespace {

const QMimeData& ClipboardData() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) throw std::runtime_error("Cannot open the clipboard");
    return *data;
}

[[noreturn]] void RefuseTooLarge(QSize size) {
    throw std::runtime_error(io::Message(
        "The picture on the clipboard is %d x %d pixels; Mosaro takes at most %lld pixels",
        size.width(), size.height(), capture::kMostPixels));
}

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
        if (!capture::WithinPixelLimit(size.width(), size.height())) RefuseTooLarge(size);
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
    if (!capture::WithinPixelLimit(image.width(), image.height())) RefuseTooLarge(image.size());
    return FromImage(image);
}
