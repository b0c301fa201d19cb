/*
 * Shows the working directory's tile set as one zoomable sheet with a line of text below it.
 * ShowTileSet reads the file, draws it into an image and hands that to the sheet view, which then
 * holds the block count and zoom that the text is made from. Hovering replaces the text with the
 * block's index until the pointer leaves the blocks.
 */
#include "app/tile_set_wnd.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/application.h"
#include "app/picture_image.h"
#include "app/sheet_view.h"
#include "capture/sheet.h"
#include "io/formats.h"
#include "tileset/tileset_file.h"

namespace {

constexpr QSize kStartSize{560, 480};

// The sheet that mosaro-rip --sheet writes, as an image.
QImage SheetImage(const std::vector<std::byte>& blocks) {
    // Whole blocks only: the division drops any incomplete block at the end.
    const std::size_t count = blocks.size() / io::kBlockBytes;
    const capture::SheetSize size = capture::SheetSizeOf(count);
    QImage sheet(size.width, size.height, QImage::Format_RGB32);
    const std::size_t rows = static_cast<std::size_t>(size.height / io::kBlockSide);
    // Each pass draws one row of blocks as a band and copies its lines into place, so that line y
    // of row 2 lands at 2 * kBlockSide + y.
    for (std::size_t row = 0; row < rows; ++row) {
        const QImage band = ToImage(capture::DrawSheetRow(blocks, capture::kSheetColumns, row));
        for (int y = 0; y < band.height(); ++y)
            std::copy_n(band.constScanLine(y), band.bytesPerLine(),
                        sheet.scanLine(static_cast<int>(row) * io::kBlockSide + y));
    }
    return sheet;
}

}  // namespace

TTileSetWnd::TTileSetWnd() : QWidget(nullptr) {
    setWindowTitle("Mosaro - tile set");
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setBackgroundRole(QPalette::Dark);
    area_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Sheet = new TSheetView(area_);
    // The scroll area takes ownership of the sheet view and scrolls it by its fixed size.
    area_->setWidget(Sheet);
    Info = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(area_, 1);
    layout->addWidget(Info);
    Info->setContentsMargins(4, 2, 4, 2);
    resize(kStartSize);

    auto* zoomIn = new QAction("Zoom &In", this);
    // Ctrl+= is added because on many keyboards "+" is the shifted "=" key.
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(zoomIn, &QAction::triggered, this, [this] { Guard([this] { ZoomBy(1); }); });
    auto* zoomOut = new QAction("Zoom &Out", this);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { Guard([this] { ZoomBy(-1); }); });
    addActions({zoomIn, zoomOut});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // TSheetView calls OnHover inside Guard, so none is needed here.
    Sheet->OnHover = [this](std::size_t block) { SayHovered(block); };
}

void TTileSetWnd::ShowTileSet(std::size_t firstNew) {
    std::vector<std::byte> blocks;
    // With no file yet, blocks stays empty and counts as zero blocks rather than as a failure.
    // When reading throws, the sheet and the text shown so far remain.
    if (std::filesystem::exists(io::kTileSetFileName))
        blocks = tileset::ReadTileSet({}, {.most = kMostLockWait});
    const std::size_t count = blocks.size() / io::kBlockBytes;
    // The cap turns SIZE_MAX into "none new" and keeps the unsigned subtraction in Counted from
    // wrapping round.
    firstNew_ = std::min(firstNew, count);
    Sheet->SetSheet(SheetImage(blocks), count, firstNew_);
    // Has to follow SetSheet, because Counted takes the block count from the sheet view.
    Info->setText(Counted());
}

void TTileSetWnd::ZoomBy(int steps) {
    Sheet->SetZoom(Sheet->Zoom() + steps);
    Info->setText(Counted());
}

void TTileSetWnd::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    Guard([&] { ZoomBy(event->angleDelta().y() > 0 ? 1 : -1); });
    event->accept();
}

// With 123 blocks, the first new one at 120 and a zoom of 2 this gives "123 blocks, 3 new
// outlined, 2x".
QString TTileSetWnd::Counted() const {
    const std::size_t count = Sheet->Blocks(), fresh = count - firstNew_;
    QString said = QString("%1 block%2").arg(count).arg(count == 1 ? "" : "s");
    if (fresh > 0) said += QString(", %1 new outlined").arg(fresh);
    return said + QString(", %1x").arg(Sheet->Zoom());
}

void TTileSetWnd::SayHovered(std::size_t block) {
    // The sheet view reports its block count to mean no block. Real indexes start at 0, so the
    // last of 123 reads "block 122 of 123".
    if (block >= Sheet->Blocks()) return Info->setText(Counted());
    Info->setText(QString("block %1 of %2").arg(block).arg(Sheet->Blocks()));
}
