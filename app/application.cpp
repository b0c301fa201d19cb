#include "app/application.h"

#include <QApplication>
#include <QWidget>
#include <exception>
#include <filesystem>
#include <new>

#include "app/error_box.h"
#include "app/icon.h"
#include "app/main_wnd.h"
#include "app/work_folder.h"

namespace {

QString& Title() {
    static QString title;
    return title;
}

void ShowError(const std::string& message) noexcept {
    try {
        // A grab in progress would keep the box from getting the mouse.
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        ShowErrorBox(ApplicationTitle(), QString::fromStdString(WithPeriod(message)));
    } catch (...) {
        // Nothing is left to report with.
    }
}

}  // namespace

QString ApplicationTitle() {
    return Title();
}
void SetApplicationTitle(const QString& title) {
    Title() = title;
}

void Guard(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::bad_alloc&) {
        ShowError("Out of memory");
    } catch (const std::exception& error) {
        ShowError(error.what());
    } catch (...) {
        ShowError("An unexpected error occurred");
    }
}

int RunMosaro(const char* program, const StartOptions& options) {
    // Qt would act on options such as -platform; they are Mosaro's own.
    int argc = 1;
    char* argv[] = {const_cast<char*>(program), nullptr};
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Mosaro");
    QCoreApplication::setApplicationName("mosaro");
    application.setWindowIcon(MainIcon());
    SetApplicationTitle("Mosaro");
    // A folder that cannot be worked in is said; the window still opens,
    // in the working directory.
    // The watched folder as the shell named it, before the work folder is entered.
    std::optional<std::filesystem::path> watched;
    if (options.watchFolder) watched = std::filesystem::absolute(*options.watchFolder);
    Guard([&] { EnterFolder(WorkFolderFor(options)); });
    Guard([&] {
        TMainWnd window;
        window.show();
        if (options.folder || options.ownFolder)
            window.SetStatus("Working in " + std::filesystem::current_path().string());
        if (options.watch) window.WatchClipboard->trigger();
        if (watched) Guard([&] { window.WatchFolderAt(*watched); });
        if (options.tiles) window.ShowTileSet->trigger();
        QApplication::exec();
    });
    return 0;
}
