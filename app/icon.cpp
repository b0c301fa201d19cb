/*
 * Builds the application's icon from XPM data compiled into the program.
 */
#include "app/icon.h"

#include <QPixmap>

#include "app/mosaro_icon.xpm"

QIcon MainIcon() {
    return QIcon(QPixmap(mosaro_icon));
}
