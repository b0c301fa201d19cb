#include "sprites/tracks.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace sprites {
namespace {

// Between frames an object moves at most this far on the map: the steps of
// play that the session registers go up to 16 pixels.
constexpr int kReach = 16;
// A track not seen for this many frames has ended (a sprite hidden a frame
// or two, as games flicker sprites past ten a line, goes on).
constexpr std::size_t kLost = 3;

}  // namespace

void Tracker::Next(std::size_t t, const std::optional<registration::Place>& place,
                   const std::vector<Object>& objects,
                   const std::vector<std::optional<std::size_t>>& cels) {
    if (!place) {
        live_.clear();
        return;
    }
    std::erase_if(live_, [&](std::size_t k) {
        return tracks_[k].lastFrame + kLost < t || tracks_[k].region != place->region;
    });
    // The nearest pairs first, each track and object taken once.
    std::vector<std::tuple<int, std::size_t, std::size_t>> pairs;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const int x = place->x + objects[o].x + objects[o].width / 2;
        const int y = place->y + objects[o].y + objects[o].height / 2;
        for (std::size_t k = 0; k < live_.size(); ++k) {
            const int dx = std::abs(tracks_[live_[k]].x - x),
                      dy = std::abs(tracks_[live_[k]].y - y);
            if (dx <= kReach && dy <= kReach) pairs.push_back({dx + dy, k, o});
        }
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::optional<std::size_t>> trackOf(objects.size());
    std::vector<bool> taken(live_.size());
    for (const auto& [distance, k, o] : pairs)
        if (!taken[k] && !trackOf[o]) taken[k] = true, trackOf[o] = live_[k];
    for (std::size_t o = 0; o < objects.size(); ++o) {
        if (!trackOf[o]) {
            trackOf[o] = tracks_.size();
            tracks_.push_back({{}, t, 0, 0, place->region});
            live_.push_back(*trackOf[o]);
        }
        Track& track = tracks_[*trackOf[o]];
        track.lastFrame = t;
        track.x = place->x + objects[o].x + objects[o].width / 2;
        track.y = place->y + objects[o].y + objects[o].height / 2;
        if (cels[o] && (track.cels.empty() || track.cels.back() != *cels[o]))
            track.cels.push_back(*cels[o]);
    }
}

std::vector<std::vector<std::size_t>> Tracker::Tracks() const {
    std::vector<std::vector<std::size_t>> tracks;
    for (const Track& track : tracks_)
        if (!track.cels.empty()) tracks.push_back(track.cels);
    return tracks;
}

}  // namespace sprites
