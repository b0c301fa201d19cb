/*
 * Picks the folder to work in, moves the process there and keeps a chosen folder for later starts.
 * RememberFolder and OwnFolder meet only in the settings, under the same key.
 */
#include "app/work_folder.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <stdexcept>
#include <system_error>

#include "io/message.h"

namespace {

constexpr char kFolderKey[] = "folder";
constexpr char kOwnFolderName[] = "Mosaro";

std::filesystem::path OwnFolder() {
    const QString chosen = QSettings().value(kFolderKey).toString();
    if (!chosen.isEmpty()) return chosen.toStdString();
    QString base = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // writableLocation gives an empty string when it can determine no such folder.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / kOwnFolderName;
}

}  // namespace

std::filesystem::path WorkFolderFor(const StartOptions& options) {
    if (options.folder) return *options.folder;
    if (options.ownFolder) return OwnFolder();
    return std::filesystem::current_path();
}

void EnterFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that already exists is no error here. The one error code holds the reason of
    // whichever step failed.
    if (!error) std::filesystem::current_path(folder, error);
    if (error)
        throw std::runtime_error(
            io::Message("Cannot work in %s: %s", folder.c_str(), error.message().c_str()));
}

void RememberFolder(const std::filesystem::path& folder) {
    // Stored absolute, since a later start may have another working directory.
    QSettings().setValue(kFolderKey, QString::fromStdString(std::filesystem::absolute(folder)));
}
