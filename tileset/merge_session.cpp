/*
 * Merges a run of captures into one tile set, keeping an index of the stored blocks in memory. The
 * constructor indexes the whole file; after that, Lock adds only what the file gained since,
 * unless it has to start over. Merge and Finish each take the lock anew and release it on leaving.
 * Positions in stored_ serve as block numbers, so blocks must be indexed in file order.
 */
#include "tileset/merge_session.h"

#include <stdexcept>
#include <vector>

#include "tileset/block_index.h"

namespace tileset {
namespace {

// Syncing after every capture would cost more than ripping it.
constexpr auto kSyncInterval = std::chrono::seconds(1);

// Lets the lock go however the merge ends.
class Unlocker {
public:
    explicit Unlocker(TileSetFile& file) : file_(file) {}
    ~Unlocker() { file_.Unlock(); }
    Unlocker(const Unlocker&) = delete;
    Unlocker& operator=(const Unlocker&) = delete;

private:
    TileSetFile& file_;
};

}  // namespace

MergeSession::MergeSession(const std::filesystem::path& directory,
                           const std::function<void()>& onBusy)
    : wait_{onBusy}, file_(directory, wait_) {
    const Unlocker unlocker(file_);
    stored_.Reserve(file_.BlockCount());
    Index(0, file_.BlockCount());
}

MergeSession::~MergeSession() {
    try {
        Finish();
    } catch (const std::exception&) {
        // Finish() is where a failure is reported; a destructor can only keep quiet.
    }
}

void MergeSession::Lock() {
    const TileSetFile::Grown grown = file_.Relock(wait_);
    // If 10 known blocks were cut to 4, the old entries would pass lost blocks off as stored.
    if (grown.restarted) stored_ = StoredBlocks();
    Index(grown.first, grown.end);
}

void MergeSession::Index(std::size_t first, std::size_t end) {
    file_.Scan(first, end, [&](std::span<const std::byte> blocks) {
        stored_.Add(blocks);
        return true;
    });
}

std::size_t MergeSession::Merge(std::span<const std::byte> capture) {
    // Hashing the capture before locking shortens the time others wait.
    const CaptureBlocks blocks(capture);
    Lock();
    const Unlocker unlocker(file_);
    auto found = blocks.NoneFound();
    for (std::size_t index = 0; index < blocks.DistinctCount(); ++index)
        if (stored_.Contains(blocks.DistinctBlock(index))) found.Add(index);
    const std::vector<std::byte> fresh = blocks.NewBlocks(found);
    file_.AppendUnsynced(fresh);
    // Indexed only after the write, so a failed append leaves no unwritten block marked as stored.
    stored_.Add(fresh);
    if (Clock::now() - synced_ >= kSyncInterval) Sync();
    return fresh.size() / io::kBlockBytes;
}

std::vector<std::uint32_t> MergeSession::Numbers(std::span<const std::byte> capture) const {
    std::vector<std::uint32_t> numbers;
    numbers.reserve(capture.size() / io::kBlockBytes);
    for (std::size_t at = 0; at + io::kBlockBytes <= capture.size(); at += io::kBlockBytes) {
        const std::size_t number =
            stored_.Find(std::span<const std::byte, io::kBlockBytes>(capture.data() + at,
                                                                    io::kBlockBytes));
        // The capture must have gone through Merge first.
        if (number == BlockTable::kNone)
            throw std::logic_error("a block of the capture was never merged");
        numbers.push_back(static_cast<std::uint32_t>(number));
    }
    return numbers;
}

void MergeSession::Finish() {
    Lock();
    const Unlocker unlocker(file_);
    Sync();
}

void MergeSession::Sync() {
    file_.Sync();
    // Set only once the sync succeeds, so a failed one does not delay the next attempt.
    synced_ = Clock::now();
}

}  // namespace tileset
