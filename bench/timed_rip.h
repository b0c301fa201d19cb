#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "rip/command.h"
#include "support/temp_dir.h"

namespace bench_support {

// Seconds that mosaro-rip takes over the files, with these options before
// them, into a new tile set; a failed rip fails the benchmark.
inline double TimedRip(benchmark::State& state, const std::vector<std::string>& files,
                       std::vector<const char*> options) {
    testing_support::TempDir out;
    std::vector<const char*> arguments = {"--bare", "-C", out.Path().c_str()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const auto& file : files) arguments.push_back(file.c_str());
    std::ostringstream lines, problems;
    const auto start = std::chrono::steady_clock::now();
    if (rip::RunCommand(arguments, lines, problems, false) != 0)
        state.SkipWithError(problems.str().c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench_support
