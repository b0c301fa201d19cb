#include "level/pair_costs.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace level {
namespace {

// The bits of pixels 0 to width - 1 that still have a pixel after moving by dx.
std::vector<std::uint64_t> OverlapMask(int width, int words, int dx) {
    std::vector<std::uint64_t> mask(static_cast<std::size_t>(words));
    for (int x = std::max(0, -dx); x < std::min(width, width - dx); ++x)
        mask[static_cast<std::size_t>(x / 64)] |= std::uint64_t{1} << (x % 64);
    return mask;
}

}  // namespace

PairCosts::PairCosts(const PlaneFrame& before, const PlaneFrame& after, int radius,
                     const PieceWeights* weights, Motion center)
    : lines_(after.Height()),
      width_(after.Width()),
      radius_(radius),
      side_(2 * radius + 1),
      center_(center),
      costs_(static_cast<std::size_t>(lines_ * side_ * side_), kNone),
      robust_(costs_.size(), kNone),

      least_(static_cast<std::size_t>(lines_), kNone),
      leastRobust_(least_.size(), kNone),
      weight_(least_.size(), 0) {
    const int width = after.Width(), words = after.Words();
    constexpr int kPiece = PieceWeights::kPiece;
    const int pieces = (width + kPiece - 1) / kPiece;
    for (int y = 0; y < lines_; ++y)
        for (int piece = 0; piece < pieces; ++piece)
            if (after.PieceTextured(y, piece, kPiece))
                weight_[static_cast<std::size_t>(y)] +=
                    weights ? weights->At(y, piece) : PieceWeights::kFull;
    // Every line of the earlier frame, shifted by each dx once.
    std::vector<std::uint64_t> low(static_cast<std::size_t>(side_ * lines_ * words)),
        high(low.size());
    for (int i = 0; i < side_; ++i)
        for (int y = 0; y < lines_; ++y) {
            const std::size_t at = static_cast<std::size_t>((i * lines_ + y) * words);
            before.Shifted(y, center.dx + i - radius, &low[at], &high[at]);
        }
    for (int i = 0; i < side_; ++i) {
        const int dx = center.dx + i - radius;
        const std::vector<std::uint64_t> mask = OverlapMask(width, words, dx);
        const int overlap = width - std::abs(dx);
        for (int y = 0; y < lines_; ++y)
            for (int dy = center.dy - radius; dy <= center.dy + radius; ++dy) {
                const int from = y + dy;
                if (from < 0 || from >= lines_) continue;
                const std::size_t at = static_cast<std::size_t>((i * lines_ + from) * words);
                const int k = IndexOf({dx, dy});
                int differ = 0, robust = 0;
                for (int w = 0; w < words; ++w) {
                    const std::uint64_t bits =
                        ((after.Low(y)[w] ^ low[at + w]) | (after.High(y)[w] ^ high[at + w])) &
                        mask[static_cast<std::size_t>(w)];
                    differ += std::popcount(bits);
                    for (int bit = 0; bit < 64 && w * 64 + bit < width; bit += kPiece) {
                        const int piece = (w * 64 + bit) / kPiece;
                        const int count =
                            std::popcount((bits >> bit) & ((std::uint64_t{1} << kPiece) - 1));
                        const int weight = weights ? weights->At(y, piece) : PieceWeights::kFull;
                        robust += weight * std::min(count, kPieceCap);
                    }
                }
                const auto cost = static_cast<std::uint16_t>(differ * width / overlap);
                costs_[static_cast<std::size_t>(y * Candidates() + k)] = cost;
                robust_[static_cast<std::size_t>(y * Candidates() + k)] =
                    static_cast<std::uint16_t>(robust);
                least_[static_cast<std::size_t>(y)] =
                    std::min(least_[static_cast<std::size_t>(y)], cost);
                leastRobust_[static_cast<std::size_t>(y)] = std::min(
                    leastRobust_[static_cast<std::size_t>(y)], static_cast<std::uint16_t>(robust));
            }
    }
}

}  // namespace level
