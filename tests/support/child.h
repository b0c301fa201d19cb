#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace testing_support {

// Runs `body` in a forked child and returns its exit status (or 128 + signal).
int RunInChild(const std::function<int()>& body);

// Starts `body` in a forked child and returns at once with its pid.
pid_t StartChild(const std::function<int()>& body);
int WaitChild(pid_t child);

// Runs `body` in a forked child as an unprivileged user, so that permissions
// hold even when the tests run as root: as root the child gives `directory`
// (and all in it) to user and group nobody and takes their ids.
int RunUnprivileged(const std::filesystem::path& directory, const std::function<int()>& body);

// A child's status for a body that must fail with exactly this FileError
// message: 0 when it does, 2 for another message, 1 when it does not fail.
int FileErrorStatus(const std::function<void()>& body, std::string_view message);

// Runs `body` under a file-size limit with SIGXFSZ ignored, so that a write
// past `limit` bytes fails with EFBIG even for root.
int RunWithFileSizeLimit(std::size_t limit, const std::function<int()>& body);

}  // namespace testing_support
