#include "rip/session_rip.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "capture/encoder.h"
#include "capture/grey.h"
#include "io/message.h"
#include "registration/layer_votes.h"
#include "rip/console.h"
#include "sprites/sprite_sheet.h"

namespace rip {
namespace {

using io::Message;
constexpr int kSide = io::kBlockSide;
// Pictures are a recording of play when at least 1 / kRecording of those
// that changed follow the picture before.
constexpr std::size_t kRecording = 2;

// Each pixel's colour index into `shades`, read once as a grey's and again
// as any colour's where some pixel is none of the greys; whether all were.
// Neither loop has a branch, so that the compiler does many pixels at once.
bool ReadShades(const capture::Picture& picture, std::vector<std::uint8_t>& shades) {
    shades.resize(static_cast<std::size_t>(picture.Width() * picture.Height()));
    capture::PixelWord others = 0;
    std::uint8_t* out = shades.data();
    for (int y = 0; y < picture.Height(); ++y) {
        const auto line = picture.ScanLine(y);
        for (std::size_t x = 0; x < line.size(); ++x) {
            others |= capture::NotGreyBits(line[x]);
            out[x] = static_cast<std::uint8_t>(capture::IndexOfGrey(line[x]));
        }
        out += line.size();
    }
    if (others == 0) return true;
    out = shades.data();
    for (int y = 0; y < picture.Height(); ++y) {
        const auto line = picture.ScanLine(y);
        for (std::size_t x = 0; x < line.size(); ++x)
            out[x] = static_cast<std::uint8_t>(capture::ColourIndex(line[x]));
        out += line.size();
    }
    return false;
}

using EncodedBlock = std::array<std::byte, io::kBlockBytes>;

EncodedBlock Encode(std::span<const std::uint8_t> shades) {
    EncodedBlock block{};
    capture::EncodeShades(shades.first<kSide * kSide>(), block);
    return block;
}

// One block of a layer's region, for the merge and the level's cells.
struct LayerBlock {
    std::size_t layer = 0, region = 0;
    int column = 0, row = 0;  // on the region's grid
    std::uint32_t shownBy = 0;
    EncodedBlock bytes{};
    bool phase = false;  // an animated tile's phase: in tiles.bin, no cell of the level
};

std::vector<LayerBlock> BlocksOf(const registration::SessionMaps& maps) {
    std::vector<LayerBlock> blocks;
    for (std::size_t l = 0; l < maps.layers.size(); ++l)
        for (std::size_t r = 0; r < maps.layers[l].regions.size(); ++r) {
            const registration::LayerRegion& region = maps.layers[l].regions[r];
            for (const registration::MapBlock& block : registration::BlocksOf(region))
                blocks.push_back({l, r, (block.x - region.phaseX) / kSide,
                                  (block.y - region.phaseY) / kSide, block.shownBy,
                                  Encode(block.shades)});
            for (const registration::MapBlock& block : region.phases)
                blocks.push_back({l, r, 0, 0, block.shownBy, Encode(block.shades), true});
        }
    // In the order the map first showed them whole; within a frame, layer by
    // layer, row by row.
    std::stable_sort(blocks.begin(), blocks.end(), [](const LayerBlock& a, const LayerBlock& b) {
        return a.shownBy < b.shownBy;
    });
    return blocks;
}

// "status bar: lines 0-31; bands: lines 32-54, 55-92, 93-143"
std::string DescribeBands(const std::vector<registration::Layer>& layers) {
    std::string still, moving;
    std::size_t movingCount = 0;
    for (const registration::Layer& layer : layers) {
        const std::string lines = Message("%d-%d", layer.band.top, layer.band.bottom - 1);
        if (layer.band.still) {
            still += (still.empty() ? "status bar: lines " : ", ") + lines;
        } else {
            moving += (moving.empty() ? "" : ", ") + lines;
            ++movingCount;
        }
    }
    std::string said = still;
    if (movingCount > 1) said += (said.empty() ? "" : "; ") + ("bands: lines " + moving);
    for (const registration::Layer& layer : layers)
        if (!layer.band.still && layer.band.right < capture::kDisplayWidth) {
            said +=
                (said.empty() ? "" : "; ") + Message("HUD down the side: columns %d-%d",
                                                     layer.band.right, capture::kDisplayWidth - 1);
            break;
        }
    return said;
}

// The bands, then what the session read in another palette (`remapped`
// frames), left out as drawn in a fade, and where it could not tell a
// standing sprite.
std::string DescribeSession(const registration::SessionMaps& maps, std::size_t remapped) {
    std::string found = DescribeBands(maps.layers);
    const auto also = [&found](const std::string& more) {
        found += (found.empty() ? "" : "; ") + more;
    };
    if (remapped != 0)
        also(
            Message("%zu frame%s in another palette, read through it", remapped, Plural(remapped)));
    const auto faded = static_cast<std::size_t>(
        std::count(maps.leftOut.begin(), maps.leftOut.end(), registration::LeftOut::Faded));
    if (faded != 0)
        also(Message("%zu frame%s of a fade or a flash, left out", faded, Plural(faded)));
    std::size_t untold = 0, phases = 0;
    for (const registration::Layer& layer : maps.layers)
        if (!layer.band.still)
            for (const registration::LayerRegion& region : layer.regions) {
                untold += registration::UntoldBlocks(region);
                phases += region.phases.size();
            }
    if (phases != 0)
        also(Message("%zu block%s of animated tiles, every phase shown", phases, Plural(phases)));
    if (untold != 0)
        also(Message("%zu block%s where a standing sprite cannot be told from the background",
                     untold, Plural(untold)));
    return found;
}

// The level's map: a region of cells for each layer's region.
level::LevelMap LevelOf(const registration::SessionMaps& maps,
                        const std::vector<LayerBlock>& blocks,
                        const std::vector<std::uint32_t>& numbers) {
    std::map<std::pair<std::size_t, std::size_t>, level::Region> regions;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].phase) continue;
        level::Region& region = regions[{blocks[i].layer, blocks[i].region}];
        region.across = std::max(region.across, blocks[i].column + 1);
        region.down = std::max(region.down, blocks[i].row + 1);
    }
    for (auto& [key, region] : regions)
        region.cells.assign(static_cast<std::size_t>(region.across * region.down), 0);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].phase) continue;
        level::Region& region = regions[{blocks[i].layer, blocks[i].region}];
        region.cells[static_cast<std::size_t>(blocks[i].row * region.across + blocks[i].column)] =
            numbers[i] + 1;
    }
    level::LevelMap map;
    for (auto& [key, region] : regions) {
        const registration::Band& band = maps.layers[key.first].band;
        region.name = Message("%s lines %d-%d, region %zu", band.still ? "status bar," : "band,",
                              band.top, band.bottom - 1, key.second + 1);
        map.regions.push_back(std::move(region));
    }
    return map;
}

}  // namespace

Decoded SessionRip::Back(std::size_t t) {
    Decoded decoded = pictures_.Take(t);
    if (pictures_.InGreys(t)) {
        const std::vector<std::uint8_t> shades = session_.GivenShades(t);
        capture::Picture picture(capture::kDisplayWidth, capture::kDisplayHeight);
        std::size_t i = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (capture::PixelWord& pixel : picture.ScanLine(y))
                pixel = capture::kGreyOfIndex[shades[i++]];
        decoded.display->picture = std::move(picture);
    }
    return decoded;
}

std::vector<Decoded> SessionRip::Take() {
    std::vector<Decoded> pictures;
    for (std::size_t t = 0; t < pictures_.size(); ++t) pictures.push_back(Back(t));
    pictures_ = {};
    return pictures;
}

SessionRip::SessionRip(const RipOptions& options, RunMerge& merge)
    : options_(options), merge_(merge), session_(capture::kDisplayWidth, capture::kDisplayHeight) {}

void SessionRip::Add(Decoded decoded) {
    const capture::Picture& picture = decoded.display->picture;
    const bool grey = ReadShades(picture, shades_);
    if (!pictures_.empty() && shades_ == before_) ++repeats_;
    session_.Add(shades_);
    std::swap(shades_, before_);
    pictures_.Add(std::move(decoded), grey);
}

bool SessionRip::Finish() {
    // The decoding is done: what its threads freed goes back to the system
    // before the session's registration takes its own.
    ::malloc_trim(0);
    const tileset::MergeSession& tiles = merge_.Session();
    const registration::SessionMaps maps = session_.Finish(
        [&tiles](std::span<const std::uint8_t> shades) { return tiles.Holds(Encode(shades)); });
    // Of the pictures that changed, at least 1 / kRecording follow the
    // picture before: a slideshow (a video of screenshots each shown for a
    // while) is no recording, however many of its frames repeat.
    const std::size_t changed = pictures_.size() - 1 - repeats_;
    if ((maps.followed - std::min(maps.followed, repeats_)) * kRecording < changed) return false;
    const std::vector<LayerBlock> blocks = BlocksOf(maps);
    const registration::Layer& main = maps.layers[maps.main];
    auto placed = [&](std::size_t t) {
        return maps.leftOut[t] == registration::LeftOut::No && main.places[t].has_value();
    };
    // Only the last picture placed gives its capture, to mosaro.bin.
    std::size_t last = pictures_.size() - 1;
    while (last > 0 && !placed(last)) --last;
    std::size_t next = 0;
    for (std::size_t t = 0; t < pictures_.size(); ++t) {
        // The blocks this frame showed whole first, merged before its line.
        std::vector<std::byte> fresh;
        for (; next < blocks.size() && blocks[next].shownBy == t; ++next)
            fresh.insert(fresh.end(), blocks[next].bytes.begin(), blocks[next].bytes.end());
        const std::size_t added = merge_.MergeBlocks(fresh);
        const Input input = pictures_.InputOf(t);
        if (!placed(t)) {
            merge_.LeftOut(input, maps.leftOut[t] == registration::LeftOut::Faded
                                      ? "faded: drawn in a fade or a flash; left out of the map"
                                      : "torn: its lines were drawn with two scrolls; left out "
                                        "of the map");
            continue;
        }
        const registration::Place& place = *main.places[t];
        const registration::LayerRegion& region = main.regions[place.region];
        const auto [column, line] = region.FirstBlockIn(place, 0);
        const reading::Alignment grid{column, line, reading::Alignment::Evidence::Map};
        merge_.Place(input, RipAt(t, grid, t == last), added,
                     Message("at %d,%d in region %zu", place.x, place.y, place.region + 1));
    }
    std::vector<std::uint32_t> numbers;
    for (const LayerBlock& block : blocks)
        numbers.push_back(merge_.Session().Numbers(block.bytes).front());
    merge_.SessionDone(DescribeSession(maps, session_.Remapped()), LevelOf(maps, blocks, numbers),
                       maps.regions);
    if (options_.sprites) {
        sprites::SpriteSheet sheet = sprites::CollectSprites(session_, maps);
        std::map<std::size_t, std::string> names;
        for (const auto& seen : sheet.seen)
            for (const sprites::Sighting& sighting : seen)
                if (!names.contains(sighting.frame))
                    names.emplace(sighting.frame, pictures_.InputOf(sighting.frame).name);
        merge_.SpritesDone(std::move(sheet),
                           [names = std::move(names)](std::size_t t) { return names.at(t); });
    }
    return true;
}

reading::Ripped SessionRip::RipAt(std::size_t t, const reading::Alignment& grid, bool withCapture) {
    // The pixels are unpacked only where they are read.
    if (!withCapture && !options_.exact && pictures_.InGreys(t))
        return reading::DescribeRip(*pictures_.Take(t).display, options_, grid);
    const Decoded picture = Back(t);
    return withCapture ? reading::RipDisplay(*picture.display, options_, grid)
                       : reading::DescribeRip(*picture.display, options_, grid);
}

}  // namespace rip
