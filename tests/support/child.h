#pragma once

#include <sys/types.h>

#include <functional>

namespace testing_support {

// Runs `body` in a forked child and returns its exit status (or 128 + signal).
int RunInChild(const std::function<int()>& body);

// Starts `body` in a forked child and returns at once with its pid.
pid_t StartChild(const std::function<int()>& body);
int WaitChild(pid_t child);

// Runs `body` under a file-size limit with SIGXFSZ ignored, so that a write
// past `limit` bytes fails with EFBIG even for root.
int RunWithFileSizeLimit(std::size_t limit, const std::function<int()>& body);

}  // namespace testing_support
