#pragma once

#include <QString>
#include <chrono>
#include <functional>

#include "app/start_options.h"

// The application's title: the error box's title, and the task bar's text when
// no window title is shown. It follows the main window's caption.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// How long a window waits for another rip to let go of tiles.bin: the window
// cannot repaint meanwhile.
inline constexpr std::chrono::milliseconds kMostLockWait{1000};

// Runs an event handler; an exception that escapes it ends the handler and is
// shown in the error box, titled with the application's title. Nothing ever
// propagates into Qt's event loop.
void Guard(const std::function<void()>& handler) noexcept;

// Start-up, message loop and shut-down. Always returns 0.
int RunMosaro(const char* program, const StartOptions& options);
