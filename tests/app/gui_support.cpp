#include "gui_support.h"

#include <QPainter>

#include "capture/mode.h"

QImage LoadScreenImage(const std::string& name) {
    return QImage(QString::fromStdString(std::string(MOSARO_TEST_DATA "/screens/") + name + ".png"))
        .convertToFormat(QImage::Format_RGB32);
}

QImage FramedWindow(const QImage& display) {
    const auto frame = capture::kWindowFrame;
    QImage window(display.width() + frame.left + frame.right,
                  display.height() + frame.top + frame.bottom, QImage::Format_RGB32);
    window.fill(QColor(0x20, 0x40, 0x90));
    QPainter painter(&window);
    painter.drawImage(frame.left, frame.top, display);
    return window;
}
