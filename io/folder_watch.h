#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "io/posix_file.h"

namespace io {

// The PNG pictures that arrive in a folder, each once, in the order they
// arrive: written there and closed, copied in, or renamed into it (inotify:
// IN_CLOSE_WRITE, IN_MOVED_TO). Files that were there before are left
// alone, and so are hidden ones (an emulator's temporary file). With
// `endOnSignals`, SIGINT and SIGTERM end the watch while it lives: what is
// under way finishes, and the next wait ends.
class FolderWatch {
public:
    // Throws FileError naming the folder when it cannot be watched.
    FolderWatch(const std::filesystem::path& folder, bool endOnSignals);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The next picture that arrived; with `wait`, once one arrives. None when
    // none has arrived (without `wait`), or the watch was interrupted.
    std::optional<std::filesystem::path> Next(bool wait);
    bool Interrupted() const;
    // The descriptor that becomes readable when a file arrives, for a
    // program's own event loop.
    int Descriptor() const { return notify_.Get(); }

private:
    // Reads the events that wait, keeping the pictures among them.
    void ReadEvents();
    // Whether the file there now is one not given before.
    bool Fresh(const std::filesystem::path& file);

    std::filesystem::path folder_;
    UniqueFd notify_, wakeRead_, wakeWrite_;
    std::shared_ptr<void> signals_;  // SIGINT and SIGTERM wake the watch
    std::vector<std::filesystem::path> arrived_;
    // What was given: the file's inode, size and time of change.
    std::set<std::tuple<std::string, unsigned long, long long, long long>> given_;
    bool interrupted_ = false;
};

}  // namespace io
