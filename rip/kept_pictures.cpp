/*
 * Holds a session's pictures by index in the order they were added, splitting those in the greys
 * into a small part of their own and a part shared with their neighbours. Add makes the split, and
 * InputOf and Take put the two parts together again. Each picture has an entry in own_; one that
 * waits whole also has its Decoded in whole_ under the same index, which is looked up first.
 */
#include "rip/kept_pictures.h"

#include <utility>

namespace rip {
namespace {

// A field added to these must be weighed by Alike: do pictures alike share it?
static_assert(sizeof(Input) == 552 && sizeof(reading::Display) == 224 && sizeof(Decoded) == 1568,
              "a field was added: say whether pictures alike share it");

// All but the pixels and the doubtful ones, which each picture has of its own.
bool SameDisplay(const reading::Display& a, const reading::Display& b) {
    return a.found == b.found && a.beyond == b.beyond && a.insideWidth == b.insideWidth &&
           a.insideHeight == b.insideHeight && a.frame == b.frame && a.scale == b.scale &&
           a.placement == b.placement && a.layout == b.layout && a.exact == b.exact &&
           a.palette == b.palette;
}

// Lists the places of the true entries: a mask with only pixels 3 and 170 set becomes {3, 170},
// which Take turns back into a mask.
std::vector<std::uint32_t> Doubtful(const reading::DoubtfulAt& doubtfulAt) {
    std::vector<std::uint32_t> doubtful;
    for (std::size_t i = 0; i < doubtfulAt.size(); ++i)
        if (doubtfulAt[i]) doubtful.push_back(static_cast<std::uint32_t>(i));
    return doubtful;
}

}  // namespace

bool KeptPictures::Alike(const Like& a, const Decoded& b) {
    const Input &i = a.input, &j = b.input;
    return i.path == j.path && i.bytes.empty() && j.bytes.empty() && i.damage == j.damage &&
           i.repeat == j.repeat && i.repeatOf == j.repeatOf && !i.frame && !j.frame &&
           i.place == j.place && !i.display && !j.display && !i.picture && !j.picture &&
           i.videoFrame == j.videoFrame && i.videoLength == j.videoLength &&
           a.display.has_value() == b.display.has_value() &&
           (!a.display || SameDisplay(*a.display, *b.display)) && !b.tiles &&
           a.problem == b.problem && a.paletteChosen == b.paletteChosen;
}

void KeptPictures::Add(Decoded decoded, bool inGreys) {
    // Read before the push, so that it is the index the new entry gets in own_.
    const std::size_t t = own_.size();
    if (!inGreys || decoded.tiles || !decoded.display) {
        // The name is copied here, since whole_ takes the Decoded with its name still in it.
        own_.push_back({decoded.input.order, decoded.input.name, decoded.input.videoAt, {}, 0});
        whole_.emplace(t, std::move(decoded));
        return;
    }
    Own own{decoded.input.order, std::move(decoded.input.name), decoded.input.videoAt,
            Doubtful(decoded.display->doubtfulAt)};
    // What it had of its own goes; the rest is shared where alike.
    decoded.input.order = 0, decoded.input.videoAt = 0, decoded.input.name.clear();
    decoded.display->doubtfulAt = {};
    decoded.display->picture = capture::Picture(0, 0);
    // Only the latest entry is compared, so pictures that go A, B, A make three entries: own.like
    // stays right, and Add never searches the list.
    if (likes_.empty() || !Alike(likes_.back(), decoded))
        likes_.push_back({std::move(decoded.input), std::move(decoded.display),
                          std::move(decoded.problem), decoded.paletteChosen});
    own.like = static_cast<std::uint32_t>(likes_.size() - 1);
    own.doubtful.shrink_to_fit();
    own_.push_back(std::move(own));
}

Input KeptPictures::InputOf(std::size_t t) const {
    if (const auto whole = whole_.find(t); whole != whole_.end()) return whole->second.input;
    const Own& own = own_[t];
    Input input = likes_[own.like].input;
    input.order = own.order, input.name = own.name, input.videoAt = own.videoAt;
    return input;
}

Decoded KeptPictures::Take(std::size_t t) {
    // The emptied entry stays in whole_, so InGreys still says false; InputOf for such a picture
    // has to come before Take.
    if (auto whole = whole_.find(t); whole != whole_.end()) return std::move(whole->second);
    const Own& own = own_[t];
    const Like& like = likes_[own.like];
    Decoded decoded;
    decoded.input = like.input, decoded.display = like.display;
    decoded.problem = like.problem, decoded.paletteChosen = like.paletteChosen;
    decoded.input.order = own.order, decoded.input.name = own.name;
    decoded.input.videoAt = own.videoAt;
    // With no doubtful pixel the mask is left empty rather than filled with false.
    if (!own.doubtful.empty()) {
        reading::DoubtfulAt& doubtfulAt = decoded.display->doubtfulAt;
        doubtfulAt.assign(
            static_cast<std::size_t>(capture::kDisplayWidth * capture::kDisplayHeight), false);
        for (const std::uint32_t i : own.doubtful) doubtfulAt[i] = true;
    }
    return decoded;
}

}  // namespace rip
