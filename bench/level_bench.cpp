// Placing 1,000 views of a large generated level on one map, against ripping
// the same views with --align auto, timed in the same iterations.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>

#include "capture/mode.h"
#include "level/placement.h"
#include "rip/level_file.h"
#include "support/level.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "timed_rip.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAcross = 400, kDown = 20;  // blocks: a long side-scrolling level
constexpr int kViews = 1000;

struct Views {
    testing_support::TempDir dir;
    std::vector<std::string> files;
    std::vector<level::View> views;  // each at its true grid, numbered as a tile set would
};

// Each view's whole blocks at the level's own grid, as --align auto finds it,
// numbered in first-seen order.
void Make(Views& views) {
    const testing_support::Level level = testing_support::MakeLevel(7, kAcross, kDown, kViews);
    std::map<std::array<std::byte, capture::kBlockBytes>, std::uint32_t> numbers;
    for (std::size_t n = 0; n < level.views.size(); ++n) {
        const testing_support::View& view = level.views[n];
        views.files.push_back((views.dir / ("view-" + std::to_string(n) + ".png")).string());
        testing_support::WriteBytes(views.files.back(), testing_support::EncodePng(view.picture));
        const std::vector<std::byte> blocks = testing_support::TrueCapture(view);
        std::vector<std::uint32_t> numbered;
        for (std::size_t at = 0; at < blocks.size(); at += capture::kBlockBytes) {
            std::array<std::byte, capture::kBlockBytes> block;
            std::memcpy(block.data(), blocks.data() + at, block.size());
            numbered.push_back(
                numbers.try_emplace(block, static_cast<std::uint32_t>(numbers.size()))
                    .first->second);
        }
        const auto [x, y] = testing_support::TrueGrid(view);
        views.views.push_back(rip::ViewOf(blocks, capture::AlignedAt(x, y), numbered));
    }
}

const Views& LevelViews() {
    static Views views;
    if (views.views.empty()) Make(views);
    return views;
}

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// The time reported is placing alone; place_per_rip is against the rip with
// every core, place_per_rip_one_thread against the rip with --jobs 1.
void PlaceAThousandViews(benchmark::State& state) {
    const Views& views = LevelViews();
    double placeSeconds = 0, ripSeconds = 0, ripOneSeconds = 0;
    std::size_t placed = 0, regions = 0;
    const auto rip = [&](bool oneThread) {
        if (oneThread)
            return bench_support::TimedRip(state, views.files, {"--align", "auto", "--jobs", "1"});
        return bench_support::TimedRip(state, views.files, {"--align", "auto"});
    };
    for (auto _ : state) {
        const auto start = Clock::now();
        const level::LevelMap map = level::PlaceViews(views.views);
        const double seconds = Seconds(Clock::now() - start);
        placeSeconds += seconds;
        state.SetIterationTime(seconds);
        placed = map.Placed(), regions = map.regions.size();
        ripSeconds += rip(false);
        ripOneSeconds += rip(true);
    }
    state.counters["placed"] = static_cast<double>(placed);
    state.counters["regions"] = static_cast<double>(regions);
    state.counters["rip_ms"] = 1000 * ripSeconds / static_cast<double>(state.iterations());
    state.counters["place_per_rip"] = placeSeconds / ripSeconds;
    state.counters["place_per_rip_one_thread"] = placeSeconds / ripOneSeconds;
}
BENCHMARK(PlaceAThousandViews)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
