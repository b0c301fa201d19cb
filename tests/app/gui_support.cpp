/*
 * Builds the pictures the window tests rip, from one stored screenshot: framed, recoloured,
 * bordered or enlarged. The results are RGB32 or keep their source's format, and no step blends
 * colours, so the four shades stay exact.
 */
#include "gui_support.h"

#include <QPainter>

#include "capture/grey.h"
#include "capture/mode.h"

QImage LoadScreenImage(const std::string& name) {
    return QImage(QString::fromStdString(std::string(MOSARO_TEST_DATA "/screens/") + name + ".png"))
        .convertToFormat(QImage::Format_RGB32);
}

QImage FramedWindow(const QImage& display) {
    const auto frame = capture::kWindowFrame;
    // A 160 x 144 display gives 168 x 209: 4 + 160 + 4 by 42 + 144 + 23.
    QImage window(display.width() + frame.left + frame.right,
                  display.height() + frame.top + frame.bottom, QImage::Format_RGB32);
    window.fill(QColor(0x20, 0x40, 0x90));
    QPainter painter(&window);
    painter.drawImage(frame.left, frame.top, display);
    return window;
}

QImage Recoloured(const QImage& picture, const std::array<QRgb, 4>& colours) {
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // Read once before the inner loop, so a colour just put in is not taken for a grey and
            // replaced again.
            const capture::PixelWord pixel = out.pixel(x, y) & 0x00FFFFFF;
            for (std::size_t i = 0; i < colours.size(); ++i)
                if (pixel == capture::kGreyOfIndex[i]) out.setPixel(x, y, colours[i]);
        }
    return out;
}

QImage Enlarged(const QImage& picture, int scale) {
    // The fast transformation repeats pixels; a smooth one would mix new colours in.
    return picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage InBorder(const QImage& display, int scale) {
    QImage border(capture::kBorderWidth, capture::kBorderHeight, QImage::Format_RGB32);
    border.fill(QColor(0x60, 0x30, 0x30));
    QPainter painter(&border);
    painter.drawImage(capture::kBorderLeft, capture::kBorderTop, display);
    // Painting ends before the picture is read for scaling.
    painter.end();
    return Enlarged(border, scale);
}
