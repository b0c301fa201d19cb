#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rip/decoded.h"

namespace rip {

// The pictures of a session as they wait for its end, kept small so that an
// hour of video fits: a display in the greys waits without its pixels (the
// session's planes of the frame hold them), and what the frames of one
// video share (the file, where the display lies and how it was found, the
// palette) is kept once for all of them. Other pictures wait whole.
class KeptPictures {
public:
    // `inGreys`: its pixels will come back from the session's planes.
    void Add(Decoded decoded, bool inGreys);
    std::size_t size() const { return own_.size(); }
    bool empty() const { return own_.empty(); }
    bool InGreys(std::size_t t) const { return !whole_.contains(t); }
    // Picture t's input, as its lines name it.
    Input InputOf(std::size_t t) const;
    // Picture t as it was given; one in the greys without its pixels. Taking
    // a picture that waited whole gives it up.
    Decoded Take(std::size_t t);

private:
    // What a picture has of its own, beside what it shares.
    struct Own {
        std::size_t order = 0;
        std::string name;
        double videoAt = 0;
        std::vector<std::uint32_t> doubtful;  // its display pixels read doubtfully
        std::uint32_t like = 0;               // the one of likes_ it shares
    };
    // What pictures alike share: a Decoded without what each has of its
    // own, nor pixels, nor tiles.
    struct Like {
        Input input;
        std::optional<reading::Display> display;
        std::string problem;
        bool paletteChosen = false;
    };
    // Whether `decoded` shares all with `like` but what it has of its own.
    static bool Alike(const Like& like, const Decoded& decoded);
    std::vector<Own> own_;
    std::vector<Like> likes_;
    std::unordered_map<std::size_t, Decoded> whole_;
};

}  // namespace rip
