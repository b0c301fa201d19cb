// Renders the window's icon as a PNG file of the desktop's icon theme, at its
// own 32 x 32 or enlarged, each pixel a square: render_icon OUT.png SIZE.
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "app/mosaro_icon.xpm"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icon OUT.png SIZE\n");
        return 2;
    }
    const QImage icon(mosaro_icon);
    const int size = std::atoi(argv[2]);
    if (icon.isNull() || size < icon.width()) return 1;
    const QImage out = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return out.save(argv[1], "PNG") ? 0 : 1;
}
