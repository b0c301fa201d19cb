#include "app/main_wnd.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "app/application.h"
#include "app/clipboard.h"
#include "app/paint_box.h"
#include "app/picture_image.h"
#include "capture/capture_file.h"
#include "capture/crop.h"
#include "capture/encoder.h"
#include "io/message.h"
#include "tileset/merge.h"

TMainWnd* MainWnd = nullptr;
std::unique_ptr<QImage> Preview;

namespace {

// The window as designed, in pixels at 96 dpi.
constexpr QPoint kWindowPosition{194, 108};
constexpr QSize kClientSize{177, 249};
constexpr QRect kRipBounds{48, 16, 75, 25};
constexpr QRect kHalfAlignedBounds{48, 56, 81, 17};
constexpr QRect kPaintBoxBounds{8, 88, 144, 144};
// The paint box's left edge before the mode's margin.
constexpr int kPaintBoxInset = 8;
// How long a Rip waits for another rip to let go of tiles.bin: the window
// cannot repaint meanwhile.
constexpr std::chrono::milliseconds kMostLockWait{1000};

QFont WindowFont() {
    QFont font("MS Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// The display of the clipboard's picture; a picture too small for it is
// refused in the window's terms.
capture::Picture CropClipboardPicture(capture::CaptureMode mode) {
    try {
        return capture::CropDisplay(LoadClipboardPicture(), mode);
    } catch (const capture::PictureTooSmall& error) {
        throw std::runtime_error(
            io::Message("The clipboard picture is %d x %d pixels, too small to hold the display: "
                        "%s needs at least %d x %d",
                        error.picture.width, error.picture.height,
                        mode == capture::kHalfAlignedMode ? "Half Aligned" : "a full capture",
                        error.least.width, error.least.height));
    }
}

}  // namespace

TMainWnd::TMainWnd() : QWidget(nullptr) {
    MainWnd = this;
    try {
        Build();
    } catch (...) {
        MainWnd = nullptr;
        throw;
    }
    Guard([this] { FormCreate(this); });
}

TMainWnd::~TMainWnd() {
    Guard([this] { FormDestroy(this); });
    if (MainWnd == this) MainWnd = nullptr;
}

void TMainWnd::Build() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle("Mosaro");
    setFont(WindowFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    setFixedSize(kClientSize);
    move(kWindowPosition);

    Rip = new QPushButton("&Rip", this);
    Rip->setGeometry(kRipBounds);
    PaintBox = new TPaintBox(this);
    PaintBox->setGeometry(kPaintBoxBounds);
    HalfAligned = new QCheckBox("Half Aligned", this);
    HalfAligned->setGeometry(kHalfAlignedBounds);
    // Fonts here are wider than the design's; widen the box rather than clip its label.
    HalfAligned->resize(std::max(kHalfAlignedBounds.width(), HalfAligned->sizeHint().width()),
                        kHalfAlignedBounds.height());
    setTabOrder(Rip, HalfAligned);
    Rip->setFocus();

    connect(Rip, &QPushButton::clicked, this, [this] { Guard([this] { RipClick(Rip); }); });
    PaintBox->OnPaint = [this] { PaintBoxPaint(PaintBox); };
}

void TMainWnd::FormCreate(QObject*) {
    Preview = std::make_unique<QImage>();
}

void TMainWnd::FormDestroy(QObject*) {
    Preview.reset();
}

void TMainWnd::PaintBoxPaint(QObject*) {
    if (Preview && !Preview->isNull()) PaintBox->Canvas()->drawImage(QPoint(0, 0), *Preview);
}

void TMainWnd::RipClick(QObject*) {
    if (!ClipboardHasPicture()) return;
    const capture::CaptureMode mode = capture::ModeFor(HalfAligned->isChecked());
    PaintBox->setGeometry(kPaintBoxInset + mode.margin, PaintBox->y(), mode.width,
                          PaintBox->height());
    const capture::Picture display = CropClipboardPicture(mode);
    *Preview = ToImage(display);
    PaintBox->repaint();

    const auto capture = capture::EncodeCapture(display, mode);
    capture::WriteCaptureFile(capture);
    // When another rip holds the tile set longer than a moment, the Rip ends
    // here: mosaro.bin holds this capture, tiles.bin is as it was.
    tileset::TileSetFile tileSet({}, {.most = kMostLockWait});
    // The capture just written, not the file read back: another Mosaro ripping
    // into this directory may have replaced the file meanwhile.
    const std::size_t count = tileset::UpdateTileSet(capture, tileSet);
    SetCaption(QString::asprintf("Mosaro - %i", static_cast<int>(count)));
}

void SetCaption(const QString& text) {
    if (MainWnd) MainWnd->setWindowTitle(text);
    SetApplicationTitle(text);
}
