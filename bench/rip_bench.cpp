// mosaro-rip over 1,000 screenshot files into one new tile set, against
// reading and decoding the same PNG files alone, timed in the same iterations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include "io/posix_file.h"
#include "reading/palette.h"
#include "rip/command.h"
#include "rip/png.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/tiles.h"
#include "timed_rip.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kFiles = 1000;

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// The files in the exact greys (palette 0) or in the green of palette 6, whose
// palette each rip finds from the colours.
const std::vector<std::string>& Screenshots(std::size_t palette = 0) {
    static testing_support::TempDir dir;
    static std::map<std::size_t, std::vector<std::string>> files;
    if (!files.contains(palette)) {
        const auto subdirectory = dir / std::to_string(palette);
        std::filesystem::create_directory(subdirectory);
        files[palette] = testing_support::WriteEditedScreenshots(subdirectory, kFiles, 1,
                                                                 reading::kKnownPalettes[palette]);
    }
    return files[palette];
}

// Reads and decodes each file as the rip does, and no more.
std::size_t DecodeAll(const std::vector<std::string>& files) {
    std::size_t pixels = 0;
    for (const auto& file : files)
        pixels += static_cast<std::size_t>(rip::ReadPngFile(file).Width());
    return pixels;
}

void RipFiles(benchmark::State& state) {
    const auto& files = Screenshots(static_cast<std::size_t>(state.range(0)));
    double decodeSeconds = 0, ripSeconds = 0;
    std::uintmax_t tileSetBytes = 0;
    for (auto _ : state) {
        testing_support::TempDir out;
        std::vector<const char*> arguments = {"--bare", "-C", out.Path().c_str()};
        for (const auto& file : files) arguments.push_back(file.c_str());
        std::ostringstream lines, problems;
        const auto decodeStart = Clock::now();
        benchmark::DoNotOptimize(DecodeAll(files));
        const auto ripStart = Clock::now();
        const int status = rip::RunCommand(arguments, lines, problems, false);
        const auto ripEnd = Clock::now();
        if (status != 0) state.SkipWithError(problems.str().c_str());
        decodeSeconds += Seconds(ripStart - decodeStart);
        ripSeconds += Seconds(ripEnd - ripStart);
        state.SetIterationTime(Seconds(ripEnd - ripStart));
        tileSetBytes = std::filesystem::file_size(out / "tiles.bin");
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["files_per_s"] = runs * kFiles / ripSeconds;
    state.counters["decode_files_per_s"] = runs * kFiles / decodeSeconds;
    state.counters["rip_per_decode"] = ripSeconds / decodeSeconds;
    state.counters["tile_set_blocks"] = static_cast<double>(tileSetBytes / 64);
}
BENCHMARK(RipFiles)->ArgName("palette")->Arg(0)->Arg(6)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// The same files ripped with --align auto, against the plain rip of them, in
// the same iterations: with every core (the time reported), and on one thread
// (auto_per_plain_one_thread), where the decoding both share does not spread.
void RipFilesAligned(benchmark::State& state) {
    const auto& files = Screenshots();
    double plainSeconds = 0, alignedSeconds = 0, plainOneSeconds = 0, alignedOneSeconds = 0;
    const auto rip = [&](bool aligned, bool oneThread) {
        std::vector<const char*> options;
        if (aligned) options.insert(options.end(), {"--align", "auto"});
        if (oneThread) options.insert(options.end(), {"--jobs", "1"});
        return bench_support::TimedRip(state, files, options);
    };
    for (auto _ : state) {
        plainSeconds += rip(false, false);
        const double seconds = rip(true, false);
        alignedSeconds += seconds;
        state.SetIterationTime(seconds);
        plainOneSeconds += rip(false, true);
        alignedOneSeconds += rip(true, true);
    }
    state.counters["files_per_s"] =
        static_cast<double>(state.iterations()) * kFiles / alignedSeconds;
    state.counters["auto_per_plain"] = alignedSeconds / plainSeconds;
    state.counters["auto_per_plain_one_thread"] = alignedOneSeconds / plainOneSeconds;
}
BENCHMARK(RipFilesAligned)->UseManualTime()->Unit(benchmark::kMillisecond);

// One file into a tile set of state.range(0) blocks: the whole command, most of
// it reading and indexing the tile set once.
void RipOneFileIntoALargeTileSet(benchmark::State& state) {
    const auto blocks = static_cast<std::size_t>(state.range(0));
    testing_support::TempDir dir;
    testing_support::WriteManyBlocks(dir / "tiles.bin", blocks);
    const std::vector<const char*> arguments = {"--bare", "-C", dir.Path().c_str(),
                                                Screenshots().front().c_str()};
    for (auto _ : state) {
        std::ostringstream lines, problems;
        if (rip::RunCommand(arguments, lines, problems, false) != 0)
            state.SkipWithError(problems.str().c_str());
        state.PauseTiming();
        if (::truncate((dir / "tiles.bin").c_str(), static_cast<off_t>(blocks * 64)) != 0)
            state.SkipWithError("cannot restore the tile set");
        state.ResumeTiming();
    }
}
BENCHMARK(RipOneFileIntoALargeTileSet)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
