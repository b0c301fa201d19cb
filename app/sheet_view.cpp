/*
 * Draws a sheet of blocks at a whole-number zoom and tells a callback which block the pointer is
 * over. The sheet, the counts and the zoom together fix the widget's size, so a change to the
 * sheet or zoom resizes it and asks for a redraw.
 */
#include "app/sheet_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/application.h"
#include "capture/sheet.h"
#include "io/formats.h"

namespace {

// New blocks are outlined in a colour that none of the greys is.
const QColor kNewBlock(0xE0, 0x20, 0x20);

}  // namespace

TSheetView::TSheetView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a mouse button is held.
    setMouseTracking(true);
}

void TSheetView::SetSheet(QImage sheet, std::size_t blocks, std::size_t firstNew) {
    sheet_ = std::move(sheet);
    blocks_ = blocks;
    firstNew_ = std::min(firstNew, blocks);
    setFixedSize(sheet_.size() * zoom_);
    update();
}

void TSheetView::SetZoom(int zoom) {
    zoom_ = std::clamp(zoom, 1, kMostZoom);
    setFixedSize(sheet_.size() * zoom_);
    update();
}

// Row times columns plus column gives the index. Without the right-edge test a point beyond the
// last column would count into the next row; an index past the last block is cut down to blocks_,
// meaning none.
std::size_t TSheetView::BlockAt(QPoint point) const {
    const int side = io::kBlockSide * zoom_;
    if (point.x() < 0 || point.y() < 0 || point.x() >= sheet_.width() * zoom_) return blocks_;
    const auto index = static_cast<std::size_t>(point.y() / side) * capture::kSheetColumns +
                       static_cast<std::size_t>(point.x() / side);
    return std::min(index, blocks_);
}

void TSheetView::paintEvent(QPaintEvent*) {
    Guard([this] {
        // Local to the handler, so the painter has ended before Guard opens an error box.
        QPainter painter(this);
        painter.drawImage(QRect(QPoint(0, 0), sheet_.size() * zoom_), sheet_);
        const int side = io::kBlockSide * zoom_;
        painter.setPen(kNewBlock);
        for (std::size_t block = firstNew_; block < blocks_; ++block) {
            const auto column = static_cast<int>(block % capture::kSheetColumns);
            const auto row = static_cast<int>(block / capture::kSheetColumns);
            // A one-pixel pen covers one pixel more than the given size: with a side of 16,
            // passing 15 keeps the outline on pixels 0 to 15, inside its own block.
            painter.drawRect(column * side, row * side, side - 1, side - 1);
        }
    });
}

void TSheetView::mouseMoveEvent(QMouseEvent* event) {
    if (OnHover) Guard([&] { OnHover(BlockAt(event->position().toPoint())); });
}

void TSheetView::leaveEvent(QEvent*) {
    if (OnHover) Guard([this] { OnHover(blocks_); });
}
