// The steps of --align auto for one picture, each on its own, over a few
// screenshots: what a picture costs where it is decoded, and on the run's thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "capture/packed_greys.h"
#include "reading/alignment.h"
#include "rip/png.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kPictures = 16;

// Decoded once, on the first call, and then shared by the benchmarks here. The files are needed
// only until they are decoded, so their directory is local to the initialiser.
const std::vector<capture::Picture>& Displays() {
    static const std::vector<capture::Picture> displays = [] {
        testing_support::TempDir dir;
        std::vector<capture::Picture> decoded;
        for (const auto& file : testing_support::WriteEditedScreenshots(dir.Path(), kPictures))
            decoded.push_back(rip::ReadPngFile(file));
        return decoded;
    }();
    return displays;
}

// Runs `step` over each display in turn, a picture an iteration.
template <typename Step>
void OverDisplays(benchmark::State& state, const Step& step) {
    // Fetched before the timed loop, so that writing and decoding the screenshots is not counted
    // in any step.
    const auto& displays = Displays();
    std::size_t next = 0;
    for (auto _ : state) {
        step(displays[next]);
        // Wraps after the last picture: with 16 of them, index 15 is followed by 0.
        next = (next + 1) % displays.size();
    }
}

void TileKeys(benchmark::State& state) {
    OverDisplays(state, [](const capture::Picture& display) {
        reading::PictureTiles tiles(display);
        benchmark::DoNotOptimize(tiles.TileBits(7, 7).size());
    });
}
BENCHMARK(TileKeys)->Unit(benchmark::kMicrosecond);

// Building the tiles is timed here too, so the cost of weighing alone is the difference from
// TileKeys.
void TileKeysAndRepetition(benchmark::State& state) {
    OverDisplays(state, [](const capture::Picture& display) {
        reading::PictureTiles tiles(display);
        tiles.WeighRepetition();
        benchmark::DoNotOptimize(tiles.ByRepetition());
    });
}
BENCHMARK(TileKeysAndRepetition)->Unit(benchmark::kMicrosecond);

void TileKeysAndBlockBits(benchmark::State& state) {
    OverDisplays(state, [](const capture::Picture& display) {
        reading::PictureTiles tiles(display);
        // One iteration works out all 8 x 8 = 64 offsets, so the time reported is for the 64
        // together, on top of building the tiles.
        for (int y8 = 0; y8 < capture::kTileSide; ++y8)
            for (int x8 = 0; x8 < capture::kTileSide; ++x8) tiles.WorkOutBlockBits(x8, y8);
        benchmark::DoNotOptimize(tiles.BlockBits(15, 15).size());
    });
}
BENCHMARK(TileKeysAndBlockBits)->Unit(benchmark::kMicrosecond);

void PackAndUnpack(benchmark::State& state) {
    OverDisplays(state, [](const capture::Picture& display) {
        // Packing happens in the constructor, so both directions fall within the iteration.
        const capture::PackedGreys packed(display);
        benchmark::DoNotOptimize(packed.Unpack());
    });
}
BENCHMARK(PackAndUnpack)->Unit(benchmark::kMicrosecond);

}  // namespace
