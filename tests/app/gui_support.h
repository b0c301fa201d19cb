#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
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
