/*
 * Runs a test's body in a forked child, so that dropped privileges, a file size limit or a crash
 * stay out of the test process. The body's result comes back as the exit status; 96 to 98 mean the
 * setup failed, 99 that an exception escaped.
 */
#include "support/child.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "io/posix_file.h"

namespace testing_support {

pid_t StartChild(const std::function<int()>& body) {
    // Output still buffered at the fork would be copied into the child and could appear twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 99;
        try {
            status = body();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "child: %s\n", error.what());
        }
        ::_exit(status);
    }
    return child;
}

int WaitChild(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunInChild(const std::function<int()>& body) {
    return WaitChild(StartChild(body));
}

int RunUnprivileged(const std::filesystem::path& directory, const std::function<int()>& body) {
    constexpr uid_t kNobody = 65534;
    return RunInChild([&] {
        if (::geteuid() == 0) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
                if (::chown(entry.path().c_str(), kNobody, kNobody) != 0) return 97;
            // The user id goes last: without root the groups can no longer be changed.
            if (::chown(directory.c_str(), kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
                ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                return 96;
        }
        return body();
    });
}

int FileErrorStatus(const std::function<void()>& body, std::string_view message) {
    try {
        body();
    } catch (const io::FileError& error) {
        // 0 for the expected message, 2 for another, 1 when nothing is thrown.
        return error.what() == message ? 0 : 2;
    }
    return 1;
}

int RunWithFileSizeLimit(std::size_t limit, const std::function<int()>& body) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the child.
    return RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 98;
        return body();
    });
}

}  // namespace testing_support
