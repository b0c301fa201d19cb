#include "rip/level_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "capture/decoder.h"
#include "capture/sheet.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "rip/console.h"
#include "rip/outputs.h"
#include "rip/png.h"
#include "rip/tmx.h"

namespace rip {
namespace {

using capture::kBlockBytes;
using capture::kBlockSide;
using io::Message;

std::span<const std::byte, kBlockBytes> BlockAt(std::span<const std::byte> blocks,
                                                std::size_t number) {
    return std::span<const std::byte, kBlockBytes>(blocks.data() + number * kBlockBytes,
                                                   kBlockBytes);
}

// One row of a region's cells, drawn: each cell's block, clear where no view saw.
capture::Picture DrawRegionRow(const level::Region& region, std::span<const std::byte> tileSet,
                               int row) {
    capture::Picture band(region.across * kBlockSide, kBlockSide, kClear);
    // A cell's number is one above its block's place in the tile set: 3 draws the block at 2 *
    // kBlockBytes, and 0 leaves the cell clear.
    for (int x = 0; x < region.across; ++x)
        if (const std::uint32_t tile = region.At(x, row); tile != 0)
            capture::DecodeBlock(BlockAt(tileSet, tile - 1), band, x * kBlockSide, 0);
    return band;
}

// The folder of the map, locked until the descriptor closes; errors name the map.
io::UniqueFd LockFolder(const std::filesystem::path& map) {
    const std::filesystem::path folder = map.has_parent_path() ? map.parent_path() : ".";
    // The folder is locked rather than the map, which need not exist yet.
    io::UniqueFd fd = io::OpenFile(folder, O_RDONLY | O_DIRECTORY, "write", map.filename());
    int locked;
    // A signal can interrupt the wait for another run's lock; then it is asked for again.
    do locked = ::flock(fd.Get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) throw io::FileError("write", map.filename(), errno);
    return fd;
}

// The region pictures that the map there now names (by their number, for a
// map of an earlier version), as paths beside it.
std::vector<std::filesystem::path> PicturesOfTheEarlierMap(const LevelFiles& files) {
    std::optional<std::vector<std::byte>> text;
    try {
        text = io::ReadWholeFile(files.map);
    } catch (const io::FileError&) {
        return {};  // no map of ours to go by: nothing is removed
    }
    if (!text) return {};
    const MapPictures named = PicturesNamedBy(
        std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    std::vector<std::filesystem::path> pictures;
    for (const std::string& name : named.names) pictures.push_back(files.Beside(name));
    if (named.names.empty())
        for (std::size_t n = 0; n < named.layers; ++n) pictures.push_back(files.Picture(n));
    return pictures;
}

// Of the pictures the earlier map named, those this map no longer has. Only
// a region picture's name, and only a plain file, is removed: what the user
// put there under another name, a folder or a link is theirs. One that
// cannot be removed is left: the map and its pictures are whole.
void RemoveEarlierRegions(const LevelFiles& files,
                          const std::vector<std::filesystem::path>& earlier, std::size_t regions) {
    std::set<std::filesystem::path> written;
    for (std::size_t n = 0; n < regions; ++n) written.insert(files.Picture(n));
    const std::vector<std::filesystem::path> there = RegionPicturesOf(files.Base());
    const std::set<std::filesystem::path> regionNamed(there.begin(), there.end());
    for (const std::filesystem::path& picture : earlier) {
        std::error_code error;
        if (written.contains(picture) || !regionNamed.contains(picture) ||
            !std::filesystem::is_regular_file(std::filesystem::symlink_status(picture, error)))
            continue;
        std::filesystem::remove(picture, error);
    }
}

}  // namespace

level::View ViewOf(std::span<const std::byte> capture, capture::CaptureMode mode,
                   std::span<const std::uint32_t> numbers) {
    level::View view{mode.BlocksAcross(), mode.BlocksDown(), {}};
    // Number n belongs to block n of the capture, so both must be in the same order, and the
    // capture must hold a block for each number.
    for (std::size_t n = 0; n < numbers.size(); ++n)
        view.cells.push_back({numbers[n], capture::OneColourBlock(BlockAt(capture, n))});
    return view;
}

LevelFiles::LevelFiles(const std::filesystem::path& base)
    : map(base.string() + ".tmx"), tiles(base.string() + "-tiles.png"), base_(base) {}

std::filesystem::path LevelFiles::Picture(std::size_t region) const {
    if (region == 0) return base_.string() + ".png";
    return base_.string() + Message("-%zu.png", region + 1);
}

std::filesystem::path LevelFiles::Beside(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    return map.parent_path() / name;
}

void WriteLevel(const LevelFiles& files, const level::LevelMap& map,
                std::span<const std::byte> tileSet, const reading::Palette& palette, int columns) {
    // Runs writing the same OUT take turns, so that the files are one run's.
    const io::UniqueFd folder = LockFolder(files.map);
    const std::vector<std::filesystem::path> earlier = PicturesOfTheEarlierMap(files);
    // Every file is staged before any is put in place, and the map goes
    // last: a map never names a picture that is not there. The sheet's blocks
    // keep their numbers (the tile set only grows), so an earlier map reads
    // right on a newer sheet.
    const std::size_t count = tileSet.size() / kBlockBytes;
    const capture::SheetSize size = capture::SheetSizeOf(count, columns);
    std::vector<io::StagedFile> staged;
    staged.emplace_back(files.tiles, EncodeGreysAs(size.width, size.height, palette, [&](int top) {
                            return capture::DrawSheetRow(
                                tileSet, columns, static_cast<std::size_t>(top / kBlockSide));
                        }));
    std::vector<std::string> pictures;
    for (std::size_t n = 0; n < map.regions.size(); ++n) {
        const level::Region& region = map.regions[n];
        staged.emplace_back(
            files.Picture(n),
            EncodeGreysAs(
                region.across * kBlockSide, region.down * kBlockSide, palette,
                [&](int top) { return DrawRegionRow(region, tileSet, top / kBlockSide); }, true));
        pictures.push_back(files.Picture(n).filename().string());
    }
    const TileSheet sheet{files.tiles.filename().string(), size.width / kBlockSide, count,
                          size.width, size.height};
    const std::string text = TiledMap(map.regions, sheet, pictures);
    io::StagedFile mapFile(files.map, std::as_bytes(std::span(text)));
    io::SyncFileSystemOf(files.map);
    for (io::StagedFile& file : staged) file.Commit();
    io::SyncFolderOf(files.map);
    mapFile.Commit();
    io::SyncFolderOf(files.map);
    RemoveEarlierRegions(files, earlier, map.regions.size());
}

std::string DescribeLevel(const LevelFiles& files, const level::LevelMap& map,
                          std::size_t undecided, std::size_t doubtful) {
    const std::size_t views = map.placements.size() + undecided + doubtful, placed = map.Placed();
    std::string said = Message("%s: %zu of %zu view%s placed, in %zu region%s; %zu left out",
                               Quoted(files.map.string()).c_str(), placed, views, Plural(views),
                               map.regions.size(), Plural(map.regions.size()), views - placed);
    if (undecided != 0 && doubtful != 0)
        said += Message(" (%zu with the grid undecided, %zu with blocks held back)", undecided,
                        doubtful);
    else if (undecided != 0)
        said += Message(" (%zu with the grid undecided)", undecided);
    else if (doubtful != 0)
        said += Message(" (%zu with blocks held back)", doubtful);
    return said;
}

std::string DescribeSessionLevel(const LevelFiles& files, std::size_t frames, std::size_t regions,
                                 std::size_t layers) {
    return Message("%s: %zu frame%s on %zu region%s, in %zu layer%s",
                   Quoted(files.map.string()).c_str(), frames, Plural(frames), regions,
                   Plural(regions), layers, Plural(layers));
}

}  // namespace rip
