#include "app/picture_file.h"

#include <QImage>
#include <QImageReader>
#include <stdexcept>

#include "app/picture_image.h"
#include "capture/picture_size.h"
#include "io/message.h"

capture::Picture LoadPictureFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    QImageReader reader(QString::fromStdString(file.string()));
    const QSize size = reader.size();
    if (size.isValid() && !capture::WithinPixelLimit(size.width(), size.height()))
        throw std::runtime_error(
            io::Message("%s is %d x %d pixels; Mosaro takes at most %lld pixels", name.c_str(),
                        size.width(), size.height(), capture::kMostPixels));
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(io::Message("%s cannot be read: %s", name.c_str(),
                                             reader.errorString().toStdString().c_str()));
    return FromImage(image);
}
