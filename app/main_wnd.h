#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "capture/picture.h"
#include "reading/palette.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class TPaintBox;
class TTileSetWnd;
struct ReadPicture;

// The main window: its controls, and handlers that hold all its behaviour.
class TMainWnd : public QWidget {
    Q_OBJECT
public:
    TMainWnd();
    ~TMainWnd() override;

    QPushButton* Rip;
    TPaintBox* PaintBox;
    QCheckBox* HalfAligned;
    QLabel* StatusLine;
    // In the window's context menu, each with its shortcut.
    QAction* WatchClipboard;  // checkable: rip every new clipboard picture
    QAction* ShowTileSet;
    QAction* ChooseFolder;

    void RipClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void PaintBoxPaint(QObject* Sender);
    void ClipboardChange(QObject* Sender);
    void WatchClipboardClick(QObject* Sender);
    void ShowTileSetClick(QObject* Sender);
    void ChooseFolderClick(QObject* Sender);

    // The status line's whole text; the line shows as much as fits.
    const std::string& Status() const { return status_; }
    void SetStatus(std::string text);
    // The tile-set window, once shown.
    TTileSetWnd* TileSetWnd() const { return tileSetWnd_.get(); }

private:
    void Build();
    void BuildActions();
    void RipPicture(capture::Picture picture);
    void ShowRip(const ReadPicture& read);

    reading::RunPalettes palettes_;  // the window's pictures are one run
    std::optional<capture::Picture> lastWatched_;
    std::unique_ptr<TTileSetWnd> tileSetWnd_;
    std::string status_;
};

// The one main window; set before its controls are built, null otherwise.
extern TMainWnd* MainWnd;
// A copy of the last cropped capture, drawn by PaintBoxPaint; empty until then.
extern std::unique_ptr<QImage> Preview;

// Sets the window's caption, then the application's title.
void SetCaption(const QString& text);
