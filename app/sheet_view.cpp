/*
 * Draws a zoomable sheet of blocks and reports which block the mouse is over. SetSheet supplies a
 * reader function instead of the blocks themselves, and paintEvent calls it for just the rows to
 * be redrawn. The block count blocks_ doubles as the answer for "no block" in BlockAt and OnHover.
 */
#include "app/sheet_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "app/application.h"
#include "app/picture_image.h"
#include "capture/sheet.h"
#include "io/formats.h"

namespace {

// New blocks are outlined in a colour that none of the greys is.
const QColor kNewBlock(0xE0, 0x20, 0x20);
constexpr auto kColumns = static_cast<std::size_t>(capture::kSheetColumns);

}  // namespace

TSheetView::TSheetView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and OnHover would miss
    // plain hovering.
    setMouseTracking(true);
}

void TSheetView::SetSheet(ReadBlocks read, std::size_t blocks, std::size_t firstNew) {
    read_ = std::move(read);
    blocks_ = blocks;
    // Limits SIZE_MAX and the like to the block count, which outlines nothing.
    firstNew_ = std::min(firstNew, blocks);
    Resize();
    update();
}

void TSheetView::SetZoom(int zoom) {
    zoom_ = std::clamp(zoom, 1, kMostZoom);
    Resize();
    update();
}

void TSheetView::Resize() {
    const capture::SheetSize size = capture::SheetSizeOf(blocks_);
    // A widget is at most QWIDGETSIZE_MAX high: a sheet taller than that at
    // this zoom shows its first rows.
    setFixedSize(size.width * zoom_, std::min(size.height * zoom_, QWIDGETSIZE_MAX));
}

std::size_t TSheetView::BlockAt(QPoint point) const {
    const int side = io::kBlockSide * zoom_;
    // A point right of the last column would otherwise count as a block of the next row. With a
    // side of 16, point (40, 20) is column 2 of row 1, index kColumns + 2.
    if (point.x() < 0 || point.y() < 0 || point.x() >= capture::kSheetColumns * side)
        return blocks_;
    const auto index = static_cast<std::size_t>(point.y() / side) * kColumns +
                       static_cast<std::size_t>(point.x() / side);
    // Empty cells after the last block also give blocks_.
    return std::min(index, blocks_);
}

void TSheetView::paintEvent(QPaintEvent* event) {
    Guard([&] {
        if (!read_ || blocks_ == 0) return;
        QPainter painter(this);
        const int side = io::kBlockSide * zoom_;
        const QRect shown = event->rect();
        const auto firstRow = static_cast<std::size_t>(std::max(0, shown.top()) / side);
        // QRect's bottom is inclusive, hence the 1: with a side of 16, a bottom of 31 gives an end
        // row of 2, so rows 0 and 1 are drawn.
        const auto endRow = static_cast<std::size_t>(shown.bottom() / side + 1);
        const std::size_t first = firstRow * kColumns;
        if (first >= blocks_) return;
        const std::vector<std::byte> blocks =
            read_(first, std::min(blocks_, endRow * kColumns) - first);
        // Rounded up, so a last row that is only partly filled is drawn too.
        const std::size_t rows = (blocks.size() / io::kBlockBytes + kColumns - 1) / kColumns;
        for (std::size_t row = 0; row < rows; ++row) {
            const QImage band = ToImage(capture::DrawSheetRow(blocks, capture::kSheetColumns, row));
            const int top = static_cast<int>(firstRow + row) * side;
            painter.drawImage(QRect(0, top, band.width() * zoom_, side), band);
        }
        painter.setPen(kNewBlock);
        const std::size_t shownEnd = first + blocks.size() / io::kBlockBytes;
        for (std::size_t block = std::max(firstNew_, first); block < shownEnd; ++block) {
            const auto column = static_cast<int>(block % kColumns);
            const auto row = static_cast<int>(block / kColumns);
            // A one-pixel pen draws a rectangle one pixel larger than its size, so side - 1 keeps
            // the outline inside the block.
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
