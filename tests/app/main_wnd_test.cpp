/*
 * Drives the main window as a user would: it puts pictures on the clipboard, clicks Rip or
 * triggers an action, then checks the window, the preview, the status line and the two files
 * written, mosaro.bin and tiles.bin. Qt Test calls init before and cleanup after each test and
 * each of its data rows, so a test starts with a new window, an empty clipboard and an empty
 * temporary directory. Files are named by relative path and so depend on that working directory.
 * An ErrorBoxRecorder, where a test has one, collects the error boxes for checking.
 */
#include "app/main_wnd.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/clipboard.h"
#include "app/icon.h"
#include "app/paint_box.h"
#include "app/sheet_view.h"
#include "app/tile_set_wnd.h"
#include "capture/decoder.h"
#include "capture/encoder.h"
#include "gui_support.h"
#include "support/pgm.h"
#include "support/temp_dir.h"
#include "support/tiles.h"
#include "tileset/tileset_file.h"

namespace fs = std::filesystem;

namespace {

QImage Region(const QImage& image, const QRect& rect) {
    return image.copy(rect);
}

}  // namespace

// Claims to hold a picture but hands out bytes that are none.
class UndecodablePicture : public QMimeData {
public:
    bool hasFormat(const QString& mimeType) const override {
        // Claims the picture type alone, so a reader that looks for encoded bytes such as
        // image/png finds none offered.
        return mimeType == "application/x-qt-image";
    }
    QStringList formats() const override { return {"application/x-qt-image"}; }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override {
        // The bytes begin like a PNG but hold no valid data after that, so decoding them gives no
        // picture.
        return QByteArray("\x89PNG broken");
    }
};

// A PNG picture as the X11 clipboard offers one: its bytes under image/png,
// and Qt's own decoding of them as the picture.
class PngPicture : public QMimeData {
public:
    explicit PngPicture(QByteArray png) : png_(std::move(png)) {}
    // Goes by formats(), so the two answers cannot disagree.
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }
    QStringList formats() const override { return {"application/x-qt-image", "image/png"}; }

protected:
    // Asked for image/png it hands out the bytes as they are; for the other type it decodes them
    // anew at each request. When Qt will not decode them the image is null, but the bytes can
    // still be read.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        if (mimeType == "image/png") return png_;
        return QImage::fromData(png_, "PNG");
    }

private:
    QByteArray png_;
};

// Qt Test runs the private slots as tests in the order declared. Names have a meaning there: init
// and cleanup surround each test, and a slot ending in _data supplies the rows for the test of the
// same name. Helpers belong in the plain private part, or Qt Test could take them for tests.
class MainWndTest : public QObject {
    Q_OBJECT
private:
    // The window works in the current directory, which lies in the temporary one, so the three are
    // made in this order and let go in reverse. Declared in this order, they would also be
    // destroyed in reverse.
    std::unique_ptr<testing_support::TempDir> dir_;
    std::unique_ptr<testing_support::WorkingDirectory> inside_;
    std::unique_ptr<TMainWnd> window_;

    TMainWnd& Window() { return *window_; }

    // The mode is set before the click, because the click does the whole rip: callers read the
    // files and the status as soon as this returns. Tests that watch the clipboard set the picture
    // themselves, since there a new picture is ripped without a click.
    void Rip(const QImage& picture, bool halfAligned) {
        QGuiApplication::clipboard()->setImage(picture);
        Window().HalfAligned->setChecked(halfAligned);
        Window().Rip->click();
    }

    // A screen's capture in the full mode, as the window writes it.
    static std::vector<std::byte> CaptureOf(const char* screen) {
        return capture::EncodeCapture(testing_support::LoadScreen(screen), capture::kFullMode);
    }

    // Grabs the whole window and cuts the paint box out of it, so that its place is tested along
    // with its pixels. In RGB32 a pixel reads with full alpha, as the palette's colours do, and
    // the two can be compared directly.
    QImage ShownPaintBox() {
        return Region(Window().grab().toImage().convertToFormat(QImage::Format_RGB32),
                      Window().PaintBox->geometry());
    }

private slots:
    void init() {
        dir_ = std::make_unique<testing_support::TempDir>();
        inside_ = std::make_unique<testing_support::WorkingDirectory>(dir_->Path());
        // The clipboard outlives a test, so the picture of the test before could still be on it.
        QGuiApplication::clipboard()->clear();
        // The title is global and a rip leaves its count there, so it is put back before the new
        // window is made.
        SetApplicationTitle("Mosaro");
        window_ = std::make_unique<TMainWnd>();
        Window().show();
        // Grabs, geometry and focus need a window that is really on the screen. If this fails, Qt
        // Test does not run the test itself.
        QVERIFY(QTest::qWaitForWindowExposed(&Window()));
    }

    void cleanup() {
        window_.reset();
        inside_.reset();
        dir_.reset();
    }

    void firstState() {
        // MainWnd is global too, and must point at the window init has just made, not at that of
        // an earlier test.
        QCOMPARE(MainWnd, &Window());
        QCOMPARE(Window().windowTitle(), QString("Mosaro"));
        QCOMPARE(ApplicationTitle(), QString("Mosaro"));
        QCOMPARE(Window().size(), QSize(177, 269));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(Window().minimumSize(), Window().maximumSize());
        QVERIFY(!(Window().windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(Window().windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(Window().Rip->geometry(), QRect(48, 16, 75, 25));
        QCOMPARE(Window().Rip->text(), QString("&Rip"));
        const QRect box = Window().HalfAligned->geometry();
        QCOMPARE(box.topLeft(), QPoint(48, 56));
        QCOMPARE(box.height(), 17);
        // The label's width depends on the font, so the exact width is left open: at least 81,
        // enough for the whole text, and ending inside the window.
        QVERIFY(box.width() >= 81 && box.width() >= Window().HalfAligned->sizeHint().width());
        QVERIFY(box.right() < Window().width());
        QCOMPARE(Window().HalfAligned->text(), QString("Half Aligned"));
        QVERIFY(!Window().HalfAligned->isChecked());
        QCOMPARE(Window().PaintBox->geometry(), QRect(8, 88, 144, 144));
        QVERIFY(Preview && Preview->isNull());
    }

    void theIconIs32By32InAtMost16Colours() {
        const QImage icon = MainIcon().pixmap(32, 32).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) colours.insert(icon.pixel(x, y));
        // A pixel's value includes its alpha, so pixels that differ in transparency alone count as
        // different colours. More than 4 rules out an empty or flat icon.
        QVERIFY(colours.size() > 4 && colours.size() <= 16);
    }

    void ripHasTheFocusAtStart() {
        // Without an active window focusWidget() is null, so the window is activated first.
        Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Window().Rip));
        QWidget* next = Window().Rip->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
        QCOMPARE(next, static_cast<QWidget*>(Window().HalfAligned));
    }

    void paintBoxShowsOnlyTheBackgroundBeforeACapture() {
        const QImage shown = ShownPaintBox();
        const QRgb background = Window().palette().color(QPalette::Window).rgb();
        // The loop below would pass with any palette, so the background is first checked to be the
        // colour of the buttons.
        QCOMPARE(Window().palette().color(QPalette::Window),
                 Window().palette().color(QPalette::Button));
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) QCOMPARE(shown.pixel(x, y), background);
    }

    // At start the status line says what to do, whole on hover.
    void theStatusLineSaysWhatToDoAtStart() {
        const std::string hint = Window().Status();
        QVERIFY2(hint.starts_with("Copy a screenshot of the game, then press Rip;"), hint.c_str());
        QVERIFY(hint.find("right-click") != std::string::npos);
        QCOMPARE(Window().StatusLine->toolTip().toStdString(), hint);
        // The label can be narrower than its message, so just the start of its text is checked;
        // Status() and the tool tip hold the whole.
        QVERIFY(Window().StatusLine->text().startsWith("Copy a screenshot"));
        // Grabbed, the status line shows it: text pixels over the window's face.
        const QImage shown = Window().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect line = Window().StatusLine->geometry();
        const QRgb face = Window().palette().color(QPalette::Window).rgb();
        // Counts the pixels that differ from the window's colour. The limit of 50 is low, so that
        // the check does not hang on the font, yet an empty line fails it.
        int text = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x) text += shown.pixel(x, y) != face;
        QVERIFY2(text > 50, qPrintable(QString("%1 pixels of text").arg(text)));
    }

    void textOnTheClipboardChangesNothing() {
        ErrorBoxRecorder box;
        QGuiApplication::clipboard()->setText("not a picture");
        Window().Rip->click();
        // A clipboard without a picture is no error: the status line says so, no box appears, and
        // the title, preview and files stay as they were.
        QVERIFY2(Window().Status().starts_with("The clipboard holds no picture"),
                 Window().Status().c_str());
        QCOMPARE(Window().PaintBox->geometry(), QRect(8, 88, 144, 144));
        QCOMPARE(Window().windowTitle(), QString("Mosaro"));
        QVERIFY(testing_support::FileNames(dir_->Path()).empty());
        QVERIFY(box.shown.empty());
        QVERIFY(Preview->isNull());
    }

    void ripsEachMode_data() {
        QTest::addColumn<bool>("halfAligned");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("captureSize");
        // Four pixels go in a byte, so 160 x 144 pixels take 5760 bytes, and the 144 x 144 of the
        // half aligned mode take 5184. The column left is where the paint box begins in the
        // window.
        QTest::newRow("full") << false << 8 << 160 << qint64(5760);
        QTest::newRow("half aligned") << true << 16 << 144 << qint64(5184);
    }
    void ripsEachMode() {
        QFETCH(bool, halfAligned);
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(qint64, captureSize);
        ErrorBoxRecorder box;
        const QImage screen = LoadScreenImage("acid2");
        Rip(FramedWindow(screen), halfAligned);
        QVERIFY2(box.shown.empty(), box.shown.empty() ? "" : qPrintable(box.shown[0].second));

        QCOMPARE(Window().PaintBox->geometry(), QRect(left, 88, width, 144));
        // In the full mode left is 8 and the copy starts at column 0. Half aligned, left is 16 and
        // the copy runs from column 8 to 151, leaving out 8 columns on each side.
        const QImage display = screen.copy(left - 8, 0, width, 144);
        QCOMPARE(*Preview, display);
        QCOMPARE(ShownPaintBox(), display);
        QCOMPARE(qint64(fs::file_size("mosaro.bin")), captureSize);
        // A block is 16 x 16 pixels in 64 bytes, so a capture holds 90 blocks, or 81 half aligned.
        // Equal blocks are kept once: the tile set may have fewer than the capture, but not more.
        const auto blocks = fs::file_size("tiles.bin") / 64;
        QVERIFY(blocks > 0 && blocks <= std::uintmax_t(captureSize / 64));
        const QString caption = QString("Mosaro - %1").arg(blocks);
        QCOMPARE(Window().windowTitle(), caption);
        QCOMPARE(ApplicationTitle(), caption);
    }

    void aSecondCaptureInTheOtherModeMovesThePaintBox() {
        Rip(FramedWindow(LoadScreenImage("tearing")), true);
        QCOMPARE(Window().PaintBox->geometry(), QRect(16, 88, 144, 144));
        const QImage screen = LoadScreenImage("trn-stress");
        Rip(FramedWindow(screen), false);
        // Going from half aligned to full, the box must move left by 8 and also grow by 16, so a
        // place or a width kept from the first rip would show.
        QCOMPARE(Window().PaintBox->geometry(), QRect(8, 88, 160, 144));
        // A later repaint draws the new capture at the new place.
        Window().repaint();
        QCOMPARE(ShownPaintBox(), screen);
    }

    void theKeyboardRunsRip_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("alt+r") << int(Qt::Key_R) << int(Qt::AltModifier);
    }
    void theKeyboardRunsRip() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        QGuiApplication::clipboard()->setImage(FramedWindow(LoadScreenImage("cpu-instrs")));
        // The key goes to the widget that has the focus, which is Rip at the start. Alt+R comes
        // from the ampersand in "&Rip" and works as a shortcut, for which the window must be
        // active.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        // Waits for the file, since the key's effect need not be complete when keyClick returns.
        QTRY_VERIFY(fs::exists("tiles.bin"));
        QVERIFY(Window().windowTitle().startsWith("Mosaro - "));
    }

    void clipboardPicturesBecomeRgbWords_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("exact");
        QTest::newRow("rgb32") << int(QImage::Format_RGB32) << true;
        QTest::newRow("argb32") << int(QImage::Format_ARGB32) << true;
        QTest::newRow("rgba8888") << int(QImage::Format_RGBA8888) << true;
        QTest::newRow("rgb888") << int(QImage::Format_RGB888) << true;
        QTest::newRow("indexed8") << int(QImage::Format_Indexed8) << true;
        QTest::newRow("grayscale8") << int(QImage::Format_Grayscale8) << true;
        // RGB16 has 5 or 6 bits a channel, so a grey may come back changed. For this row just the
        // size and the empty top byte are checked.
        QTest::newRow("rgb16") << int(QImage::Format_RGB16) << false;
    }
    void clipboardPicturesBecomeRgbWords() {
        QFETCH(int, format);
        QFETCH(bool, exact);
        const QImage greys = FramedWindow(LoadScreenImage("acid2"));
        const QImage picture = greys.convertToFormat(QImage::Format(format));
        QGuiApplication::clipboard()->setImage(picture);
        QVERIFY(ClipboardHasPicture());
        const capture::Picture loaded = LoadClipboardPicture();
        QCOMPARE(loaded.Width(), greys.width());
        QCOMPARE(loaded.Height(), greys.height());
        // The display's place inside the framed window. The frame around it may have colours that
        // a format such as grayscale8 cannot hold, so its pixels are not compared.
        const QRect display(4, 42, 160, 144);
        for (int y = 0; y < loaded.Height(); ++y)
            for (int x = 0; x < loaded.Width(); ++x) {
                // A loaded pixel is 0x00RRGGBB, while QImage::pixel sets the top byte to the
                // alpha, 0xFF here; hence the mask in the comparison below.
                QCOMPARE(loaded.At(x, y) >> 24, 0u);
                // The display's greys survive every format that can hold them.
                if (exact && display.contains(x, y))
                    QCOMPARE(loaded.At(x, y), greys.pixel(x, y) & 0x00FFFFFFu);
            }
    }

    void anUndecodablePictureEndsTheRip() {
        ErrorBoxRecorder box;
        // The clipboard takes ownership of the object, so the test must not delete it.
        QGuiApplication::clipboard()->setMimeData(new UndecodablePicture);
        // The check goes by the type offered, not by the bytes, so it passes here and the failure
        // comes when Rip loads the picture.
        QVERIFY(ClipboardHasPicture());
        Window().Rip->click();
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(box.shown[0].first, QString("Mosaro"));
        QCOMPARE(box.shown[0].second, QString("The picture on the clipboard cannot be decoded."));
        QVERIFY(testing_support::FileNames(dir_->Path()).empty());
        QVERIFY(Preview->isNull());
        QCOMPARE(Window().windowTitle(), QString("Mosaro"));
    }

    void aTooSmallPictureIsRefused() {
        ErrorBoxRecorder box;
        const QImage screen = LoadScreenImage("acid2");
        // A good rip first, so that there is a preview, a count in the title and a tile set which
        // the refused one must leave alone.
        Rip(FramedWindow(screen), false);
        const QImage before = *Preview;
        const auto tiles = fs::file_size("tiles.bin");
        const QString caption = Window().windowTitle();
        // Removed so that its absence afterwards shows that the refused rip wrote no capture.
        fs::remove("mosaro.bin");

        // The framed window is 168 x 209 pixels: 4 + 160 + 4 by 42 + 144 + 23. Cut to a width of
        // 150, it has no room for a display 160 wide.
        Rip(FramedWindow(screen).copy(0, 0, 150, 209), true);
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(box.shown[0].first, caption);
        QCOMPARE(box.shown[0].second,
                 QString("The clipboard picture cannot be ripped: no display found: nowhere in its "
                         "150 x 209 pixels is a 160 x 144 display of four shades."));
        QCOMPARE(*Preview, before);
        QVERIFY(!fs::exists("mosaro.bin"));
        QCOMPARE(fs::file_size("tiles.bin"), tiles);
        QCOMPARE(Window().windowTitle(), caption);
    }

    void anUnwritableCaptureFileStopsTheRip() {
        ErrorBoxRecorder box;
        // A directory of that name cannot be opened for writing even by a user whom file
        // permissions do not stop.
        fs::create_directory("mosaro.bin");
        Rip(FramedWindow(LoadScreenImage("acid2")), false);
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(box.shown[0].first, QString("Mosaro"));
        QCOMPARE(box.shown[0].second, QString("Cannot write mosaro.bin: Is a directory."));
        // The capture is written before the merge, so a failure there ends the rip with no tile
        // set made.
        QVERIFY(!fs::exists("tiles.bin"));
        QCOMPARE(Window().windowTitle(), QString("Mosaro"));
    }

    // The error box after a merge carries the count as its title, and the
    // window goes on working once the fault is gone.
    void aFailedMergeIsReportedAndTheWindowGoesOn() {
        ErrorBoxRecorder box;
        Rip(FramedWindow(LoadScreenImage("acid2")), false);
        const QString caption = Window().windowTitle();
        const auto blocks = fs::file_size("tiles.bin") / 64;
        // The tile set is put aside, not deleted, so that the last rip can show the count going on
        // from it.
        fs::rename("tiles.bin", "kept.bin");
        fs::create_directory("tiles.bin");

        Rip(FramedWindow(LoadScreenImage("tearing")), false);
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(box.shown[0].first, caption);
        QCOMPARE(box.shown[0].second, QString("Cannot open tiles.bin: Is a directory."));
        QCOMPARE(Window().windowTitle(), caption);

        fs::remove("tiles.bin");
        fs::rename("kept.bin", "tiles.bin");
        // The same display again adds no block, so the title must return to the count of the first
        // rip. The recorder still holding one box shows that this rip reported nothing.
        Rip(FramedWindow(LoadScreenImage("acid2")), false);
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(Window().windowTitle(), QString("Mosaro - %1").arg(blocks));
    }

    // Another rip holding tiles.bin ends the Rip after about a second with
    // the in-use box; tiles.bin is untouched, and once it is free the window
    // rips as before.
    void aTileSetInUseEndsTheRipWithinASecond() {
        ErrorBoxRecorder box;
        Rip(FramedWindow(LoadScreenImage("acid2")), false);
        const QString caption = Window().windowTitle();
        const auto before = testing_support::ReadBytes("tiles.bin");
        // Holds tiles.bin for as long as it lives. It is on the heap so that the test can let it
        // go midway.
        auto holder = std::make_unique<tileset::TileSetFile>();

        QElapsedTimer waited;
        waited.start();
        Rip(FramedWindow(LoadScreenImage("tearing")), false);
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(box.shown[0].first, caption);
        QCOMPARE(box.shown[0].second, QString("tiles.bin is in use by another rip; try again."));
        // A lower bound: the window must have gone on trying and not given up at the first
        // refusal. 900 ms leaves some slack below the second.
        QVERIFY2(waited.elapsed() >= 900, "gave up before about a second");
        QCOMPARE(testing_support::ReadBytes("tiles.bin"), before);
        QCOMPARE(Window().windowTitle(), caption);

        holder.reset();
        Rip(FramedWindow(LoadScreenImage("tearing")), false);
        QCOMPARE(box.shown.size(), 1u);
        // The picture refused before now adds its blocks, so the refusal has left nothing behind
        // that stops a later rip.
        QVERIFY(fs::file_size("tiles.bin") > before.size());
    }

    // Qt would refuse to decode it and say only that it failed; the window
    // reads its size first and says that instead.
    void aPictureTooLargeIsRefusedForItsSize() {
        ErrorBoxRecorder box;
        // 64,000,000 pixels, far over the limit of 8,388,608. At one bit a pixel they take 8 MB
        // here, and filled with one value they pack into a small PNG. A new QImage's pixels are
        // not initialised, so the fill is needed.
        QImage huge(8000, 8000, QImage::Format_Mono);
        huge.fill(0);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(huge.save(&buffer, "PNG"));
        QGuiApplication::clipboard()->setMimeData(new PngPicture(png));
        QVERIFY(ClipboardHasPicture());
        Window().Rip->click();
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(box.shown[0].second,
                 QString("The picture on the clipboard is 8000 x 8000 pixels; Mosaro takes at "
                         "most 8388608 pixels."));
        QVERIFY(testing_support::FileNames(dir_->Path()).empty());
    }

    // Each picture is read as mosaro-rip reads the file: its frame or border,
    // its scale and its palette found. The bytes are those of the same
    // display in the exact greys, and the status line says what was found.
    void readsAnyLayoutAndPalette_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("halfAligned");
        // A part of the status line the row expects, so a row names just what matters to it: the
        // layout, the palette or both.
        QTest::addColumn<QString>("found");
        const QImage screen = LoadScreenImage("acid2");
        // Listed from the lightest to the darkest, as Recoloured puts the colour of an index in
        // place of the grey of that index.
        const std::array<QRgb, 4> green{0x9BBC0F, 0x8BAC0F, 0x306230, 0x0F380F};
        const std::array<QRgb, 4> unknown{0xF0E0D0, 0xA08070, 0x604030, 0x201000};
        QTest::newRow("green window") << Recoloured(FramedWindow(screen), green) << false
                                      << "read as window frame 1x, palette 9BBC0F";
        QTest::newRow("green, half aligned")
            << Recoloured(FramedWindow(screen), green) << true << "palette 9BBC0F";
        QTest::newRow("border 2x") << InBorder(screen, 2) << false << "read as border 2x";
        QTest::newRow("display 3x") << Enlarged(screen, 3) << false << "read as display 3x";
        // A window screenshot with more of the desktop around it.
        QImage larger(240, 260, QImage::Format_RGB32);
        for (int y = 0; y < larger.height(); ++y)
            for (int x = 0; x < larger.width(); ++x) {
                // A fixed pattern of many greys plays the desktop. It is the same in each run, and
                // having far more than four shades, it does not look like a display itself.
                const int grey = (x * 37 + y * 91 + x * y) % 256;
                larger.setPixel(x, y, qRgb(grey, grey, grey));
            }
        // The display lies where a window frame would have it, at 4,42, but the picture is 240 x
        // 260 and not 168 x 209. It must therefore be found by searching and not be taken for a
        // plain window screenshot. The temporary painter ends with this statement, before the
        // picture is copied into the row.
        QPainter(&larger).drawImage(capture::kWindowFrame.left, capture::kWindowFrame.top, screen);
        QTest::newRow("at the frame's corner")
            << larger << false << "read as display at 4,42 in 240 x 260, 1x";
        QTest::newRow("unknown four colours")
            << Recoloured(screen, unknown) << false << "palette F0E0D0,A08070,604030,201000";
    }
    void readsAnyLayoutAndPalette() {
        QFETCH(QImage, picture);
        QFETCH(bool, halfAligned);
        QFETCH(QString, found);
        ErrorBoxRecorder box;
        const QImage screen = LoadScreenImage("acid2");
        // The exact greys in the usual frame give the bytes and the preview that the row's picture
        // must reproduce, in the same mode.
        Rip(FramedWindow(screen), halfAligned);
        const auto capture = testing_support::ReadBytes("mosaro.bin");
        const auto tiles = testing_support::ReadBytes("tiles.bin");
        const QImage preview = *Preview;
        // Both files must go. The same display merged again adds no block, so an old tiles.bin
        // would compare equal even if the second rip had merged nothing.
        fs::remove("mosaro.bin");
        fs::remove("tiles.bin");

        Rip(picture, halfAligned);
        QVERIFY2(box.shown.empty(), box.shown.empty() ? "" : qPrintable(box.shown[0].second));
        QCOMPARE(testing_support::ReadBytes("mosaro.bin"), capture);
        QCOMPARE(testing_support::ReadBytes("tiles.bin"), tiles);
        QCOMPARE(*Preview, preview);  // in the greys
        const QString status = QString::fromStdString(Window().Status());
        QVERIFY2(status.contains(found), qPrintable(status));
    }

    void theExactGreysInTheFrameSayOnlyTheNewBlocks() {
        Rip(FramedWindow(LoadScreenImage("acid2")), false);
        const auto blocks = fs::file_size("tiles.bin") / 64;
        // The tile set began empty, so its blocks are all new. The whole line is compared: for
        // this layout and these greys nothing may be said about how the picture was read.
        QCOMPARE(Window().Status(), std::to_string(blocks) + " new blocks");
        Rip(FramedWindow(LoadScreenImage("acid2")), false);
        QCOMPARE(Window().Status(), std::string("0 new blocks"));
    }

    // A block read doubtfully is shown and written to mosaro.bin, but held
    // back from tiles.bin, and the status line says so.
    void blocksReadDoubtfullyAreHeldBack() {
        QImage blotted = Enlarged(LoadScreenImage("acid2"), 3);
        // Each display pixel is a 3 x 3 cell here. The top right corner of each is smudged, which
        // leaves eight of nine pixels true, so that the picture is no longer a clean enlargement
        // but can still be read.
        for (int y = 0; y < blotted.height(); y += 3)
            for (int x = 2; x < blotted.width(); x += 3) blotted.setPixel(x, y, 0xFFD0D0D0);
        // The first cell is painted over whole with another grey, so nothing in it tells its
        // shade. It lies in the display's first block, the one to be held back.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) blotted.setPixel(i, j, 0xFF808080);
        Rip(blotted, false);
        const auto capture = testing_support::ReadBytes("mosaro.bin");
        QCOMPARE(capture.size(), capture::kFullMode.byteSize);
        // The first block is the first 64 bytes of the capture. The rest, merged into an empty
        // set, is what tiles.bin must hold.
        const std::vector<std::byte> sure(capture.begin() + 64, capture.end());
        QCOMPARE(testing_support::ReadBytes("tiles.bin"),
                 testing_support::MergedTheSlowWay({}, sure));
        const QString status = QString::fromStdString(Window().Status());
        QVERIFY2(status.contains("1 held back, read doubtfully"), qPrintable(status));
    }

    // More than four colours cannot be read right: the box says so, and
    // nothing is written or merged.
    void aPictureOfManyColoursIsRefused() {
        ErrorBoxRecorder box;
        Rip(FramedWindow(LoadScreenImage("acid2")), false);
        const auto tiles = testing_support::ReadBytes("tiles.bin");
        fs::remove("mosaro.bin");
        QImage picture = FramedWindow(LoadScreenImage("tearing"));
        // Five pixels in the display, their green going 0, 40, 80, 120, 160, give it five colours
        // beside its own shades.
        for (int x = 0; x < 5; ++x) picture.setPixel(10 + x, 50, qRgb(200, 40 * x, 10));
        Rip(picture, false);
        QCOMPARE(box.shown.size(), 1u);
        QVERIFY2(box.shown[0].second.startsWith("The clipboard picture cannot be ripped: ") &&
                     box.shown[0].second.contains("colours"),
                 qPrintable(box.shown[0].second));
        QVERIFY(!fs::exists("mosaro.bin"));
        QCOMPARE(testing_support::ReadBytes("tiles.bin"), tiles);
    }

    // Watching, the clipboard's picture and each new one after it are
    // ripped once, with no key press; the same pixels again are not; one
    // that cannot be read is skipped on the status line, with no box.
    void watchingRipsEachNewPictureOnce() {
        ErrorBoxRecorder box;
        QVERIFY(!Window().WatchClipboard->isChecked());
        QGuiApplication::clipboard()->setImage(FramedWindow(LoadScreenImage("acid2")));
        QVERIFY(!fs::exists("mosaro.bin"));  // off by default

        // Turning the watch on rips the picture already on the clipboard at once, so the file is
        // there without a wait.
        Window().WatchClipboard->trigger();
        QVERIFY(fs::exists("mosaro.bin"));
        std::vector<std::uintmax_t> sizes{fs::file_size("tiles.bin")};
        for (const char* name : {"acid2", "tearing", "tearing", "trn-stress"}) {
            // With the file removed before each picture, its return tells that a rip took place.
            // sizes then holds the first acid2, 0 for acid2 again, tearing, 0 for tearing again,
            // and trn-stress.
            fs::remove("mosaro.bin");
            QGuiApplication::clipboard()->setImage(FramedWindow(LoadScreenImage(name)));
            sizes.push_back(fs::exists("mosaro.bin") ? fs::file_size("tiles.bin") : 0);
        }
        QCOMPARE(sizes[1], std::uintmax_t(0));  // the same pixels: not ripped again
        QVERIFY(sizes[2] > sizes[0]);
        QCOMPARE(sizes[3], std::uintmax_t(0));
        QVERIFY(sizes[4] > sizes[2]);
        QCOMPARE(Window().windowTitle(), QString("Mosaro - %1").arg(sizes[4] / 64));

        QImage many = FramedWindow(LoadScreenImage("acid2"));
        for (int x = 0; x < 5; ++x) many.setPixel(10 + x, 50, qRgb(200, 40 * x, 10));
        QGuiApplication::clipboard()->setImage(many);
        QVERIFY(box.shown.empty());
        QVERIFY2(Window().Status().starts_with("Skipped: The clipboard picture cannot be ripped"),
                 Window().Status().c_str());
        QCOMPARE(fs::file_size("tiles.bin"), sizes[4]);

        // The same action turns the watch off. The capture is removed once more, so that a rip of
        // the next picture would show.
        Window().WatchClipboard->trigger();
        fs::remove("mosaro.bin");
        QGuiApplication::clipboard()->setImage(FramedWindow(LoadScreenImage("cpu-instrs")));
        QVERIFY(!fs::exists("mosaro.bin"));
    }

    // A reason longer than the window is whole on hover, and in the messages
    // window, which holds the status lines so far, up to the newest 1000.
    void everyReasonCanBeReadWhole() {
        // While the clipboard is watched, a picture that cannot be read puts its reason on the
        // status line and opens no box, so this test needs no recorder.
        Window().WatchClipboard->trigger();
        QImage many = FramedWindow(LoadScreenImage("acid2"));
        for (int x = 0; x < 5; ++x) many.setPixel(10 + x, 50, qRgb(200, 40 * x, 10));
        QGuiApplication::clipboard()->setImage(many);
        const std::string reason = Window().Status();
        QVERIFY2(reason.starts_with("Skipped: "), reason.c_str());
        // First makes sure that the reason is wider than the line in the font used; otherwise the
        // tool tip would show nothing that the line does not.
        QVERIFY(Window().StatusLine->fontMetrics().horizontalAdvance(
                    QString::fromStdString(reason)) > Window().StatusLine->width());
        QCOMPARE(Window().StatusLine->toolTip().toStdString(), reason);
        Window().ShowMessages->trigger();
        QVERIFY(Window().MessagesWnd() && Window().MessagesWnd()->isVisible());
        const std::string log = Window().MessagesWnd()->toPlainText().toStdString();
        QVERIFY2(log.find(reason) != std::string::npos, log.c_str());
        QVERIFY(log.find("Copy a screenshot of the game") != std::string::npos);
        // The messages window stays open during this rip and must take up the new line without
        // being opened again.
        QGuiApplication::clipboard()->setImage(FramedWindow(LoadScreenImage("tearing")));
        QVERIFY(Window().MessagesWnd()->toPlainText().toStdString().find(Window().Status()) !=
                std::string::npos);
        QGuiApplication::clipboard()->setText("not a picture");
        // Each click finds text on the clipboard and adds a status line, even when it repeats the
        // one before. A thousand of them push out all earlier lines, the hint from the start
        // included, and the block count stays at 1000.
        for (int i = 0; i < 1000; ++i) Window().Rip->click();
        QVERIFY(!Window().MessagesWnd()->toPlainText().contains("Copy a screenshot of the game"));
        QCOMPARE(Window().MessagesWnd()->blockCount(), 1000);
    }

    // A watched picture that meets a tile set another rip holds waits, with
    // the pictures after it, and all are ripped in order once it is free.
    void aWatchedPictureWaitsForAHeldTileSet() {
        Window().WatchClipboard->trigger();
        QGuiApplication::clipboard()->setImage(FramedWindow(LoadScreenImage("acid2")));
        const auto before = fs::file_size("tiles.bin");
        auto holder = std::make_unique<tileset::TileSetFile>();
        // A click on Rip would end with an in-use box here. A watched picture is kept instead, as
        // the user may not be at the window to try again.
        QGuiApplication::clipboard()->setImage(FramedWindow(LoadScreenImage("tearing")));
        QVERIFY(Window().Waiting());
        QVERIFY2(Window().Status().find("this picture is ripped as soon as") != std::string::npos,
                 Window().Status().c_str());
        QGuiApplication::clipboard()->setImage(FramedWindow(LoadScreenImage("trn-stress")));
        QVERIFY(Window().Waiting());
        QCOMPARE(fs::file_size("tiles.bin"), before);
        holder.reset();
        // The macro runs the event loop while it waits, which lets the window try again. The 30
        // seconds are a ceiling, not a delay.
        QTRY_VERIFY_WITH_TIMEOUT(!Window().Waiting(), 30000);
        testing_support::TempDir plain;
        // Read from the inside out: acid2, then tearing, then trn-stress. The bytes are compared,
        // and not the size alone, so that blocks merged in another order would be noticed.
        const std::vector<std::byte> expected = testing_support::MergedTheSlowWay(
            testing_support::MergedTheSlowWay(
                testing_support::MergedTheSlowWay({}, CaptureOf("acid2")), CaptureOf("tearing")),
            CaptureOf("trn-stress"));
        QCOMPARE(testing_support::ReadBytes("tiles.bin"), expected);
    }

    // Watching a folder: each screenshot saved there (written, or renamed
    // in) is ripped once, in order; one there before is left alone; the
    // menu's action turns the watch off.
    void watchingAFolderRipsEachScreenshotSavedThere() {
        testing_support::TempDir shots;
        QVERIFY(FramedWindow(LoadScreenImage("acid2"))
                    .save(QString::fromStdString((shots / "before.png").string())));
        // Begins after before.png was saved. Were that picture ripped too, its blocks would be in
        // tiles.bin and the comparison in the loop would fail.
        Window().WatchFolderAt(shots.Path());
        QVERIFY(Window().WatchFolder->isChecked());
        std::vector<std::byte> expected;
        for (const char* name : {"tearing", "trn-stress", "cpu-instrs"}) {
            const std::string file = (shots / (std::string(name) + ".png")).string();
            const std::string part = (shots / ".part").string();
            // Saved under another name and then renamed, so that the .png appears complete. The
            // format is given by name, because Qt cannot tell it from the ending .part.
            QVERIFY(FramedWindow(LoadScreenImage(name)).save(QString::fromStdString(part), "PNG"));
            std::filesystem::rename(part, file);
            expected = testing_support::MergedTheSlowWay(expected, CaptureOf(name));
            // Waits for one picture to be merged before saving the next, which fixes the order.
            // The size is polled because the rip is started by the folder's change and not by a
            // call from here.
            QTRY_VERIFY_WITH_TIMEOUT(
                fs::exists("tiles.bin") && fs::file_size("tiles.bin") == expected.size(), 30000);
            QCOMPARE(testing_support::ReadBytes("tiles.bin"), expected);
        }
        Window().WatchFolder->trigger();
        QVERIFY(!Window().WatchFolder->isChecked());
        QVERIFY(FramedWindow(LoadScreenImage("halt-bug"))
                    .save(QString::fromStdString((shots / "after.png").string())));
        // Gives events that are already waiting a chance to run before the check that nothing was
        // ripped.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(testing_support::ReadBytes("tiles.bin"), expected);
    }

    // The tile-set window draws tiles.bin as the sheet, outlines the last
    // rip's new blocks, names the block under the pointer and zooms.
    void theTileSetWindowShowsTheSheet() {
        ErrorBoxRecorder box;
        Rip(FramedWindow(LoadScreenImage("acid2")), false);
        const std::size_t first = fs::file_size("tiles.bin") / 64;
        Window().ShowTileSet->trigger();
        TTileSetWnd* tiles = Window().TileSetWnd();
        QVERIFY(tiles && tiles->isVisible());
        QCOMPARE(tiles->Sheet->Blocks(), first);
        QVERIFY(tiles->Info->text().startsWith(QString("%1 blocks").arg(first)));

        // Each block drawn where the sheet puts it, at the zoom.
        const auto blocks = testing_support::ReadBytes("tiles.bin");
        const int zoom = tiles->Sheet->Zoom();
        const QImage shown = tiles->Sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
        capture::Picture block(16, 16);
        // Every seventh block is checked. 7 shares no factor with the 16 blocks of a row, so the
        // 13 or fewer taken from one display's 90 fall in different columns.
        for (std::size_t b = 0; b < first; b += 7) {
            capture::DecodeBlock(std::span<const std::byte, 64>(&blocks[b * 64], 64), block, 0, 0);
            // The sheet has 16 blocks to a row, so block 35 is in column 3 of row 2, with its
            // corner at 48, 32 before the zoom.
            const int left = static_cast<int>(b % 16) * 16, top = static_cast<int>(b / 16) * 16;
            // Reads the top left screen pixel of each enlarged one; the mask drops the alpha,
            // which the decoded picture does not have.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    QCOMPARE(shown.pixel((left + x) * zoom, (top + y) * zoom) & 0xFFFFFF,
                             block.At(x, y));
        }

        // The tile-set window is left open, so its sheet and its text must follow the rip by
        // themselves.
        Rip(FramedWindow(LoadScreenImage("tearing")), false);
        const std::size_t all = fs::file_size("tiles.bin") / 64;
        QCOMPARE(tiles->Sheet->Blocks(), all);
        QVERIFY2(tiles->Info->text().contains(QString("%1 new outlined").arg(all - first)),
                 qPrintable(tiles->Info->text()));

        // Block 2 is the third of the first row and begins at 2 * 16 * zoom. A block is at least
        // 16 pixels a side, so 3 across and 5 down is inside it at any zoom.
        const QPoint third(2 * 16 * zoom + 3, 5);
        QTest::mouseMove(tiles->Sheet, third);
        QCOMPARE(tiles->Sheet->BlockAt(third), std::size_t(2));
        QTRY_COMPARE(tiles->Info->text(), QString("block 2 of %1").arg(all));
        QVERIFY(box.shown.empty());

        tiles->ZoomBy(1);
        QCOMPARE(tiles->Sheet->Zoom(), zoom + 1);
        QCOMPARE(tiles->Sheet->width(), 16 * 16 * (zoom + 1));
        // A step far past the end stops at 1; a zoom of zero or less would leave the sheet without
        // a size.
        tiles->ZoomBy(-100);
        QCOMPARE(tiles->Sheet->Zoom(), 1);
    }
};

// Supplies main() with the QApplication that widgets need. The .moc file included after it holds
// the meta-object code for the class, which must be compiled here because the class is defined in
// this .cpp and not in a header.
QTEST_MAIN(MainWndTest)
#include "main_wnd_test.moc"
