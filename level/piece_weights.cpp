/*
 * Rates how well each piece of each line tells the motion of the background. TextureWeights sets a
 * first weight by how often a piece is textured; PairMotions uses weights to find how each moving
 * band moved in each pair of frames; ByAgreement takes such motions and lowers the weight of
 * pieces that often fail to follow them. The motions travel in one flat vector, pair by pair, so
 * both functions need the same pairs and bands in the same order. Parallel tasks write only to
 * their own line's or pair's entries, so they take no locks.
 */
#include "level/piece_weights.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "level/band_motion.h"
#include "level/in_parallel.h"
#include "level/lanes.h"

namespace level {
namespace {

// A piece agrees with its band's motion when at most this many of its pixels
// differ there.
constexpr int kAgreeing = 1;

struct PieceCounts {
    int textured = 0, agreed = 0;
};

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
            // A line moved in from above or below the frame has no row to be compared with, so all
            // its pixels count as differing.
            if (from < 0 || from >= after.Height()) {
                words_[static_cast<std::size_t>(w)] = onLine;
                continue;
            }
            const std::uint64_t inside = lanes::OverlapBits(after.Width(), w, motion.dx);
            // Compared pixels count only where the moved frame overlaps this one; the rest of the
            // line is forced to differ.
            words_[static_cast<std::size_t>(w)] =
                (after.DifferFrom(before, y, from, motion.dx, w) & inside) | (onLine & ~inside);
        }
    }
    int Of(int piece) const {
        const std::uint64_t word = words_[static_cast<std::size_t>(piece / lanes::kLanes)];
        // Shifts the piece down to the low 16 bits and counts them: with four pieces to a word,
        // piece 5 reads bits 16 to 31 of the second word.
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
    // max_element returns the first of equal counts, and the list keeps the order of first
    // appearance: with cheapest motions 7, 3, 3, 7 from the top down, 7 wins.
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return pair.costs.MotionOf(most->first);
}

}  // namespace

PieceWeights TextureWeights(std::span<const std::unique_ptr<PlaneFrame>> frames, int power,
                            const Band& lines) {
    if (frames.empty()) return PieceWeights(0, 0);
    PieceWeights weights(frames.front()->Height(), frames.front()->Width());
    const int pieces = weights.Pieces();
    std::vector<int> textured(static_cast<std::size_t>(frames.front()->Height() * pieces));
    // Each line's pieces over the frames on their own: lines on every core.
    InParallel(static_cast<std::size_t>(std::max(lines.bottom - lines.top, 0)), [&](std::size_t i) {
        const int y = lines.top + static_cast<int>(i);
        int* counts = &textured[static_cast<std::size_t>(y * pieces)];
        for (const auto& frame : frames)
            for (int piece = 0; piece < pieces; ++piece)
                counts[piece] += frame->PieceTextured(y, piece);
    });
    // Starts at 1 so that the division below holds even when no piece was textured in any frame.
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
            // With most at 40 and power 2, a piece textured 20 times gets a quarter of kFull.
            // Lines outside the given band keep the weight they were built with.
            weights.Set(y, piece,
                        static_cast<std::uint8_t>(
                            std::lround(std::pow(share, power) * PieceWeights::kFull)));
        }
    return weights;
}

std::vector<Motion> PairMotions(std::span<const PairLook> pairs, const std::vector<Band>& bands,
                                const PieceWeights& weights) {
    // Entry p * bands.size() + b is pair p's motion of band b. A still band's entry stays at its
    // default, and ByAgreement does not read it.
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
    // Each line's pieces are counted over the pairs on their own: lines on
    // every core.
    std::vector<std::size_t> bandOf(static_cast<std::size_t>(lines), bands.size());
    // A line left at bands.size() lies in no moving band; it is skipped in the count and keeps its
    // weights.
    for (std::size_t b = 0; b < bands.size(); ++b)
        if (!bands[b].still)
            for (int y = bands[b].top; y < bands[b].bottom; ++y)
                bandOf[static_cast<std::size_t>(y)] = b;
    std::vector<PieceCounts> counts(static_cast<std::size_t>(lines * pieces));
    InParallel(bandOf.size(), [&](std::size_t line) {
        const std::size_t b = bandOf[line];
        if (b == bands.size()) return;
        const int y = static_cast<int>(line);
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            const PairLook& pair = pairs[p];
            const Mismatches mismatches(*pair.before, *pair.after, y,
                                        motions[p * bands.size() + b]);
            for (int piece = 0; piece < pieces; ++piece) {
                // A flat piece can match under a wrong motion too, so it counts neither for nor
                // against.
                if (!pair.after->PieceTextured(y, piece)) continue;
                PieceCounts& count = counts[static_cast<std::size_t>(y * pieces + piece)];
                ++count.textured;
                count.agreed += mismatches.Of(piece) <= kAgreeing;
            }
        }
    });
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Without a textured sighting there is no share to work out: the weight stays, and nothing
        // is divided by zero.
        if (counts[i].textured == 0) continue;
        const double share = counts[i].agreed / static_cast<double>(counts[i].textured);
        const auto y = static_cast<int>(i) / pieces, piece = static_cast<int>(i) % pieces;
        // Squaring the share makes disagreement cost more: a weight of 160 with 3 agreements in 4
        // becomes 90. The share is at most 1, so a weight never grows here.
        weights.Set(y, piece,
                    static_cast<std::uint8_t>(std::lround(weights.At(y, piece) * share * share)));
    }
    return weights;
}

}  // namespace level
