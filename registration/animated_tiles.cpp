#include "registration/animated_tiles.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "io/hash.h"

namespace registration {
namespace {

constexpr int kSide = io::kBlockSide;
// A place keeps this many of the blocks it showed in one visit.
constexpr std::size_t kMostKept = 32;
// A phase comes back at this many places at least, in the same frame.
constexpr std::size_t kLeastPlaces = 2;

// A phase holds for a few of the machine's frames: a block is held at a
// place once it shows there in this many frames in a row. A sprite that
// moves changes the block each frame.
constexpr int kHeld = 2;

// What one place of the map showed while it stayed in view.
struct PlaceState {
    std::uint64_t last = 0;            // the block it shows
    int shownFor = 0;                  // in how many frames in a row
    std::size_t lastFrame = 0;         // among the region's frames
    std::vector<std::uint64_t> visit;  // the blocks held there since it came into view
    // How often each block was held there, over the session.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> held;
};

// Where a phase was first seen coming back: frame t, its pixel x, y, at
// map pixel mapX, mapY.
struct Sighting {
    std::uint32_t t = 0;
    int x = 0, y = 0, mapX = 0, mapY = 0;
};

std::uint64_t KeyOf(const PlaneFrame& frame, int x, int y) {
    std::uint64_t key = 0;
    for (int j = 0; j < kSide; ++j) {
        const std::uint64_t low = frame.LowFrom(y + j, x) & 0xFFFF;
        const std::uint64_t high = frame.HighFrom(y + j, x) & 0xFFFF;
        key = io::Mix(key, low | high << 16);
    }
    return key;
}

std::optional<std::uint64_t> MapKey(const LayerRegion& region, int x, int y) {
    std::uint64_t key = 0;
    for (int j = 0; j < kSide; ++j) {
        std::uint64_t low = 0, high = 0;
        for (int i = 0; i < kSide; ++i) {
            const std::uint8_t shade = region.At(x + i, y + j);
            if (shade == kUnseen) return std::nullopt;
            low |= std::uint64_t{shade & 1u} << i, high |= std::uint64_t{shade >> 1 & 1u} << i;
        }
        key = io::Mix(key, low | high << 16);
    }
    return key;
}

// Notes that the place showed `key` in the region's frame `frame`; whether
// the block came back there, held again after another was held, while the
// place stayed in view: a sprite that passes shows each of its blocks there
// for a frame, once.
bool Note(PlaceState& place, std::uint64_t key, std::size_t frame) {
    const bool stayed = place.shownFor > 0 && place.lastFrame + 1 == frame;
    place.lastFrame = frame;
    if (!stayed) place.visit.clear();
    if (!stayed || place.last != key) {
        place.last = key, place.shownFor = 1;
        return false;
    }
    if (++place.shownFor != kHeld) return false;
    auto held = std::find_if(place.held.begin(), place.held.end(),
                             [key](const auto& count) { return count.first == key; });
    if (held != place.held.end())
        ++held->second;
    else if (place.held.size() < kMostKept)
        place.held.push_back({key, 1});
    if (std::find(place.visit.begin(), place.visit.end(), key) != place.visit.end()) return true;
    if (place.visit.size() < kMostKept) place.visit.push_back(key);
    return false;
}

// The region's places, walked frame by frame, and the phases found.
class PhaseFinder {
public:
    PhaseFinder(const FrameStore& frames, const Band& band, const LayerRegion& region)
        : frames_(frames), band_(band), region_(region) {}

    void Walk(std::span<const std::pair<std::uint32_t, Place>> placed) {
        for (std::size_t f = 0; f < placed.size(); ++f) WalkFrame(f, placed[f]);
    }

    // Each animated place of the map shows the phase held there most: the
    // votes of its pixels may mix phases.
    void OnePhaseEach(LayerRegion& region) const {
        for (const auto& [at, place] : places_) {
            const std::optional<std::uint64_t>& mapKey = mapKeys_.at(at);
            const Sighting* best = nullptr;
            std::uint32_t most = 0;
            bool mapHeld = false;
            for (const auto& [key, count] : place.held) {
                mapHeld = mapHeld || key == mapKey;
                const auto phase = found_.find(key);
                if (phase != found_.end() && count > most) most = count, best = &phase->second;
            }
            if (best == nullptr || mapHeld) continue;
            const std::shared_ptr<const PlaneFrame> frame = frames_[best->t];
            const int mapX = static_cast<int>(at & 0xFFFFFFFF), mapY = static_cast<int>(at >> 32);
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i) {
                    const int x = region.wrapsAcross ? Wrap(mapX + i, region.width) : mapX + i;
                    const int y = region.wrapsDown ? Wrap(mapY + j, region.height) : mapY + j;
                    const auto pixel = static_cast<std::size_t>(y * region.width + x);
                    region.shades[pixel] = frame->Shade(best->x + i, best->y + j);
                    // Its votes were close for the phases, not a standing sprite.
                    if (!region.close.empty()) region.close[pixel] = false;
                }
        }
    }

    std::vector<MapBlock> Phases() const {
        std::vector<MapBlock> phases;
        for (const auto& [key, sighting] : found_) {
            const std::shared_ptr<const PlaneFrame> frame = frames_[sighting.t];
            MapBlock block{sighting.mapX, sighting.mapY, {}, sighting.t};
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i)
                    block.shades[static_cast<std::size_t>(j * kSide + i)] =
                        frame->Shade(sighting.x + i, sighting.y + j);
            phases.push_back(block);
        }
        std::sort(phases.begin(), phases.end(), [](const MapBlock& a, const MapBlock& b) {
            return std::tie(a.shownBy, a.shades) < std::tie(b.shownBy, b.shades);
        });
        return phases;
    }

private:
    void WalkFrame(std::size_t f, const std::pair<std::uint32_t, Place>& placed) {
        // The blocks that came back in this frame, and where: a tile's phase
        // changes everywhere it shows at once.
        std::unordered_map<std::uint64_t, std::vector<Sighting>> back;
        const auto& [t, place] = placed;
        const std::shared_ptr<const PlaneFrame> frame = frames_[t];
        const int right = band_.RightIn(frame->Width());
        const auto [left, top] = region_.FirstBlockIn(place, band_.top);
        for (int y = top; y + kSide <= band_.bottom; y += kSide)
            for (int x = left; x + kSide <= right; x += kSide) {
                int mapX = place.x + x, mapY = place.y + y;
                if (region_.wrapsAcross) mapX = Wrap(mapX, region_.width);
                if (region_.wrapsDown) mapY = Wrap(mapY, region_.height);
                const auto at =
                    static_cast<std::uint64_t>(mapY) << 32 | static_cast<std::uint32_t>(mapX);
                auto [mapKey, fresh] = mapKeys_.try_emplace(at);
                if (fresh) mapKey->second = MapKey(region_, mapX, mapY);
                if (!mapKey->second) continue;
                const std::uint64_t key = KeyOf(*frame, x, y);
                if (Note(places_[at], key, f) && key != *mapKey->second)
                    back[key].push_back({t, x, y, mapX, mapY});
            }
        for (const auto& [key, sightings] : back)
            if (sightings.size() >= kLeastPlaces) found_.try_emplace(key, sightings.front());
    }

    const FrameStore& frames_;
    const Band& band_;
    const LayerRegion& region_;
    std::unordered_map<std::uint64_t, PlaceState> places_;  // by map pixel: y << 32 | x
    std::unordered_map<std::uint64_t, std::optional<std::uint64_t>> mapKeys_;
    std::unordered_map<std::uint64_t, Sighting> found_;  // the phases
};

}  // namespace

std::vector<MapBlock> AnimatedPhases(const FrameStore& frames, const Band& band,
                                     LayerRegion& region,
                                     std::span<const std::pair<std::uint32_t, Place>> placed) {
    PhaseFinder finder(frames, band, region);
    finder.Walk(placed);
    finder.OnePhaseEach(region);
    return finder.Phases();
}

}  // namespace registration
