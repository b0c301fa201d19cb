#include "app/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <stdexcept>

#include "app/picture_image.h"

namespace {

const QMimeData& ClipboardData() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) throw std::runtime_error("Cannot open the clipboard");
    return *data;
}

}  // namespace

bool ClipboardHasPicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

capture::Picture LoadClipboardPicture() {
    const QImage image = qvariant_cast<QImage>(ClipboardData().imageData());
    if (image.isNull()) throw std::runtime_error("The picture on the clipboard cannot be decoded");
    return FromImage(image);
}
