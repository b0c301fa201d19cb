#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/error_box.h"

// Records what the error box would show instead of showing it.
class ErrorBoxRecorder {
public:
    ErrorBoxRecorder() {
        SetErrorBox(
            [this](const QString& title, const QString& text) { shown.emplace_back(title, text); });
    }
    ~ErrorBoxRecorder() { SetErrorBox({}); }

    std::vector<std::pair<QString, QString>> shown;
};

// A real display screenshot from the test data.
QImage LoadScreenImage(const std::string& name);
// The screenshot inside an emulator window's 4/42/4/23 frame.
QImage FramedWindow(const QImage& display);
// The picture with each exact grey (white, light, dark, black) replaced by
// the colour of the same index; other colours kept.
QImage Recoloured(const QImage& picture, const std::array<QRgb, 4>& colours);
// Each pixel `scale` x `scale` pixels.
QImage Enlarged(const QImage& picture, int scale);
// The display inside an emulator's 256 x 224 border picture, enlarged.
QImage InBorder(const QImage& display, int scale);
