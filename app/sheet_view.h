#pragma once

#include <QImage>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

// The tile set drawn as the sheet that mosaro-rip --sheet writes, enlarged
// by a whole zoom, with the blocks from `firstNew` on outlined. Only the rows
// in view are drawn, each read when it is: a tile set of a million blocks
// costs as little to show as one of a hundred.
class TSheetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMostZoom = 8;

    explicit TSheetView(QWidget* parent);

    // The blocks from `first` on, `count` of them at most, as tiles.bin
    // holds them (fewer at its end).
    using ReadBlocks = std::function<std::vector<std::byte>(std::size_t first, std::size_t count)>;
    void SetSheet(ReadBlocks read, std::size_t blocks, std::size_t firstNew);
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }
    std::size_t Blocks() const { return blocks_; }
    // The block under a point of the view, or `Blocks()` when none is.
    std::size_t BlockAt(QPoint point) const;

    // Raised with the block under the pointer, or Blocks() when it left them.
    std::function<void(std::size_t)> OnHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Resize();

    ReadBlocks read_;
    std::size_t blocks_ = 0, firstNew_ = 0;
    int zoom_ = 2;
};
