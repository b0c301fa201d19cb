// A rip's time to the caption with a tile set of a million blocks, with the
// Tile Set window closed and open, and what opening it costs in memory
// (resident set, from /proc/self/status). Run on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bench/tile_set_wnd_bench
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "app/tile_set_wnd.h"
#include "support/temp_dir.h"
#include "support/tiles.h"

namespace {

constexpr std::size_t kBlocks = 1'000'000;
constexpr int kRips = 9;

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The median time of a rip, press to caption, in milliseconds.
double MedianRip(TMainWnd& window) {
    std::vector<double> times;
    for (int i = 0; i < kRips; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.Rip->click();
        QCoreApplication::processEvents();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    testing_support::TempDir dir;
    testing_support::WorkingDirectory inside(dir.Path());
    testing_support::WriteManyBlocks(dir / "tiles.bin", kBlocks);
    QImage screen(160, 144, QImage::Format_RGB32);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 160; ++x)
            screen.setPixel(x, y, (x / 8 + y / 8) % 2 ? 0xFFFFFF : 0x555555);
    QGuiApplication::clipboard()->setImage(screen);
    TMainWnd window;
    window.show();
    QCoreApplication::processEvents();
    window.Rip->click();  // its blocks merged once, before the timing
    const double closed = MedianRip(window);
    const long before = ResidentKb();
    window.ShowTileSet->trigger();
    QCoreApplication::processEvents();
    const double open = MedianRip(window);
    const long after = ResidentKb();
    std::printf(
        "tile set of %zu blocks: rip to caption %.1f ms closed, %.1f ms open (%.2f x); "
        "the window open: %+ld MB resident\n",
        kBlocks, closed, open, open / closed, (after - before) / 1024);
    return 0;
}
