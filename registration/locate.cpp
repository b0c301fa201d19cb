#include "registration/locate.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <vector>

#include "registration/in_parallel.h"
#include "registration/unlike.h"

namespace registration {
namespace {

// The frame's pixels a first look compares: textured ones, spread over the band.
constexpr std::size_t kSamples = 256;
// The places the first look passes on to a full comparison.
constexpr std::size_t kShortList = 8;
// A clear place: at most this share of the pixels compared differ, the map saw
// at least half the band there, and the next best place elsewhere differs
// in at least kRival times as many.
constexpr double kMostDiffering = 0.1;
constexpr double kRival = 2.0;
// A first look over many shifts compares one sample in this many, and
// passes on this many shifts: a jump's frames show sprites the map does not.
constexpr std::size_t kCoarse = 8, kJumpShortList = 64;
// Frames after a jump may differ from the map in this share of their
// samples: sprites come and go.
constexpr double kMostDifferingAfterJump = 0.2;
// How far across its axis a jump is looked for: as far as a near look reaches.
constexpr int kStray = 8;

std::vector<Pixel> Samples(const PlaneFrame& frame, const Band& band) {
    // The pixels whose shade differs from the one before on their line,
    // found a word of the planes at a time.
    std::vector<Pixel> textured;
    for (int y = band.top; y < band.bottom; ++y)
        for (int w = 0; w < frame.Words(); ++w)
            for (std::uint64_t edges = frame.Edges(y, w); edges != 0; edges &= edges - 1) {
                const int x = 64 * w + std::countr_zero(edges);
                if (x < band.RightIn(frame.Width())) textured.push_back({x, y, frame.Shade(x, y)});
            }
    std::vector<Pixel> samples;
    const std::size_t step = std::max<std::size_t>(1, textured.size() / kSamples);
    for (std::size_t i = 0; i < textured.size(); i += step) samples.push_back(textured[i]);
    return samples;
}

struct Fit {
    int x = 0, y = 0;
    double share = 1;  // of the pixels compared that differ
};

template <class Pixels>
Fit Compare(const LayerRegion& map, const Pixels& pixels, int x, int y, std::size_t least) {
    std::size_t seen = 0, differ = 0;
    for (const Pixel& pixel : pixels) {
        const std::uint8_t there = map.At(x + pixel.x, y + pixel.y);
        if (there == kUnseen) continue;
        ++seen;
        differ += there != pixel.shade;
    }
    if (seen < least || seen == 0) return {x, y, 1};
    return {x, y, static_cast<double>(differ) / static_cast<double>(seen)};
}

}  // namespace

std::optional<Place> Locate(const LayerRegion& map, const PlaneFrame& frame, const Band& band) {
    const int lines = band.bottom - band.top;
    const int xEnd = map.wrapsAcross ? map.width : map.width - frame.Width() + 1;
    const int yFirst = map.wrapsDown ? 0 : -band.top;
    const int yEnd = map.wrapsDown ? map.height : map.height - lines - band.top + 1;
    const std::vector<Pixel> samples = Samples(frame, band);
    if (samples.empty()) return std::nullopt;
    std::vector<Fit> fits;
    for (int y = yFirst; y < yEnd; ++y)
        for (int x = 0; x < xEnd; ++x)
            fits.push_back(Compare(map, samples, x, y, samples.size() / 2));
    const std::size_t shortList = std::min(kShortList, fits.size());
    std::partial_sort(fits.begin(), fits.begin() + static_cast<std::ptrdiff_t>(shortList),
                      fits.end(), [](const Fit& a, const Fit& b) { return a.share < b.share; });
    std::vector<Pixel> all;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = 0; x < band.RightIn(frame.Width()); ++x)
            all.push_back({x, y, frame.Shade(x, y)});
    std::vector<Fit> full;
    for (std::size_t i = 0; i < shortList; ++i)
        full.push_back(Compare(map, all, fits[i].x, fits[i].y, all.size() / 2));
    std::sort(full.begin(), full.end(),
              [](const Fit& a, const Fit& b) { return a.share < b.share; });
    if (full.empty() || full.front().share > kMostDiffering) return std::nullopt;
    const Fit& best = full.front();
    for (std::size_t i = 1; i < full.size(); ++i) {
        const bool elsewhere = std::abs(full[i].x - best.x) > 2 || std::abs(full[i].y - best.y) > 2;
        if (elsewhere && full[i].share < kRival * best.share + 0.01) return std::nullopt;
    }
    return Place{0, best.x, best.y};
}

namespace {

// The share of pixels that differ from the map at a shift or fall where it
// saw nothing: frames that jumped back lie over what the map has seen.
Fit UnlikeShare(const LayerRegion& map, const std::vector<Pixel>& pixels, int dx, int dy) {
    return {dx, dy,
            static_cast<double>(Unlike(map, pixels, dx, dy)) / static_cast<double>(pixels.size())};
}

// The shifts a jump is looked for at: along each axis, as far as leaves some
// of the pixels over the map, and up to kStray across it. Each row of shifts
// (one dy, a run of dx) is counted at once.
class JumpShifts {
public:
    JumpShifts(const LayerRegion& map, const std::vector<Pixel>& pixels) : map_(map) {
        for (const Pixel& pixel : pixels)
            least_ = std::min(least_, pixel.x), most_ = std::max(most_, pixel.x),
            top_ = std::min(top_, pixel.y), bottom_ = std::max(bottom_, pixel.y);
        // Sideways: every dx that leaves a pixel over the map, near dy = 0.
        for (int dy = -kStray; dy <= kStray; ++dy)
            rows_.push_back({dy, -most_, map.width - least_ + most_});
        // Up and down: beyond the rows above, near dx = 0.
        for (int dy = -bottom_; dy < map.height - top_; ++dy)
            if (std::abs(dy) > kStray) rows_.push_back({dy, -kStray, 2 * kStray + 1});
    }
    // Every shift but 0, 0, each with the share of `pixels` unlike the map
    // there: sideways shifts dx by dx, then those up and down dy by dy.
    std::vector<Fit> Fits(const std::vector<Pixel>& pixels) const {
        const PaddedMap padded(map_, MarginX(), MarginY());
        std::vector<std::vector<std::uint32_t>> counts(rows_.size());
        InParallel(rows_.size(), [&](std::size_t r) {
            counts[r].resize(static_cast<std::size_t>(rows_[r].count));
            UnlikeAlong(padded, pixels, rows_[r].dx0, rows_[r].dy, rows_[r].count,
                        counts[r].data());
        });
        auto share = [&](std::size_t r, int dx) {
            return static_cast<double>(counts[r][static_cast<std::size_t>(dx - rows_[r].dx0)]) /
                   static_cast<double>(pixels.size());
        };
        std::vector<Fit> fits;
        const std::size_t sideways = 2 * kStray + 1;
        for (int dx = -most_; dx < map_.width - least_; ++dx)
            for (std::size_t r = 0; r < sideways; ++r)
                if (dx != 0 || rows_[r].dy != 0) fits.push_back({dx, rows_[r].dy, share(r, dx)});
        for (std::size_t r = sideways; r < rows_.size(); ++r)
            for (int dx = -kStray; dx <= kStray; ++dx)
                fits.push_back({dx, rows_[r].dy, share(r, dx)});
        return fits;
    }

private:
    struct Row {
        int dy, dx0, count;
    };
    // How far off the map a pixel moved by any of the shifts lies.
    int MarginX() const {
        const int first = std::min(least_ - most_, least_ - kStray);
        const int last = std::max(most_ - least_ + map_.width - 1, most_ + kStray);
        return std::max({0, -first, last - map_.width + 1});
    }
    int MarginY() const {
        const int first = std::min(top_ - kStray, top_ - bottom_);
        const int last = std::max(bottom_ + kStray, bottom_ + map_.height - top_ - 1);
        return std::max({0, -first, last - map_.height + 1});
    }
    const LayerRegion& map_;
    int least_ = INT32_MAX, most_ = INT32_MIN, top_ = INT32_MAX, bottom_ = INT32_MIN;
    std::vector<Row> rows_;
};

// A frame's samples where it stands on a flat map.
std::vector<Pixel> SamplesOnMap(const FlatMap& flat, const PlacedFrame& placed, const Band& band) {
    std::vector<Pixel> samples;
    for (const Pixel& pixel : Samples(*placed.frame, band))
        samples.push_back(
            {placed.x + pixel.x - flat.left, placed.y + pixel.y - flat.top, pixel.shade});
    return samples;
}

}  // namespace

std::optional<Motion> JumpOnMap(const FlatMap& flat, std::span<const PlacedFrame> frames,
                                const Band& band) {
    const LayerRegion& map = flat.map;
    std::vector<Pixel> samples, coarse;
    for (const PlacedFrame& placed : frames) {
        const std::vector<Pixel> own = SamplesOnMap(flat, placed, band);
        samples.insert(samples.end(), own.begin(), own.end());
    }
    if (samples.empty()) return std::nullopt;
    for (std::size_t i = 0; i < samples.size(); i += kCoarse) coarse.push_back(samples[i]);
    const Fit here = UnlikeShare(map, samples, 0, 0);
    // Every shift along each axis that leaves some of the frames over the
    // map, a few samples each (on every core); the best few with all of them.
    // The look that placed them may have strayed across the axis too.
    std::vector<Fit> fits = JumpShifts(map, samples).Fits(coarse);
    const std::size_t shortList = std::min(kJumpShortList, fits.size());
    std::partial_sort(fits.begin(), fits.begin() + static_cast<std::ptrdiff_t>(shortList),
                      fits.end(), [](const Fit& a, const Fit& b) { return a.share < b.share; });
    Fit best;
    for (std::size_t i = 0; i < shortList; ++i) {
        const Fit fit = UnlikeShare(map, samples, fits[i].x, fits[i].y);
        if (fit.share < best.share) best = fit;
    }
    if (best.share > kMostDifferingAfterJump || kRival * best.share + 0.01 >= here.share)
        return std::nullopt;
    return Motion{best.x, best.y};
}

bool FitsBetterMoved(const FlatMap& flat, const PlacedFrame& placed, const Band& band,
                     Motion shift) {
    const std::vector<Pixel> samples = SamplesOnMap(flat, placed, band);
    if (samples.empty()) return false;
    const Fit here = UnlikeShare(flat.map, samples, 0, 0);
    const Fit moved = UnlikeShare(flat.map, samples, shift.dx, shift.dy);
    return kRival * moved.share + 0.01 < here.share;
}

bool FitsWhereItStands(const FlatMap& flat, const PlacedFrame& placed, const Band& band) {
    const std::vector<Pixel> samples = SamplesOnMap(flat, placed, band);
    return samples.empty() || UnlikeShare(flat.map, samples, 0, 0).share <= kMostDifferingAfterJump;
}

}  // namespace registration
