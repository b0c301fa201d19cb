/*
 * Times the encoding of one loaded screen in each of the two modes that ModeFor gives.
 */
#include <benchmark/benchmark.h>

#include "capture/encoder.h"
#include "support/pgm.h"

namespace {

void EncodeCapture(benchmark::State& state) {
    const capture::Picture display = testing_support::LoadScreen("trn-stress");
    const capture::CaptureMode mode = capture::ModeFor(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(capture::EncodeCapture(display, mode));
    state.SetLabel(state.range(0) ? "half aligned" : "full");
    // An item is a block, so the rate reported is blocks per second.
    state.SetItemsProcessed(state.iterations() * mode.BlockCount());
}
BENCHMARK(EncodeCapture)->Arg(0)->Arg(1);

}  // namespace
