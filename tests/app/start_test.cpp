// The command line of mosaro, and the folder it works in.
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/start_options.h"
#include "app/work_folder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

// Exercises the command-line parser and the choice of working folder under Qt Test. Each test
// starts in a fresh temporary folder that is both its current directory and its HOME, with the
// settings emptied, so a folder remembered by one test does not steer the next. The parser tests
// are table-driven: a slot ending in _data fills the rows, and the slot it is named after runs
// once per row.
class StartTest : public QObject {
    Q_OBJECT
private:
    // Declared before inside_, so even without cleanup() the members are destroyed in the order it
    // uses: inside_ first, then home_.
    std::unique_ptr<testing_support::TempDir> home_;
    std::unique_ptr<testing_support::WorkingDirectory> inside_;

    // The list holds arguments only, with no program name in front. The pointers refer into bytes,
    // which therefore has to outlive the call to ParseStartOptions.
    static StartOptions Parse(const QStringList& arguments) {
        std::vector<QByteArray> bytes;
        for (const QString& argument : arguments) bytes.push_back(argument.toUtf8());
        std::vector<const char*> pointers;
        for (const QByteArray& b : bytes) pointers.push_back(b.constData());
        return ParseStartOptions(pointers);
    }

private slots:
    void init() {
        home_ = std::make_unique<testing_support::TempDir>();
        inside_ = std::make_unique<testing_support::WorkingDirectory>(home_->Path());
        // Settings and the pictures folder inside the test's own home.
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", QByteArray::fromStdString(home_->Path().string()));
        // A QSettings built without arguments finds its store by the organization and application
        // names, so main() must set both before any test runs.
        QSettings().clear();
    }
    void cleanup() {
        QSettings().clear();
        // Reverse order of init(): inside_ was built on the folder home_ owns, so it goes first.
        inside_.reset();
        home_.reset();
    }

    void parses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("watch");
        QTest::addColumn<bool>("tiles");
        QTest::addColumn<bool>("ownFolder");
        QTest::addColumn<QString>("folder");
        QTest::newRow("nothing") << QStringList{} << false << false << false << "";
        QTest::newRow("watch") << QStringList{"--watch"} << true << false << false << "";
        QTest::newRow("all") << QStringList{"--tiles", "--own-folder", "--watch", "maps"} << true
                             << true << true << "maps";
        // After "--" an argument is no longer read as an option, so "--watch" becomes the folder
        // and the watch flag stays false.
        QTest::newRow("a folder like an option")
            << QStringList{"--", "--watch"} << false << false << false << "--watch";
    }
    void parses() {
        QFETCH(QStringList, arguments);
        const StartOptions options = Parse(arguments);
        QFETCH(bool, watch);
        QFETCH(bool, tiles);
        QFETCH(bool, ownFolder);
        QFETCH(QString, folder);
        QCOMPARE(options.watch, watch);
        QCOMPARE(options.tiles, tiles);
        QCOMPARE(options.ownFolder, ownFolder);
        // A missing folder is compared as "", which is how the rows write "no folder".
        QCOMPARE(QString::fromStdString(options.folder ? options.folder->string() : ""), folder);
    }

    // --watch-folder takes the next argument, or its own after "=".
    void parsesAWatchedFolder() {
        QCOMPARE(Parse({"--watch-folder", "shots", "maps"}).watchFolder,
                 std::optional<std::filesystem::path>("shots"));
        QCOMPARE(Parse({"--watch-folder=shots"}).watchFolder,
                 std::optional<std::filesystem::path>("shots"));
        // "shots" must be used up as the option's value. If it also counted as a folder, "maps"
        // would be a second one and be refused.
        QCOMPARE(Parse({"--watch-folder", "shots", "maps"}).folder,
                 std::optional<std::filesystem::path>("maps"));
        QVERIFY(!Parse({"maps"}).watchFolder);
    }

    void refuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << QStringList{"--wacth"} << "unknown option '--wacth'";
        QTest::newRow("two folders") << QStringList{"a", "b"} << "one folder only: 'b' follows 'a'";
        QTest::newRow("a watch of no folder")
            << QStringList{"--watch-folder"} << "--watch-folder needs a folder";
    }
    void refuses() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        try {
            Parse(arguments);
            // QFAIL records the failure and returns from the slot; it does not throw, so the catch
            // below sees only what Parse throws.
            QFAIL("accepted");
        } catch (const StartError& error) {
            QCOMPARE(QString(error.what()), message);
        }
    }

    // A shell's start works where it is; the menu's in a folder of Mosaro's
    // own, made on first use, or the one chosen last; a folder given first.
    void choosesTheFolder() {
        // Taken before EnterFolder changes the current directory, because the later expectations
        // are built on the starting one.
        const fs::path here = fs::current_path();
        QCOMPARE(WorkFolderFor({}), here);
        StartOptions menu;
        menu.ownFolder = true;
        const fs::path own = WorkFolderFor(menu);
        QVERIFY2(own.filename() == "Mosaro" && own.string().starts_with(home_->Path().string()),
                 own.c_str());
        // WorkFolderFor only names the folder; EnterFolder creates it and moves into it.
        QVERIFY(!fs::exists(own));
        EnterFolder(own);
        QCOMPARE(fs::current_path(), own);

        // "maps" is never created here, so a remembered folder is returned without having to
        // exist.
        RememberFolder(here / "maps");
        QCOMPARE(WorkFolderFor(menu), here / "maps");
        menu.folder = here / "given";
        QCOMPARE(WorkFolderFor(menu), here / "given");
    }

    void aFolderThatCannotBeMadeIsNamed() {
        // A regular file stands where a parent directory is needed, so "file/inside" cannot be
        // created.
        testing_support::WriteBytes("file", {});
        try {
            EnterFolder("file/inside");
            QFAIL("entered");
        } catch (const std::runtime_error& error) {
            // Only the start is compared, leaving the reason after the colon free to vary.
            QVERIFY2(QString(error.what()).startsWith("Cannot work in file/inside: "),
                     error.what());
        }
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Mosaro");
    QCoreApplication::setApplicationName("mosaro-test");
    StartTest test;
    // qExec returns the number of failed tests, so the exit code is zero only when all pass.
    return QTest::qExec(&test, argc, argv);
}
#include "start_test.moc"
