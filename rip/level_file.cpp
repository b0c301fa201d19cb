/*
 * Writes a level as a set of files: a tile sheet, one picture a region and a Tiled map, then
 * clears away region pictures left from before. WriteLevel holds a lock on the folder throughout,
 * and the sheet and pictures are drawn a block row at a time from the tile set. The other
 * functions turn a capture into a view and word the summary lines.
 */
#include "rip/level_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <set>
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

// The region pictures of an earlier run that this map no longer has. One
// that cannot be removed is left: the map and its pictures are whole.
void RemoveOtherRegions(const LevelFiles& files, std::size_t regions) {
    // Paths are compared as spelled, so both sides must be built from the same base. With base
    // "level" and two regions, level.png and level-2.png stay, and whatever else RegionPicturesOf
    // lists goes.
    std::set<std::filesystem::path> written;
    for (std::size_t n = 0; n < regions; ++n) written.insert(files.Picture(n));
    for (const std::filesystem::path& picture : RegionPicturesOf(files.Base()))
        if (!written.contains(picture)) {
            std::error_code error;
            // This overload reports failure in error instead of throwing, so the loop goes on to
            // the next picture.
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

void WriteLevel(const LevelFiles& files, const level::LevelMap& map,
                std::span<const std::byte> tileSet, const reading::Palette& palette, int columns) {
    // Runs writing the same OUT take turns, so that the files are one run's.
    const io::UniqueFd folder = LockFolder(files.map);
    const std::size_t count = tileSet.size() / kBlockBytes;
    const capture::SheetSize size = capture::SheetSizeOf(count, columns);
    // The whole picture is encoded before ReplaceFile is called, so a failure to encode leaves the
    // file as it was. top is a pixel row: with blocks of 16, 32 asks for block row 2.
    io::ReplaceFile(files.tiles, EncodeGreysAs(size.width, size.height, palette, [&](int top) {
                        return capture::DrawSheetRow(tileSet, columns,
                                                     static_cast<std::size_t>(top / kBlockSide));
                    }));
    for (std::size_t n = 0; n < map.regions.size(); ++n) {
        const level::Region& region = map.regions[n];
        io::ReplaceFile(
            files.Picture(n),
            EncodeGreysAs(
                region.across * kBlockSide, region.down * kBlockSide, palette,
                [&](int top) { return DrawRegionRow(region, tileSet, top / kBlockSide); }, true));
    }
    // Only the file name, as the sheet lies in the map's own folder.
    const TileSheet sheet{files.tiles.filename().string(), size.width / kBlockSide, count,
                          size.width, size.height};
    const std::string text = TiledMap(map.regions, sheet);
    io::ReplaceFile(files.map, std::as_bytes(std::span(text)));
    // Last, so that an exception on the way here removes nothing of the earlier run.
    RemoveOtherRegions(files, map.regions.size());
}

std::string DescribeLevel(const LevelFiles& files, const level::LevelMap& map,
                          std::size_t undecided) {
    // Undecided views are not among the map's placements, so they are added: 10 placements with 8
    // placed, and 2 undecided, give 8 of 12 placed and 4 left out.
    const std::size_t views = map.placements.size() + undecided, placed = map.Placed();
    std::string said = Message("%s: %zu of %zu view%s placed, in %zu region%s; %zu left out",
                               Quoted(files.map.string()).c_str(), placed, views, Plural(views),
                               map.regions.size(), Plural(map.regions.size()), views - placed);
    if (undecided != 0) said += Message(" (%zu with the grid undecided)", undecided);
    return said;
}

std::string DescribeSessionLevel(const LevelFiles& files, std::size_t frames, std::size_t regions,
                                 std::size_t layers) {
    return Message("%s: %zu frame%s on %zu region%s, in %zu layer%s",
                   Quoted(files.map.string()).c_str(), frames, Plural(frames), regions,
                   Plural(regions), layers, Plural(layers));
}

}  // namespace rip
