/*
 * Forks, redirects the child's standard streams, executes the program and gathers its status,
 * memory peak and output once it has ended.
 */
#include "support/program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace testing_support {
namespace {

std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Finished RunProgram(std::vector<std::string> arguments, const std::filesystem::path& scratch,
                    const std::filesystem::path& input, const std::function<void()>& limits) {
    // Files rather than pipes: the parent reads only after the wait, and a full pipe would block a
    // talkative child for ever.
    const auto out = scratch / "out.txt", err = scratch / "err.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 120 marks failed redirection and 121 a failed exec. _exit keeps the child from
        // running the parent's exit handlers or flushing its copied buffers.
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
            ::_exit(120);
        if (limits) limits();
        std::vector<char*> argv;
        // These pointers refer to the strings in arguments, which must stay unchanged until execv;
        // it needs the closing null pointer.
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(121);
    }
    int status = 0;
    // wait4 reports the usage of this one child along with its status.
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss,
            Slurp(out), Slurp(err)};
}

}  // namespace testing_support
