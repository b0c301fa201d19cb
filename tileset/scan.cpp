/*
 * Splits the stored blocks into adjoining ranges, scans each against the capture on its own thread
 * with its own tally, then joins the threads and merges the tallies into one.
 */
#include "tileset/scan.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "io/cores.h"

namespace tileset {
namespace {

// Below this a second thread costs more than it saves.
constexpr std::size_t kBlocksPerPart = 64 * 1024;
constexpr std::size_t kMostParts = 4;

std::size_t PartsFor(std::size_t blocks) {
    const std::size_t cores = io::UsableCores();
    // 200,000 blocks give 3 parts, or 2 on two cores; fewer than 131,072 stay on the calling
    // thread.
    return std::clamp(blocks / kBlocksPerPart, std::size_t{1}, std::min(cores, kMostParts));
}

void ScanPart(const CaptureBlocks& capture, const TileSetFile& tileSet, std::size_t first,
              std::size_t end, CaptureBlocks::Found& found) {
    tileSet.Scan(first, end, [&](std::span<const std::byte> stored) {
        capture.MarkStored(stored, found);
        // Ends this part's scan once it alone has met every capture block; other parts' finds
        // don't count here.
        return !found.All();
    });
}

}  // namespace

CaptureBlocks::Found FindStored(const CaptureBlocks& capture, const TileSetFile& tileSet) {
    const std::size_t blocks = tileSet.BlockCount();
    const std::size_t parts = PartsFor(blocks);
    std::vector<CaptureBlocks::Found> found(parts, capture.NoneFound());
    std::vector<std::exception_ptr> failures(parts);
    // Multiplying before dividing leaves no gap or overlap: 10 blocks in 3 parts split at 0, 3, 6
    // and 10.
    const auto bound = [&](std::size_t part) { return blocks * part / parts; };
    {
        // Leaving this scope joins the helpers, even when the caller's own scan throws, so the
        // results are complete before they are read.
        std::vector<std::jthread> helpers;
        for (std::size_t part = 1; part < parts; ++part)
            helpers.emplace_back([&, part] {
                // An exception leaving a thread's function would end the process, so it is kept
                // for the caller to rethrow.
                try {
                    ScanPart(capture, tileSet, bound(part), bound(part + 1), found[part]);
                } catch (...) {
                    failures[part] = std::current_exception();
                }
            });
        ScanPart(capture, tileSet, bound(0), bound(1), found[0]);
    }
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    for (std::size_t part = 1; part < parts; ++part) found[0].Add(found[part]);
    return std::move(found[0]);
}

}  // namespace tileset
