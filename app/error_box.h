#pragma once

#include <QString>
#include <functional>
#include <string>

// The message with "." appended when it is not empty and its last byte, taken
// as unsigned, sorts after "." (so "?" gets one, ")" and "," do not).
std::string WithPeriod(std::string message);

// Shows a critical-icon OK box, modal to the application.
void ShowErrorBox(const QString& title, const QString& text);

// Replaces the box, so that tests can see what would be shown without blocking;
// an empty function restores the real box.
using ErrorBox = std::function<void(const QString& title, const QString& text)>;
void SetErrorBox(ErrorBox box);
