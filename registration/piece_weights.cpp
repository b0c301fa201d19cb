#include "registration/piece_weights.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "registration/band_motion.h"
#include "registration/in_parallel.h"
#include "registration/lanes.h"

namespace registration {
namespace {

// A piece agrees with its band's motion when at most this many of its pixels
// differ there.
constexpr int kAgreeing = 1;

// Counting over the frames or the pairs is cut into this many parts, each
// on one core at a time.
constexpr std::size_t kParts = 8;

struct PieceCounts {
    int textured = 0, agreed = 0;
    PieceCounts& operator+=(const PieceCounts& other) {
        textured += other.textured, agreed += other.agreed;
        return *this;
    }
};

// Items 0 to items - 1 counted in kParts runs on every core, each run in
// order into `size` counts of its own, and the runs' counts summed.
template <class Count>
std::vector<Count> CountInParts(
    std::size_t items, std::size_t size,
    const std::function<void(std::size_t item, std::vector<Count>& counts)>& count) {
    std::vector<std::vector<Count>> parts(kParts, std::vector<Count>(size));
    InParts(items, kParts, [&](std::size_t part, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) count(i, parts[part]);
    });
    std::vector<Count> total(size);
    for (const std::vector<Count>& own : parts)
        for (std::size_t i = 0; i < size; ++i) total[i] += own[i];
    return total;
}

// Which of each piece's pixels of line y differ from the frame before
// moved by `motion`, a word at a time; a pixel moved in from beyond the
// frame differs.
class Mismatches {
public:
    Mismatches(const PlaneFrame& before, const PlaneFrame& after, int y, Motion motion)
        : words_(static_cast<std::size_t>(after.Words())) {
        const int from = y + motion.dy;
        for (int w = 0; w < after.Words(); ++w) {
            const std::uint64_t onLine = lanes::OverlapBits(after.Width(), w, 0);
            if (from < 0 || from >= after.Height()) {
                words_[static_cast<std::size_t>(w)] = onLine;
                continue;
            }
            const std::uint64_t inside = lanes::OverlapBits(after.Width(), w, motion.dx);
            words_[static_cast<std::size_t>(w)] =
                (after.DifferFrom(before, y, from, motion.dx, w) & inside) | (onLine & ~inside);
        }
    }
    int Of(int piece) const {
        const std::uint64_t word = words_[static_cast<std::size_t>(piece / lanes::kLanes)];
        return lanes::BitCount(word >> (piece % lanes::kLanes * PieceWeights::kPiece) & 0xFFFF);
    }

private:
    std::vector<std::uint64_t> words_;
};

// The motion that the most of a band's textured lines find cheapest in a
// pair, the first of those tied: likely the band's.
std::optional<Motion> CommonestCheapest(const PairLook& pair, const Band& band) {
    std::vector<std::pair<int, int>> counts;  // motion, lines
    for (int y = band.top; y < band.bottom; ++y) {
        if (!pair.after->Textured(y)) continue;
        const int k = pair.costs.Cheapest(y);
        const auto found = std::find_if(counts.begin(), counts.end(),
                                        [k](const auto& count) { return count.first == k; });
        if (found == counts.end())
            counts.push_back({k, 1});
        else
            ++found->second;
    }
    if (counts.empty()) return std::nullopt;
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return pair.costs.MotionOf(most->first);
}

// Each textured piece of the band's lines in the pair's later frame, and
// whether it agrees with the earlier frame moved by the band's motion.
void CountAgreeing(const PairLook& pair, const Band& band, Motion motion, int pieces,
                   std::vector<PieceCounts>& counts) {
    for (int y = band.top; y < band.bottom; ++y) {
        const Mismatches mismatches(*pair.before, *pair.after, y, motion);
        for (int piece = 0; piece < pieces; ++piece) {
            if (!pair.after->PieceTextured(y, piece)) continue;
            PieceCounts& count = counts[static_cast<std::size_t>(y * pieces + piece)];
            ++count.textured;
            count.agreed += mismatches.Of(piece) <= kAgreeing;
        }
    }
}

}  // namespace

PieceWeights TextureWeights(const FrameStore& frames, int power, const Band& lines) {
    if (frames.empty()) return PieceWeights(0, 0);
    PieceWeights weights(frames.Height(), frames.Width());
    const int pieces = weights.Pieces();
    const std::vector<int> textured =
        CountInParts<int>(frames.size(), static_cast<std::size_t>(frames.Height() * pieces),
                          [&](std::size_t f, std::vector<int>& counts) {
                              for (int y = lines.top; y < lines.bottom; ++y)
                                  for (int piece = 0; piece < pieces; ++piece)
                                      counts[static_cast<std::size_t>(y * pieces + piece)] +=
                                          frames[f]->PieceTextured(y, piece);
                          });
    int most = 1;
    for (int y = lines.top; y < lines.bottom; ++y)
        for (int piece = 0; piece < pieces; ++piece)
            most = std::max(most, textured[static_cast<std::size_t>(y * pieces + piece)]);
    // Measured against the piece textured most often: a busy background
    // shows in every piece about as often.
    for (int y = lines.top; y < lines.bottom; ++y)
        for (int piece = 0; piece < pieces; ++piece) {
            const double share =
                textured[static_cast<std::size_t>(y * pieces + piece)] / static_cast<double>(most);
            weights.Set(y, piece,
                        static_cast<std::uint8_t>(
                            std::lround(std::pow(share, power) * PieceWeights::kFull)));
        }
    return weights;
}

std::vector<Motion> PairMotions(std::span<const PairLook> pairs, const std::vector<Band>& bands,
                                const PieceWeights& weights) {
    std::vector<Motion> motions(pairs.size() * bands.size());
    InParallel(pairs.size(), [&](std::size_t p) {
        const PairLook& pair = pairs[p];
        for (std::size_t b = 0; b < bands.size(); ++b)
            if (!bands[b].still)
                motions[p * bands.size() + b] =
                    MotionOfBand(*pair.before, *pair.after, weights, bands[b],
                                 {pair.costs.Radius(), pair.costs.Center()}, {}, std::nullopt,
                                 CommonestCheapest(pair, bands[b]))
                        .motion;
    });
    return motions;
}

PieceWeights ByAgreement(PieceWeights weights, std::span<const PairLook> pairs,
                         const std::vector<Band>& bands, const std::vector<Motion>& motions) {
    const int pieces = weights.Pieces();
    const int lines = pairs.empty() ? 0 : pairs.front().after->Height();
    // The pairs counted as the textured pieces are.
    const std::vector<PieceCounts> counts = CountInParts<PieceCounts>(
        pairs.size(), static_cast<std::size_t>(lines * pieces),
        [&](std::size_t p, std::vector<PieceCounts>& own) {
            for (std::size_t b = 0; b < bands.size(); ++b)
                if (!bands[b].still)
                    CountAgreeing(pairs[p], bands[b], motions[p * bands.size() + b], pieces, own);
        });
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i].textured == 0) continue;
        const double share = counts[i].agreed / static_cast<double>(counts[i].textured);
        const auto y = static_cast<int>(i) / pieces, piece = static_cast<int>(i) % pieces;
        weights.Set(y, piece,
                    static_cast<std::uint8_t>(std::lround(weights.At(y, piece) * share * share)));
    }
    return weights;
}

}  // namespace registration
