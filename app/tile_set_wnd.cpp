/*
 * Shows tiles.bin as a scrolled, zoomable sheet above a line of text. ShowTileSet takes just the
 * block count from the file's size and hands the sheet a reader, which opens the file afresh on
 * each call. Zooming changes the sheet and then rewrites the line, while hovering rewrites the
 * line alone. Both rely on the count and firstNew_ having been set together.
 */
#include "app/tile_set_wnd.h"

#include <fcntl.h>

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
#include "app/sheet_view.h"
#include "io/formats.h"
#include "io/posix_file.h"

namespace {

constexpr QSize kStartSize{560, 480};

// The blocks of tiles.bin from `first` on, read from the file: whole blocks
// only, since the file only grows and a merge under way appends whole ones.
std::vector<std::byte> ReadBlocksOf(const std::filesystem::path& file, std::size_t first,
                                    std::size_t count) {
    std::vector<std::byte> blocks(count * io::kBlockBytes);
    try {
        const io::UniqueFd fd = io::OpenFile(file, O_RDONLY, "read");
        // ReadAt's result becomes the new size, so a request that runs past the end of the file
        // yields fewer blocks, not zeroed ones.
        blocks.resize(
            io::ReadAt(fd.Get(), blocks, static_cast<off_t>(first * io::kBlockBytes), file));
    } catch (const io::FileError&) {
        blocks.clear();  // gone meanwhile: nothing to draw
    }
    // Rounds down to whole blocks: with 64-byte blocks, 200 bytes become 192, three blocks.
    blocks.resize(blocks.size() / io::kBlockBytes * io::kBlockBytes);
    return blocks;
}

}  // namespace

TTileSetWnd::TTileSetWnd() : QWidget(nullptr) {
    setWindowTitle("Mosaro - tile set");
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setBackgroundRole(QPalette::Dark);
    area_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Sheet = new TSheetView(area_);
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
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(zoomIn, &QAction::triggered, this, [this] { Guard([this] { ZoomBy(1); }); });
    auto* zoomOut = new QAction("Zoom &Out", this);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { Guard([this] { ZoomBy(-1); }); });
    // The shortcuts work because the actions belong to the window; the context menu lists the same
    // two.
    addActions({zoomIn, zoomOut});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    Sheet->OnHover = [this](std::size_t block) { SayHovered(block); };
}

void TTileSetWnd::ShowTileSet(std::size_t firstNew) {
    // The count from the file's size; the rows in view are read as they are
    // drawn, so a rip reaches its caption as fast with this window open.
    const std::filesystem::path file = std::filesystem::absolute(io::kTileSetFileName);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The error is tested first because file_size returns the largest possible value when it
    // fails.
    const std::size_t count = error ? 0 : static_cast<std::size_t>(size / io::kBlockBytes);
    // Keeps the subtraction in Counted() from wrapping below zero: a firstNew of 12 with 10 blocks
    // becomes 10, so none are new.
    firstNew_ = std::min(firstNew, count);
    // The reader holds its own copy of the absolute path, so later reads reach the same file even
    // after the working directory changes.
    Sheet->SetSheet(
        [file](std::size_t first, std::size_t blocks) { return ReadBlocksOf(file, first, blocks); },
        count, firstNew_);
    Info->setText(Counted());
}

void TTileSetWnd::ZoomBy(int steps) {
    Sheet->SetZoom(Sheet->Zoom() + steps);
    // The text takes the zoom back from the sheet, not from the steps asked for.
    Info->setText(Counted());
}

void TTileSetWnd::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    Guard([&] { ZoomBy(event->angleDelta().y() > 0 ? 1 : -1); });
    event->accept();
}

// Ten blocks with firstNew_ 8 at zoom 2 read "10 blocks, 2 new outlined, 2x".
QString TTileSetWnd::Counted() const {
    const std::size_t count = Sheet->Blocks(), fresh = count - firstNew_;
    QString said = QString("%1 block%2").arg(count).arg(count == 1 ? "" : "s");
    if (fresh > 0) said += QString(", %1 new outlined").arg(fresh);
    return said + QString(", %1x").arg(Sheet->Zoom());
}

void TTileSetWnd::SayHovered(std::size_t block) {
    // The sheet passes Blocks() when the pointer is over no block, which brings the count back.
    // Blocks are numbered from 0, so the last of ten is "block 9 of 10".
    if (block >= Sheet->Blocks()) return Info->setText(Counted());
    Info->setText(QString("block %1 of %2").arg(block).arg(Sheet->Blocks()));
}
