#include "sprites/cels.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace sprites {
namespace {

constexpr Flip kFlips[] = {Flip::None, Flip::X, Flip::Y, Flip::XY};
// A cel is looked for within the this many of its size that show most
// pixels: a run whose registration fails makes thousands of cels of one
// size that hold nothing.
constexpr std::size_t kMostLooked = 8;

std::string KeyOf(int width, int height, const std::vector<std::uint8_t>& pixels) {
    std::string key{static_cast<char>(width), static_cast<char>(height)};
    key.append(pixels.begin(), pixels.end());
    return key;
}

// The least of the pixels' flips, as a key, and the flip that gives it.
std::pair<std::string, Flip> Canonical(int width, int height,
                                       const std::vector<std::uint8_t>& pixels) {
    std::pair<std::string, Flip> least{KeyOf(width, height, pixels), Flip::None};
    for (const Flip flip : kFlips) {
        std::string key = KeyOf(width, height, Flipped(width, height, pixels, flip));
        if (key < least.first) least = {std::move(key), flip};
    }
    return least;
}

std::size_t Opaque(const Cel& cel) {
    return static_cast<std::size_t>(std::count_if(cel.pixels.begin(), cel.pixels.end(),
                                                  [](std::uint8_t p) { return p != kClear; }));
}

// The flip that shows `part`'s opaque pixels among `whole`'s, alike.
std::optional<Flip> Within(const Cel& part, const Cel& whole) {
    if (part.width != whole.width || part.height != whole.height) return std::nullopt;
    for (const Flip flip : kFlips) {
        const std::vector<std::uint8_t> seen =
            Flipped(whole.width, whole.height, whole.pixels, flip);
        bool fits = true;
        for (std::size_t i = 0; i < seen.size() && fits; ++i)
            fits = part.pixels[i] == kClear || part.pixels[i] == seen[i];
        if (fits) return flip;
    }
    return std::nullopt;
}

}  // namespace

const char* FlipName(Flip flip) {
    switch (flip) {
        case Flip::None:
            return "none";
        case Flip::X:
            return "x";
        case Flip::Y:
            return "y";
        case Flip::XY:
            return "xy";
    }
    return "none";
}

std::vector<std::uint8_t> Flipped(int width, int height, const std::vector<std::uint8_t>& pixels,
                                  Flip flip) {
    const bool x = (static_cast<int>(flip) & 1) != 0, y = (static_cast<int>(flip) & 2) != 0;
    std::vector<std::uint8_t> out(pixels.size());
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            out[static_cast<std::size_t>(row * width + column)] = pixels[static_cast<std::size_t>(
                (y ? height - 1 - row : row) * width + (x ? width - 1 - column : column))];
    return out;
}

std::size_t CelBook::Add(const Object& object, std::size_t frame) {
    const auto [key, toLeast] = Canonical(object.width, object.height, object.pixels);
    auto found = byKey_.find(key);
    if (found == byKey_.end()) {
        found = byKey_.emplace(key, cels_.size()).first;
        cels_.push_back({object.width, object.height, object.pixels});
        seen_.emplace_back();
    }
    const Cel& cel = cels_[found->second];
    // The object is its cel flipped so: both are the same least flip away.
    const Flip celToLeast = Canonical(cel.width, cel.height, cel.pixels).second;
    seen_[found->second].push_back({frame, object.x, object.y, Then(celToLeast, toLeast)});
    return found->second;
}

std::vector<std::size_t> CelBook::Confirm() {
    std::vector<std::size_t> into(cels_.size());
    std::iota(into.begin(), into.end(), 0);
    std::vector<std::size_t> byOpaque = into;
    std::vector<std::size_t> opaque(cels_.size());
    for (std::size_t c = 0; c < cels_.size(); ++c) opaque[c] = Opaque(cels_[c]);
    // Cels of one size together, most opaque pixels first: only those of a
    // size can hold each other.
    const auto sizeOf = [&](std::size_t c) { return std::pair(cels_[c].width, cels_[c].height); };
    std::stable_sort(byOpaque.begin(), byOpaque.end(), [&](std::size_t a, std::size_t b) {
        return sizeOf(a) != sizeOf(b) ? sizeOf(a) < sizeOf(b) : opaque[a] > opaque[b];
    });
    std::vector<std::size_t> firstOfSize(byOpaque.size());
    for (std::size_t i = 1; i < byOpaque.size(); ++i)
        firstOfSize[i] = sizeOf(byOpaque[i]) == sizeOf(byOpaque[i - 1]) ? firstOfSize[i - 1] : i;
    // Fewest opaque pixels first into the cel of most that holds them; a
    // part of under half its pixels may be of another cel that shares some.
    for (std::size_t i = byOpaque.size(); i-- > 0;) {
        const std::size_t part = byOpaque[i];
        // The first of its size that shows at most twice its pixels.
        const auto from =
            std::partition_point(byOpaque.begin() + static_cast<std::ptrdiff_t>(firstOfSize[i]),
                                 byOpaque.begin() + static_cast<std::ptrdiff_t>(i),
                                 [&](std::size_t c) { return opaque[c] > opaque[part] * 2; });
        std::size_t looked = 0;
        for (std::size_t j = static_cast<std::size_t>(from - byOpaque.begin()); j < i; ++j) {
            const std::size_t whole = byOpaque[j];
            if (++looked > kMostLooked) break;
            if (opaque[part] == opaque[whole]) continue;  // alike cels are one key already
            if (const std::optional<Flip> flip = Within(cels_[part], cels_[whole])) {
                for (Sighting seen : seen_[part]) {
                    seen.flip = Then(*flip, seen.flip);
                    seen_[whole].push_back(seen);
                }
                seen_[part].clear();
                into[part] = whole;
                break;
            }
        }
    }
    // What stays, in the order first seen.
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < cels_.size(); ++c)
        if (into[c] == c) {
            std::sort(seen_[c].begin(), seen_[c].end(),
                      [](const Sighting& a, const Sighting& b) { return a.frame < b.frame; });
            kept.push_back(c);
        }
    std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        return seen_[a].front().frame < seen_[b].front().frame ||
               (seen_[a].front().frame == seen_[b].front().frame && a < b);
    });
    std::vector<std::size_t> index(cels_.size());
    std::vector<Cel> cels;
    std::vector<std::vector<Sighting>> seen;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        index[kept[k]] = k;
        cels.push_back(std::move(cels_[kept[k]]));
        seen.push_back(std::move(seen_[kept[k]]));
    }
    std::vector<std::size_t> after(into.size());
    for (std::size_t c = 0; c < into.size(); ++c) {
        std::size_t to = into[c];
        while (into[to] != to) to = into[to];  // merged into one merged on
        after[c] = index[to];
    }
    cels_ = std::move(cels), seen_ = std::move(seen);
    byKey_.clear();
    return after;
}

}  // namespace sprites
