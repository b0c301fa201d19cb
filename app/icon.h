#pragma once

#include <QIcon>

// The application icon: 32 x 32 pixels in at most 16 colours.
QIcon MainIcon();
