/*
 * Collects the sprites of a registered session, then lays their cels out for a picture and cuts
 * them into tiles. CollectSprites finds objects in parallel, but feeds them to the CelBook and the
 * Tracker in frame order, since both build on what came before. Pack and TilesOf need nothing but
 * the finished cels.
 */
#include "sprites/sprite_sheet.h"

#include <algorithm>
#include <array>
#include <set>

#include "capture/tile_row.h"
#include "registration/in_parallel.h"

namespace sprites {
namespace {

constexpr int kTile = capture::kTileSide;
constexpr int kGap = 1;  // pixels between cels, and between rows
// Frames whose objects are found at once: a few per core, few enough that
// a run's objects take little memory.
constexpr std::size_t kFoundTogether = 256;

}  // namespace

SpriteSheet CollectSprites(const registration::PlaySession& session,
                           const registration::SessionMaps& maps) {
    CelBook book;
    Tracker tracker;
    const registration::Layer& main = maps.layers[maps.main];
    // Each frame's objects are found on its own, a run of frames at once on
    // every core; the cels and tracks take them in order.
    std::vector<std::vector<Object>> found;
    for (std::size_t t = 0; t < session.Frames(); ++t) {
        if (t % kFoundTogether == 0) {
            // The last batch is cut to the frames left: 600 frames come as 256, 256 and 88.
            found.assign(std::min(kFoundTogether, session.Frames() - t), {});
            // Each call writes its own found[i], so the workers need no lock. The batch must be
            // complete before the code below reads it.
            registration::InParallel(found.size(), [&](std::size_t i) {
                found[i] = ObjectsOf(*session.Frame(t + i), maps, t + i);
            });
        }
        const std::vector<Object>& objects = found[t % kFoundTogether];
        std::vector<std::optional<std::size_t>> cels(objects.size());
        // An object cut off by an edge would start a false cel, so its entry stays empty; the
        // tracker still follows it by position.
        for (std::size_t o = 0; o < objects.size(); ++o)
            if (objects[o].whole) cels[o] = book.Add(objects[o], t);
        // The same condition as in ObjectsOf. A frame that fails it is passed on without a place,
        // which ends the live tracks.
        const bool placed = main.places[t] && maps.leftOut[t] == registration::LeftOut::No;
        tracker.Next(t, placed ? main.places[t] : std::nullopt, objects, cels);
    }
    return {book.Cels(), book.Seen(), tracker.Tracks()};
}

Packed Pack(const std::vector<Cel>& cels) {
    Packed packed;
    int x = 0, y = 0, rowHeight = 0;
    for (const Cel& cel : cels) {
        // At x = 0 a cel goes in whatever its width, so an overwide one leaves no empty row before
        // it. A cel 16 wide fits at x = 240, not at 241.
        if (x > 0 && x + cel.width > kSheetWidth) {
            y += rowHeight + kGap;
            x = 0, rowHeight = 0;
        }
        packed.at.push_back({x, y});
        packed.width = std::max(packed.width, x + cel.width);
        rowHeight = std::max(rowHeight, cel.height);
        x += cel.width + kGap;
    }
    packed.height = cels.empty() ? 0 : y + rowHeight;
    return packed;
}

std::vector<std::byte> TilesOf(const std::vector<Cel>& cels) {
    using Tile = std::array<std::uint8_t, kTile * kTile>;
    std::set<Tile> known;  // each tile's least flip
    std::vector<std::byte> bytes;
    for (const Cel& cel : cels)
        for (int top = 0; top < cel.height; top += kTile)
            for (int left = 0; left < cel.width; left += kTile) {
                Tile tile{};
                for (int y = 0; y < kTile && top + y < cel.height; ++y)
                    for (int x = 0; x < kTile && left + x < cel.width; ++x) {
                        const std::uint8_t pixel =
                            cel.pixels[static_cast<std::size_t>((top + y) * cel.width + left + x)];
                        tile[static_cast<std::size_t>(y * kTile + x)] = pixel == kClear ? 0 : pixel;
                    }
                // The least of the four flips is the same whichever flip is met first, so one
                // lookup finds them all. It serves as the key alone: the tile is written as it was
                // first seen.
                Tile least = tile;
                for (const Flip flip : {Flip::X, Flip::Y, Flip::XY}) {
                    const std::vector<std::uint8_t> flipped =
                        Flipped(kTile, kTile, {tile.begin(), tile.end()}, flip);
                    Tile other{};
                    std::copy(flipped.begin(), flipped.end(), other.begin());
                    least = std::min(least, other);
                }
                if (!known.insert(least).second) continue;
                for (int y = 0; y < kTile; ++y) {
                    capture::PlanarRow row;
                    for (int x = 0; x < kTile; ++x)
                        capture::PutPlanarIndex(row, x,
                                                tile[static_cast<std::size_t>(y * kTile + x)]);
                    bytes.push_back(row.low), bytes.push_back(row.high);
                }
            }
    return bytes;
}

}  // namespace sprites
