#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "registration/session.h"
#include "sprites/objects.h"

namespace sprites {

// Objects followed from frame to frame by their motion, on the map (the
// camera's scroll taken out): the player, an enemy, a bullet.
class Tracker {
public:
    // Frame t's objects, the main layer's place of it (none: the tracks
    // break), and the cel each whole object shows.
    void Next(std::size_t t, const std::optional<registration::Place>& place,
              const std::vector<Object>& objects,
              const std::vector<std::optional<std::size_t>>& cels);
    // Each track's cels, in order, a cel shown in a row once; tracks of no
    // cel are left out.
    std::vector<std::vector<std::size_t>> Tracks() const;

private:
    struct Track {
        std::vector<std::size_t> cels;
        std::size_t lastFrame = 0;
        int x = 0, y = 0;  // its last centre on the map
        std::size_t region = 0;
    };
    std::vector<Track> tracks_;
    std::vector<std::size_t> live_;  // tracks seen lately
};

}  // namespace sprites
