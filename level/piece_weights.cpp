#include "level/piece_weights.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "level/tracks.h"

namespace level {
namespace {

// A piece is kept in place when it did not move along the way the frame
// moved in at least this share of the pairs that show it, and in this many.
constexpr double kKeptShare = 0.9;
constexpr int kLeastSeen = 5;

struct PieceCounts {
    int moving = 0, kept = 0;
};

// The fastest motion that enough textured pieces of the moving lines fit
// best: the playfield's, even where a slower far background has more pieces.
Motion FastestMotion(const PairLook& pair, const PieceWeights& weights, const Band& moving) {
    constexpr int kLeastPieces = 6;
    const int pieces = weights.Pieces();
    std::map<std::pair<int, int>, int> counts;
    for (int y = moving.top; y < moving.bottom; ++y)
        for (int piece = 0; piece < pieces; ++piece)
            if (weights.At(y, piece) != 0 &&
                pair.after->PieceTextured(y, piece, PieceWeights::kPiece)) {
                const Motion best = pair.best[static_cast<std::size_t>(y * pieces + piece)];
                ++counts[{best.dx, best.dy}];
            }
    Motion fastest{};
    for (const auto& [motion, count] : counts) {
        const Motion m{motion.first, motion.second};
        if (count >= kLeastPieces &&
            std::abs(m.dx) + std::abs(m.dy) > std::abs(fastest.dx) + std::abs(fastest.dy))
            fastest = m;
    }
    return fastest;
}

}  // namespace

PieceWeights TextureWeights(std::span<const std::unique_ptr<PlaneFrame>> frames, int power) {
    if (frames.empty()) return PieceWeights(0, 0);
    const int height = frames.front()->Height();
    PieceWeights weights(height, frames.front()->Width());
    const int pieces = weights.Pieces();
    std::vector<int> textured(static_cast<std::size_t>(height * pieces));
    for (const auto& frame : frames)
        for (int y = 0; y < height; ++y)
            for (int piece = 0; piece < pieces; ++piece)
                textured[static_cast<std::size_t>(y * pieces + piece)] +=
                    frame->PieceTextured(y, piece, PieceWeights::kPiece);
    for (int y = 0; y < height; ++y)
        for (int piece = 0; piece < pieces; ++piece) {
            const double share = textured[static_cast<std::size_t>(y * pieces + piece)] /
                                 static_cast<double>(frames.size());
            weights.Set(y, piece,
                        static_cast<std::uint8_t>(
                            std::lround(std::pow(share, power) * PieceWeights::kFull)));
        }
    return weights;
}

PieceWeights WithoutKept(PieceWeights weights, std::span<const PairLook> pairs,
                         const Band& moving) {
    const int pieces = weights.Pieces();
    std::vector<PieceCounts> counts;
    for (const PairLook& pair : pairs) {
        const int lines = pair.costs.Lines();
        counts.resize(static_cast<std::size_t>(lines * pieces));
        const Motion frame = FastestMotion(pair, weights, moving);
        if (frame == Motion{}) continue;
        for (int y = moving.top; y < moving.bottom; ++y)
            for (int piece = 0; piece < pieces; ++piece) {
                if (!pair.after->PieceTextured(y, piece, PieceWeights::kPiece)) continue;
                const Motion own = pair.best[static_cast<std::size_t>(y * pieces + piece)];
                PieceCounts& count = counts[static_cast<std::size_t>(y * pieces + piece)];
                ++count.moving;
                // Not moving along the way the frame moved.
                count.kept += (frame.dx == 0 || own.dx == 0) && (frame.dy == 0 || own.dy == 0);
            }
    }
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i].moving >= kLeastSeen && counts[i].kept >= kKeptShare * counts[i].moving)
            weights.Set(static_cast<int>(i) / pieces, static_cast<int>(i) % pieces, 0);
    return weights;
}

}  // namespace level
