#include "tileset/merge_session.h"

#include <vector>

#include "tileset/block_index.h"

namespace tileset {
namespace {

// Syncing after every capture would cost more than ripping it.
constexpr auto kSyncInterval = std::chrono::seconds(1);

}  // namespace

MergeSession::MergeSession(const std::filesystem::path& directory,
                           const std::function<void()>& onBusy)
    : file_(directory, onBusy) {
    stored_.Reserve(file_.BlockCount());
    file_.Scan(0, file_.BlockCount(), [&](std::span<const std::byte> blocks) {
        stored_.Add(blocks);
        return true;
    });
}

MergeSession::~MergeSession() {
    try {
        file_.Sync();
    } catch (const io::FileError&) {
        // Finish() is where a failure is reported; a destructor can only keep quiet.
    }
}

std::size_t MergeSession::Merge(std::span<const std::byte> capture) {
    const CaptureBlocks blocks(capture);
    auto found = blocks.NoneFound();
    for (std::size_t index = 0; index < blocks.DistinctCount(); ++index)
        if (stored_.Contains(blocks.DistinctBlock(index))) found.Add(index);
    const std::vector<std::byte> fresh = blocks.NewBlocks(found);
    file_.AppendUnsynced(fresh);
    stored_.Add(fresh);
    if (Clock::now() - synced_ >= kSyncInterval) Finish();
    return fresh.size() / io::kBlockBytes;
}

void MergeSession::Finish() {
    file_.Sync();
    synced_ = Clock::now();
}

}  // namespace tileset
