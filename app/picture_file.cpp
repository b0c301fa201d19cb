/*
 * Reads a picture file into pixel words, checking its size from the header before decoding and
 * again on the decoded image.
 */
#include "app/picture_file.h"

#include <QImage>
#include <QImageReader>
#include <stdexcept>

#include "app/picture_image.h"
#include "io/message.h"

capture::Picture LoadPictureFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    QImageReader reader(QString::fromStdString(file.string()));
    const QSize size = reader.size();
    // An invalid size means the header did not tell; the check after decoding then has to do.
    if (size.isValid()) RequirePixels(name, size);
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(io::Message("%s cannot be read: %s", name.c_str(),
                                             reader.errorString().toStdString().c_str()));
    RequirePixels(name, image.size());  // a header may not say its size
    return FromImage(image);
}
