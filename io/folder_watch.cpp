/*
 * Turns inotify events on one folder into a queue of PNG paths, handed out one by one. Next()
 * drains the wake-up pipe, has ReadEvents() queue new pictures, then returns the first or sleeps
 * in poll() on both descriptors. The signal handler reaches the watch through a global descriptor:
 * its byte in the pipe ends the sleep and sets interrupted_.
 */
#include "io/folder_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace io {
namespace {

// The write end of the wake-up pipe of the watch that ends on signals, for
// the signal handler: a run watches one folder at a time.
std::atomic<int> wakeOnSignal{-1};

// Only an atomic load and write(), which a signal handler may call. A byte that a full pipe
// refuses is not missed: those in it already wake the poll.
void WakeOnSignal(int) {
    const int fd = wakeOnSignal.load();
    if (fd >= 0) {
        const char byte = 's';
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

bool IsPicture(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return end == ".png";
}

// Restores what SIGINT and SIGTERM did before, once the watch is gone.
class SignalsWake {
public:
    explicit SignalsWake(int fd) {
        // Stored before the handlers are installed and cleared after they are gone, so that the
        // handler finds the pipe.
        wakeOnSignal.store(fd);
        struct sigaction action {};
        action.sa_handler = WakeOnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &interrupt_);
        ::sigaction(SIGTERM, &action, &terminate_);
    }
    ~SignalsWake() {
        ::sigaction(SIGINT, &interrupt_, nullptr);
        ::sigaction(SIGTERM, &terminate_, nullptr);
        wakeOnSignal.store(-1);
    }
    SignalsWake(const SignalsWake&) = delete;
    SignalsWake& operator=(const SignalsWake&) = delete;

private:
    struct sigaction interrupt_ {
    }, terminate_{};
};

}  // namespace

FolderWatch::FolderWatch(const std::filesystem::path& folder, bool endOnSignals) : folder_(folder) {
    notify_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!notify_) throw FileError("watch", folder, errno);
    if (::inotify_add_watch(notify_.Get(), folder.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0)
        throw FileError("watch", folder, errno);
    int ends[2];
    // Non-blocking, as Next() reads until the pipe is empty and the handler must not hang on a
    // full one.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) throw FileError("watch", folder, errno);
    wakeRead_ = UniqueFd(ends[0]), wakeWrite_ = UniqueFd(ends[1]);
    if (endOnSignals) signals_ = std::make_shared<SignalsWake>(wakeWrite_.Get());
}

// Members go in reverse order of declaration: signals_ puts the old handlers back before
// wakeWrite_ closes the descriptor WakeOnSignal uses.
FolderWatch::~FolderWatch() = default;

bool FolderWatch::Interrupted() const {
    return interrupted_;
}

bool FolderWatch::Fresh(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // Two events for an unchanged file give the same key, so the second insert fails; a changed
    // size or time makes the file fresh again.
    return given_
        .insert({file.string(), static_cast<unsigned long>(status.st_ino),
                 static_cast<long long>(status.st_size),
                 static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000 +
                     status.st_mtim.tv_nsec})
        .second;
}

void FolderWatch::ReadEvents() {
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;
    for (;;) {
        const ssize_t read = ::read(notify_.Get(), buffer.data(), buffer.size());
        if (read <= 0) return;  // EAGAIN: all read
        for (ssize_t at = 0; at < read;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // The name is padded with zeros to len bytes: the step takes len, the string stops at
            // the first zero.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0) continue;
            const std::string name(event->name);
            if (IsPicture(name) && Fresh(folder_ / name)) arrived_.push_back(folder_ / name);
        }
    }
}

std::optional<std::filesystem::path> FolderWatch::Next(bool wait) {
    for (;;) {
        char drained[64];
        while (::read(wakeRead_.Get(), drained, sizeof drained) > 0) interrupted_ = true;
        ReadEvents();
        if (!arrived_.empty()) {
            std::filesystem::path next = arrived_.front();
            arrived_.erase(arrived_.begin());
            return next;
        }
        // Queued pictures go out before this, even after a signal. interrupted_ stays set, so
        // later calls do not sleep.
        if (interrupted_ || !wait) return std::nullopt;
        std::array<pollfd, 2> watched{{{notify_.Get(), POLLIN, 0}, {wakeRead_.Get(), POLLIN, 0}}};
        // A signal ends poll() with EINTR even under SA_RESTART; the next round then reads the
        // pipe.
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            throw FileError("watch", folder_, errno);
    }
}

}  // namespace io
