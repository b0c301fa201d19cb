#pragma once

#include <QWidget>
#include <cstddef>

class QLabel;
class QScrollArea;
class TSheetView;

// The tile set's own window: tiles.bin drawn as the sheet, its count, the
// last rip's new blocks outlined, and the number of the block under the
// pointer. It reads tiles.bin anew whenever it is asked to show it.
class TTileSetWnd : public QWidget {
    Q_OBJECT
public:
    TTileSetWnd();

    TSheetView* Sheet;
    QLabel* Info;

    // Reads tiles.bin and draws it; the blocks from `firstNew` on are the
    // last rip's. Throws io::FileError when tiles.bin cannot be read.
    void ShowTileSet(std::size_t firstNew);
    void ZoomBy(int steps);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void SayHovered(std::size_t block);
    QString Counted() const;

    QScrollArea* area_;
    std::size_t firstNew_ = 0;
};
