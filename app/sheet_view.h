#pragma once

#include <QImage>
#include <QWidget>
#include <cstddef>
#include <functional>

// The tile set drawn as the sheet that mosaro-rip --sheet writes, enlarged
// by a whole zoom, with the blocks from `firstNew` on outlined.
class TSheetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMostZoom = 8;

    explicit TSheetView(QWidget* parent);

    void SetSheet(QImage sheet, std::size_t blocks, std::size_t firstNew);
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
    QImage sheet_;
    std::size_t blocks_ = 0, firstNew_ = 0;
    int zoom_ = 2;
};
