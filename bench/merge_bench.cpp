// Merging one capture of new blocks into tile sets of growing size, against
// reading the same file once, timed in the same iterations.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>

#include "io/posix_file.h"
#include "support/temp_dir.h"
#include "support/tiles.h"
#include "tileset/merge.h"

// Heap accounting, to show that the merge's memory does not grow with the tile set.
namespace {
// Bytes asked for through operator new and not yet freed, and the highest that sum has been; the
// header in front of each block is not counted.
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Keeps the size in a header before the block, because the plain operator delete is not told it.
// The header is as long as max_align_t, so the pointer handed out stays as aligned as the one from
// malloc.
void* Allocate(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block) throw std::bad_alloc();
    *block = size;
    const std::size_t live = liveBytes += size;
    // A failed exchange reloads peak, so the loop ends once this thread's total is stored or
    // another thread has stored one at least as high.
    for (std::size_t peak = peakBytes;
         live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
    }
    return reinterpret_cast<std::byte*>(block) + sizeof(std::max_align_t);
}

void Free(void* pointer) noexcept {
    // Deleting null is allowed, and null has no header in front of it to read.
    if (!pointer) return;
    auto* block =
        reinterpret_cast<std::size_t*>(static_cast<std::byte*>(pointer) - sizeof(std::max_align_t));
    liveBytes -= *block;
    std::free(block);
}
}  // namespace

// These replace the global operators for the whole program, so what the merge allocates through
// them is counted as well.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* pointer) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer) noexcept {
    Free(pointer);
}
// The sized forms go by the header too, so that what is subtracted is exactly what was added.
void operator delete(void* pointer, std::size_t) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    Free(pointer);
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kChunk = 256 << 10;  // the fastest plain read here

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// One tile set per size, made once and shared by the benchmarks.
const testing_support::TempDir& TileSetOf(std::size_t blocks) {
    static std::map<std::size_t, std::unique_ptr<testing_support::TempDir>> made;
    // A size not asked for before gets an empty pointer here, which is the sign to write its file.
    auto& dir = made[blocks];
    if (!dir) {
        dir = std::make_unique<testing_support::TempDir>();
        testing_support::WriteManyBlocks(*dir / "tiles.bin", blocks);
    }
    return *dir;
}

std::size_t ReadOnce(const std::filesystem::path& file) {
    const io::UniqueFd fd = io::OpenFile(file, O_RDONLY, "read");
    std::vector<std::byte> chunk(kChunk);
    std::size_t total = 0;
    // A read may return fewer bytes than asked for, so the sum goes on until one returns 0 at the
    // end of the file.
    for (ssize_t got; (got = ::read(fd.Get(), chunk.data(), chunk.size())) > 0;) total += got;
    return total;
}

void Merge(benchmark::State& state) {
    const std::size_t blocks = static_cast<std::size_t>(state.range(0));
    const auto& dir = TileSetOf(blocks);
    const auto capture = testing_support::MakeBlocks(4'000'000'000u, 90);
    double readSeconds = 0, mergeSeconds = 0;
    std::size_t extraHeap = 0;
    for (auto _ : state) {
        const auto readStart = Clock::now();
        benchmark::DoNotOptimize(ReadOnce(dir / "tiles.bin"));
        const auto mergeStart = Clock::now();
        // Taken after ReadOnce has released its chunk, so the plain read adds nothing to the
        // merge's figure.
        const std::size_t before = liveBytes;
        // Lowered to the present total; otherwise a higher peak from earlier work would hide the
        // merge's own.
        peakBytes = before;
        const std::size_t count = tileset::UpdateTileSet(capture, dir.Path());
        const auto mergeEnd = Clock::now();
        extraHeap = std::max(extraHeap, peakBytes - before);
        readSeconds += Seconds(mergeStart - readStart);
        mergeSeconds += Seconds(mergeEnd - mergeStart);
        // Only the merge is reported as the time; the read before it and the truncation after it
        // stay out.
        state.SetIterationTime(Seconds(mergeEnd - mergeStart));
        if (count != blocks + 90) state.SkipWithError("the capture's blocks were not all new");
        // Cuts the file back to its first blocks, 64,000 bytes for 1,000 of them, which counts on
        // the merge adding at the end. Without this the next iteration would find the 90 blocks
        // already there.
        if (::truncate((dir / "tiles.bin").c_str(), static_cast<off_t>(blocks * 64)) != 0)
            state.SkipWithError("cannot restore the tile set");
    }
    state.counters["read_ms"] = 1000 * readSeconds / static_cast<double>(state.iterations());
    state.counters["merge_per_read"] = mergeSeconds / readSeconds;
    state.counters["extra_heap_MB"] = static_cast<double>(extraHeap) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blocks * 64));
}
BENCHMARK(Merge)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
