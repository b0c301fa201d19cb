/*
 * Takes pictures from the clipboard or a watched folder, adds their blocks to the tile set and
 * shows the outcome in the window. A press of Rip goes straight to RipPicture, while watched
 * pictures queue in waiting_ and reach it through RetryWaiting, which a timer calls again while
 * another rip holds tiles.bin. RipPicture reads the picture and draws the preview; ShowRip then
 * writes the capture file, merges, and sets caption and status line. Signal handlers connected
 * here run under Guard, so what escapes them ends in the error box.
 */
#include "app/main_wnd.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <utility>

#include "app/application.h"
#include "app/clipboard.h"
#include "app/paint_box.h"
#include "app/picture_file.h"
#include "app/picture_image.h"
#include "app/read_picture.h"
#include "app/tile_set_wnd.h"
#include "app/work_folder.h"
#include "capture/capture_file.h"
#include "io/message.h"
#include "tileset/merge.h"
#include "tileset/tileset_file.h"

TMainWnd* MainWnd = nullptr;
// Lives from FormCreate to FormDestroy and starts as a null image, which is why PaintBoxPaint
// tests both the pointer and the image.
std::unique_ptr<QImage> Preview;

namespace {

// The window as designed, in pixels at 96 dpi.
constexpr QPoint kWindowPosition{194, 108};
// The design's 177 x 249, with the status line under the preview.
constexpr QSize kClientSize{177, 269};
constexpr QRect kRipBounds{48, 16, 75, 25};
constexpr QRect kHalfAlignedBounds{48, 56, 81, 17};
// Only the top and the height last: RipPicture replaces the left edge and the width with those of
// the capture's mode.
constexpr QRect kPaintBoxBounds{8, 88, 144, 144};
constexpr QRect kStatusLineBounds{4, 248, 169, 17};
// The paint box's left edge before the mode's margin.
constexpr int kPaintBoxInset = 8;

QFont WindowFont() {
    QFont font("MS Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// What the status line says at start, and when Rip finds no picture.
constexpr const char* kStartHint =
    "Copy a screenshot of the game, then press Rip; right-click to watch the clipboard, "
    "see the tile set or choose the folder";
constexpr const char* kNoPicture =
    "The clipboard holds no picture: copy a screenshot of the game first, then press Rip";
constexpr const char* kWaitingForTileSet =
    "Another rip holds tiles.bin; this picture is ripped as soon as it lets go";
// How often a watched picture that met a held tile set tries again.
constexpr std::chrono::milliseconds kRetryWait{200};
constexpr QSize kMessagesSize{560, 280};
// Changing this key would lose the folder that users' settings already hold.
constexpr char kWatchedFolderKey[] = "watchedFolder";
// The messages window keeps the newest lines of a long watch.
constexpr std::size_t kMostMessages = 1000;

struct Merged {
    std::size_t before, count;  // the tile set's blocks before and after
};

Merged MergeCapture(std::span<const std::byte> capture, std::chrono::milliseconds wait) {
    // When another rip holds the tile set longer than a moment, the Rip ends
    // here: mosaro.bin holds this capture, tiles.bin is as it was.
    tileset::TileSetFile tileSet({}, {.most = wait});
    // Has to be read before UpdateTileSet adds to the set, or the rip would seem to have brought
    // nothing new.
    const std::size_t before = tileSet.BlockCount();
    // The capture just written, not the file read back: another Mosaro ripping
    // into this directory may have replaced the file meanwhile.
    return {before, tileset::UpdateTileSet(capture, tileSet)};
}

}  // namespace

TMainWnd::TMainWnd() : QWidget(nullptr) {
    MainWnd = this;
    try {
        Build();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the pointer would
        // be left dangling.
        MainWnd = nullptr;
        throw;
    }
    Guard([this] { FormCreate(this); });
}

TMainWnd::~TMainWnd() {
    Guard([this] { FormDestroy(this); });
    // Compared first, so that the end of one window cannot clear the pointer to another created
    // since.
    if (MainWnd == this) MainWnd = nullptr;
}

void TMainWnd::Build() {
    // CustomizeWindowHint turns the default decorations off, so just the hints listed are asked
    // for; there is no maximize button, as the size is fixed.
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
    StatusLine = new QLabel(this);
    StatusLine->setGeometry(kStatusLineBounds);
    retry_ = new QTimer(this);
    retry_->setInterval(kRetryWait);
    // A tick passes a wait of zero: with kMostLockWait, each try at a held tile set could freeze
    // the window for up to a second.
    connect(retry_, &QTimer::timeout, this,
            [this] { Guard([this] { RetryWaiting(std::chrono::milliseconds{0}); }); });
    setTabOrder(Rip, HalfAligned);
    Rip->setFocus();

    connect(Rip, &QPushButton::clicked, this, [this] { Guard([this] { RipClick(Rip); }); });
    PaintBox->OnPaint = [this] { PaintBoxPaint(PaintBox); };
    // Stays connected for the window's whole life; ClipboardChange itself ignores the signal while
    // watching is off.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { Guard([this] { ClipboardChange(QGuiApplication::clipboard()); }); });
    BuildActions();
    SetStatus(kStartHint);
}

// The handlers hang on triggered, not toggled: setChecked emits only the latter, so
// WatchFolderClick and WatchFolderAt can correct the check mark without starting a handler again.
// When triggered arrives, a checkable action has already flipped, so handlers read isChecked as
// the state just asked for.
void TMainWnd::BuildActions() {
    WatchClipboard = new QAction("&Watch the Clipboard", this);
    WatchClipboard->setCheckable(true);
    WatchClipboard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    ShowTileSet = new QAction("&Tile Set", this);
    ShowTileSet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    ChooseFolder = new QAction("&Folder...", this);
    ChooseFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    WatchFolder = new QAction("Watch a F&older...", this);
    WatchFolder->setCheckable(true);
    WatchFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(WatchFolder, &QAction::triggered, this,
            [this] { Guard([this] { WatchFolderClick(WatchFolder); }); });
    ShowMessages = new QAction("&Messages", this);
    ShowMessages->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    for (QAction* action : {WatchClipboard, WatchFolder, ShowTileSet, ChooseFolder, ShowMessages})
        action->setShortcutContext(Qt::WindowShortcut);
    connect(ShowMessages, &QAction::triggered, this,
            [this] { Guard([this] { ShowMessagesClick(ShowMessages); }); });
    connect(WatchClipboard, &QAction::triggered, this,
            [this] { Guard([this] { WatchClipboardClick(WatchClipboard); }); });
    connect(ShowTileSet, &QAction::triggered, this,
            [this] { Guard([this] { ShowTileSetClick(ShowTileSet); }); });
    connect(ChooseFolder, &QAction::triggered, this,
            [this] { Guard([this] { ChooseFolderClick(ChooseFolder); }); });
    // Adding the actions to the window makes their shortcuts work without the menu being open, and
    // ActionsContextMenu builds the menu from the same list, in this order.
    addActions({WatchClipboard, WatchFolder, ShowTileSet, ChooseFolder, ShowMessages});
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TMainWnd::FormCreate(QObject*) {
    Preview = std::make_unique<QImage>();
}

void TMainWnd::FormDestroy(QObject*) {
    tileSetWnd_.reset();
    Preview.reset();
}

void TMainWnd::PaintBoxPaint(QObject*) {
    if (Preview && !Preview->isNull()) PaintBox->Canvas()->drawImage(QPoint(0, 0), *Preview);
}

// Does not go through waiting_: if the tile set stays held beyond kMostLockWait, the exception
// leaves this handler and Guard shows it, and the user presses Rip again.
void TMainWnd::RipClick(QObject*) {
    if (!ClipboardHasPicture()) {
        SetStatus(kNoPicture);
        return;
    }
    RipPicture(LoadClipboardPicture());
}

// Reading comes first, so a picture that cannot be read throws while the preview and the files are
// still as they were. When the merge finds the tile set held, the preview and the capture file are
// already new; a retry starts over from the picture.
void TMainWnd::RipPicture(capture::Picture picture, std::chrono::milliseconds wait) {
    const ReadPicture read =
        ReadClipboardPicture(std::move(picture), HalfAligned->isChecked(), palettes_);
    const capture::CaptureMode mode = read.ripped.mode;
    // The mode decides where the box starts and how wide it is: a margin of 8, for instance, puts
    // its left edge at 16.
    PaintBox->setGeometry(kPaintBoxInset + mode.margin, PaintBox->y(), mode.width,
                          PaintBox->height());
    *Preview = ToImage(read.shown);
    // Painted at once rather than by update(), because the merge that follows can block the event
    // loop for as long as `wait`.
    PaintBox->repaint();
    ShowRip(read, wait);
}

// Caption and status change only after the merge has succeeded. With 120 blocks before and 127
// after, the caption becomes "Mosaro - 127" and the status line begins with "7 new blocks". The
// capture is written whole, but only what SureBlocks returns is merged.
void TMainWnd::ShowRip(const ReadPicture& read, std::chrono::milliseconds wait) {
    capture::WriteCaptureFile(read.ripped.capture);
    const Merged merged = MergeCapture(reading::SureBlocks(read.ripped), wait);
    SetCaption(QString::asprintf("Mosaro - %i", static_cast<int>(merged.count)));
    SetStatus(DescribeRip(read, merged.count - merged.before));
    if (tileSetWnd_ && tileSetWnd_->isVisible()) tileSetWnd_->ShowTileSet(merged.before);
}

void TMainWnd::ClipboardChange(QObject*) {
    if (!WatchClipboard->isChecked() || !ClipboardHasPicture()) return;
    // Play goes on: a picture that cannot be ripped is skipped with its
    // reason on the status line, never in a box.
    try {
        capture::Picture picture = LoadClipboardPicture();
        // The clipboard can announce the same picture more than once. Only the latest is
        // remembered, so A, A, B, A is ripped as A, B, A.
        if (lastWatched_ == picture) return;
        // Remembered before the rip, so a picture that fails is not tried again each time it is
        // announced.
        lastWatched_ = picture;
        RipWatched(std::move(picture));
    } catch (const std::exception& error) {
        SetStatus(std::string("Skipped: ") + error.what());
    }
}

void TMainWnd::RipWatched(capture::Picture picture) {
    // Pictures are ripped in the order they came: a new one waits behind
    // those waiting.
    waiting_.push_back(std::move(picture));
    // A length of one means nothing was waiting, so the picture is tried at once, with the long
    // wait. Otherwise the timer is already running and reaches it in its turn.
    if (waiting_.size() == 1) RetryWaiting(kMostLockWait);
}

// Works from the front until the queue is empty or the tile set is found held. The waiting message
// is set only when the timer is not yet active; otherwise every tick would add the same line to
// the messages.
void TMainWnd::RetryWaiting(std::chrono::milliseconds wait) {
    while (!waiting_.empty()) {
        try {
            // Passes a copy, so the picture is still at the front if the tile set turns out to be
            // held.
            RipPicture(waiting_.front(), wait);
        } catch (const tileset::TileSetBusy&) {
            // Still held: the timer tries again, without waiting.
            if (!retry_->isActive()) SetStatus(kWaitingForTileSet);
            retry_->start();
            return;
        } catch (const std::exception& error) {
            SetStatus(std::string("Skipped: ") + error.what());
        }
        // Reached after a success and after a skip alike, so one bad picture does not hold up
        // those behind it.
        waiting_.pop_front();
    }
    retry_->stop();
}

void TMainWnd::WatchClipboardClick(QObject*) {
    // Forgets the last picture, so that the one now on the clipboard counts as new when watching
    // is switched on again.
    lastWatched_.reset();
    SetStatus(WatchClipboard->isChecked() ? "Watching the clipboard: each new picture is ripped"
                                          : "No longer watching the clipboard");
    // What the clipboard holds as watching begins is ripped too: a Wayland
    // compositor offers it only once the window has the focus, as if new.
    if (WatchClipboard->isChecked()) ClipboardChange(this);
}

void TMainWnd::WatchFolderClick(QObject*) {
    if (!WatchFolder->isChecked()) {
        StopWatchingFolder();
        SetStatus("No longer watching a folder");
        return;
    }
    QSettings settings;
    const QString chosen = QFileDialog::getExistingDirectory(
        this, "Folder the emulator saves its screenshots in",
        settings.value(kWatchedFolderKey, QDir::currentPath()).toString());
    // The click has already set the check mark; cancelling the dialog must take it back.
    if (chosen.isEmpty()) return WatchFolder->setChecked(false);
    // Stored before watching starts, so the dialog opens there next time even if WatchFolderAt
    // throws.
    settings.setValue(kWatchedFolderKey, chosen);
    WatchFolderAt(chosen.toStdString());
}

void TMainWnd::StopWatchingFolder() {
    // The notifier goes first because it listens on the descriptor of folderWatch_, which must
    // outlive it. With nothing watched, both steps do nothing.
    delete std::exchange(folderNotifier_, nullptr);
    folderWatch_.reset();
}

// Ends the former watch before trying the new folder, so after a failure no folder is watched and
// the check mark is cleared; the exception goes on to the caller's Guard. Start-up calls this
// without a click, hence the setChecked(true).
void TMainWnd::WatchFolderAt(const std::filesystem::path& folder) {
    StopWatchingFolder();
    try {
        folderWatch_ = std::make_unique<io::FolderWatch>(folder, false);
    } catch (const std::exception& error) {
        WatchFolder->setChecked(false);
        throw;
    }
    WatchFolder->setChecked(true);
    folderNotifier_ = new QSocketNotifier(folderWatch_->Descriptor(), QSocketNotifier::Read, this);
    connect(folderNotifier_, &QSocketNotifier::activated, this,
            [this] { Guard([this] { FolderChange(); }); });
    SetStatus("Watching " + folder.string() + ": each screenshot saved there is ripped");
}

// Takes arrivals until Next has none left, since several files may have come by the time the
// notifier fires. Unlike clipboard pictures, they are not compared with the one before.
void TMainWnd::FolderChange() {
    while (folderWatch_) {
        const std::optional<std::filesystem::path> arrived = folderWatch_->Next(false);
        if (!arrived) return;
        // Play goes on: a picture that cannot be ripped is skipped with its
        // reason on the status line, never in a box.
        try {
            RipWatched(LoadPictureFile(*arrived));
        } catch (const std::exception& error) {
            SetStatus(std::string("Skipped: ") + error.what());
        }
    }
}

void TMainWnd::ShowTileSetClick(QObject*) {
    if (!tileSetWnd_) tileSetWnd_ = std::make_unique<TTileSetWnd>();
    // ShowRip passes the index of the first new block here; SIZE_MAX lies beyond any block, so
    // none counts as new.
    tileSetWnd_->ShowTileSet(SIZE_MAX);
    tileSetWnd_->show();
    tileSetWnd_->raise();
}

void TMainWnd::ChooseFolderClick(QObject*) {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, "Folder for mosaro.bin and tiles.bin", QDir::currentPath());
    if (chosen.isEmpty()) return;
    // Entered before it is remembered: if EnterFolder throws, the earlier choice stays remembered.
    EnterFolder(chosen.toStdString());
    RememberFolder(chosen.toStdString());
    SetStatus("Working in " + chosen.toStdString());
    if (tileSetWnd_ && tileSetWnd_->isVisible()) tileSetWnd_->ShowTileSet(SIZE_MAX);
}

// The window is filled from said_ once, when first asked for; from then on SetStatus appends to
// it, even while it is hidden.
void TMainWnd::ShowMessagesClick(QObject*) {
    if (!messagesWnd_) {
        messagesWnd_ = std::make_unique<QPlainTextEdit>();
        messagesWnd_->setWindowTitle("Mosaro - Messages");
        messagesWnd_->setReadOnly(true);
        messagesWnd_->resize(kMessagesSize);
        messagesWnd_->setMaximumBlockCount(static_cast<int>(kMostMessages));
        for (const std::string& said : said_)
            messagesWnd_->appendPlainText(QString::fromStdString(said));
    }
    messagesWnd_->show();
    messagesWnd_->activateWindow();
}

void TMainWnd::SetStatus(std::string text) {
    said_.push_back(text);
    if (said_.size() > kMostMessages) said_.pop_front();
    if (messagesWnd_) messagesWnd_->appendPlainText(QString::fromStdString(text));
    // Moved from only now, as the log and the messages window needed the text first.
    status_ = std::move(text);
    const QString full = QString::fromStdString(status_);
    StatusLine->setText(
        StatusLine->fontMetrics().elidedText(full, Qt::ElideRight, StatusLine->width()));
    StatusLine->setToolTip(full);
}

// Works without a main window too: the title, which the error box uses, is then still set.
void SetCaption(const QString& text) {
    if (MainWnd) MainWnd->setWindowTitle(text);
    SetApplicationTitle(text);
}
