#pragma once

#include <QImage>
#include <QWidget>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "capture/picture.h"
#include "io/folder_watch.h"
#include "reading/palette.h"

class QAction;
class QCheckBox;
class QLabel;
class QSocketNotifier;
class QPlainTextEdit;
class QTimer;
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
    QAction* WatchFolder;     // checkable: rip every screenshot saved in a folder
    QAction* ShowTileSet;
    QAction* ChooseFolder;
    QAction* ShowMessages;  // every status line so far, each whole

    void RipClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void PaintBoxPaint(QObject* Sender);
    void ClipboardChange(QObject* Sender);
    void WatchClipboardClick(QObject* Sender);
    void WatchFolderClick(QObject* Sender);
    // Watches `folder` from now on (the menu asks which, and remembers it).
    void WatchFolderAt(const std::filesystem::path& folder);
    void ShowTileSetClick(QObject* Sender);
    void ChooseFolderClick(QObject* Sender);
    void ShowMessagesClick(QObject* Sender);

    // The status line's whole text; the line shows as much as fits, the
    // whole on hover, and every line so far in the messages window.
    const std::string& Status() const { return status_; }
    void SetStatus(std::string text);
    QPlainTextEdit* MessagesWnd() const { return messagesWnd_.get(); }
    // Whether a watched picture waits for another rip to let the tile set go.
    bool Waiting() const { return !waiting_.empty(); }
    // The tile-set window, once shown.
    TTileSetWnd* TileSetWnd() const { return tileSetWnd_.get(); }

private:
    void Build();
    void BuildActions();
    // `wait`: how long the merge waits for a tile set another rip holds.
    void RipPicture(capture::Picture picture, std::chrono::milliseconds wait = kMostLockWait);
    void ShowRip(const ReadPicture& read, std::chrono::milliseconds wait);
    // A watched picture is ripped; one that meets a tile set held by another
    // rip waits, with those after it, and is ripped when the lock is free.
    void RipWatched(capture::Picture picture);
    void RetryWaiting(std::chrono::milliseconds wait);

    reading::RunPalettes palettes_;  // the window's pictures are one run
    std::optional<capture::Picture> lastWatched_;
    std::unique_ptr<TTileSetWnd> tileSetWnd_;
    std::unique_ptr<QPlainTextEdit> messagesWnd_;
    std::string status_;
    std::deque<std::string> said_;  // the newest status lines, for the messages window
    std::deque<capture::Picture> waiting_;
    std::unique_ptr<io::FolderWatch> folderWatch_;
    QSocketNotifier* folderNotifier_ = nullptr;
    void FolderChange();
    void StopWatchingFolder();
    QTimer* retry_ = nullptr;
};

// The one main window; set before its controls are built, null otherwise.
extern TMainWnd* MainWnd;
// A copy of the last cropped capture, drawn by PaintBoxPaint; empty until then.
extern std::unique_ptr<QImage> Preview;

// Sets the window's caption, then the application's title.
void SetCaption(const QString& text);
