#include "support/program.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {
namespace {

std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The largest resident set of a process's present program, in kB: VmHWM,
// which starts again at exec. (A forked child's ru_maxrss also counts the
// parent's pages it held before its exec.)
long PeakOfProgram(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Waits for a traced child, reading its peak when it is about to exit; when
// that cannot be read, its ru_maxrss stands in.
int WaitTraced(pid_t child, long& peakKb) {
    int status = 0;
    rusage usage{};
    auto ended = [&] {
        if (peakKb < 0) peakKb = usage.ru_maxrss;
        return status;
    };
    // Stopped at its exec: from now on, stop again as it exits.
    if (::wait4(child, &status, 0, &usage) != child || !WIFSTOPPED(status)) return ended();
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT);
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
    for (;;) {
        if (::wait4(child, &status, 0, &usage) != child || !WIFSTOPPED(status)) return ended();
        int signal = WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peakKb = PeakOfProgram(child);
            signal = 0;
        }
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
}

}  // namespace

Finished RunProgram(std::vector<std::string> arguments, const std::filesystem::path& scratch,
                    const std::filesystem::path& input, const std::function<void()>& limits) {
    const auto out = scratch / "out.txt", err = scratch / "err.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
            ::_exit(120);
        if (limits) limits();
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(121);
    }
    long peakKb = -1;
    const int status = WaitTraced(child, peakKb);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), peakKb, Slurp(out),
            Slurp(err)};
}

}  // namespace testing_support
