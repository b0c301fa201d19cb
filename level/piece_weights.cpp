#include "level/piece_weights.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "level/band_motion.h"

namespace level {
namespace {

// A piece agrees with its band's motion when at most this many of its pixels
// differ there.
constexpr int kAgreeing = 1;

struct PieceCounts {
    int textured = 0, agreed = 0;
};

// How many of a piece's pixels differ from the frame before moved by `motion`.
int PieceMismatches(const PlaneFrame& before, const PlaneFrame& after, int y, int piece,
                    Motion motion) {
    const int from = y + motion.dy;
    if (from < 0 || from >= after.Height()) return PieceWeights::kPiece;
    int differ = 0;
    const int end = std::min(after.Width(), (piece + 1) * PieceWeights::kPiece);
    for (int x = piece * PieceWeights::kPiece; x < end; ++x) {
        const int source = x + motion.dx;
        differ += source < 0 || source >= after.Width() ||
                  before.Shade(source, from) != after.Shade(x, y);
    }
    return differ;
}

}  // namespace

PieceWeights TextureWeights(std::span<const std::unique_ptr<PlaneFrame>> frames, int power,
                            const Band& lines) {
    if (frames.empty()) return PieceWeights(0, 0);
    PieceWeights weights(frames.front()->Height(), frames.front()->Width());
    const int pieces = weights.Pieces();
    std::vector<int> textured(static_cast<std::size_t>(frames.front()->Height() * pieces));
    int most = 1;
    for (int y = lines.top; y < lines.bottom; ++y)
        for (int piece = 0; piece < pieces; ++piece) {
            int& count = textured[static_cast<std::size_t>(y * pieces + piece)];
            for (const auto& frame : frames) count += frame->PieceTextured(y, piece);
            most = std::max(most, count);
        }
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

PieceWeights ByAgreement(PieceWeights weights, std::span<const PairLook> pairs,
                         const std::vector<Band>& bands) {
    const int pieces = weights.Pieces();
    std::vector<PieceCounts> counts;
    for (const PairLook& pair : pairs) {
        counts.resize(static_cast<std::size_t>(pair.costs.Lines() * pieces));
        for (const Band& band : bands) {
            if (band.still) continue;
            const Motion motion = MotionOfBand(pair.costs, band, {}).motion;
            for (int y = band.top; y < band.bottom; ++y)
                for (int piece = 0; piece < pieces; ++piece) {
                    if (!pair.after->PieceTextured(y, piece)) continue;
                    PieceCounts& count = counts[static_cast<std::size_t>(y * pieces + piece)];
                    ++count.textured;
                    count.agreed +=
                        PieceMismatches(*pair.before, *pair.after, y, piece, motion) <= kAgreeing;
                }
        }
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i].textured == 0) continue;
        const double share = counts[i].agreed / static_cast<double>(counts[i].textured);
        const auto y = static_cast<int>(i) / pieces, piece = static_cast<int>(i) % pieces;
        weights.Set(y, piece,
                    static_cast<std::uint8_t>(std::lround(weights.At(y, piece) * share * share)));
    }
    return weights;
}

}  // namespace level
