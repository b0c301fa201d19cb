#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "registration/lanes.h"
#include "registration/plane_frame.h"

namespace registration {

// How far a frame's picture moved from the frame before: pixel x, y of the
// later frame shows what pixel x + dx, y + dy of the earlier one showed.
struct Motion {
    int dx = 0, dy = 0;
    bool operator==(const Motion&) const = default;
};

// How much each piece of kPiece pixels of each line counts against a motion,
// from 0 to kFull: the session learns which pieces show the background.
class PieceWeights {
public:
    static constexpr int kPiece = PlaneFrame::kPiece;
    static constexpr std::uint8_t kFull = 8;
    PieceWeights(int lines, int width)
        : pieces_((width + kPiece - 1) / kPiece),
          words_((pieces_ + lanes::kLanes - 1) / lanes::kLanes),
          weights_(static_cast<std::size_t>(lines * pieces_), kFull),
          lanes_(static_cast<std::size_t>(lines * words_)) {
        for (int y = 0; y < lines; ++y)
            for (int piece = 0; piece < pieces_; ++piece) Set(y, piece, kFull);
    }
    int Pieces() const { return pieces_; }
    std::uint8_t At(int y, int piece) const { return weights_[Index(y, piece)]; }
    void Set(int y, int piece, std::uint8_t weight) {
        weights_[Index(y, piece)] = weight;
        const int shift = piece % lanes::kLanes * kPiece;
        std::uint64_t& lanes = lanes_[static_cast<std::size_t>(y * words_ + piece / lanes::kLanes)];
        lanes = (lanes & ~(std::uint64_t{0xFFFF} << shift)) | std::uint64_t{weight} << shift;
    }
    // The weights of the pieces in word `word` of line y's planes, each in
    // its 16-bit lane: 0 past the line.
    std::uint64_t Lanes(int y, int word) const {
        return word < words_ ? lanes_[static_cast<std::size_t>(y * words_ + word)] : 0;
    }
    // Line y's lanes, a word for each word of its planes; line y + 1's follow.
    const std::uint64_t* LineLanes(int y) const {
        return &lanes_[static_cast<std::size_t>(y * words_)];
    }
    // What the pieces of line y that `frame` shows textured weigh, all told.
    int TexturedWeight(const PlaneFrame& frame, int y) const {
        int weight = 0;
        for (int piece = 0; piece < pieces_; ++piece)
            if (frame.PieceTextured(y, piece)) weight += At(y, piece);
        return weight;
    }

private:
    std::size_t Index(int y, int piece) const {
        return static_cast<std::size_t>(y * pieces_ + piece);
    }
    int pieces_, words_;
    std::vector<std::uint8_t> weights_;
    std::vector<std::uint64_t> lanes_;  // the same, four to a word as Lanes gives them
};

// For every line of a later frame and every motion up to `radius` pixels each
// way, how many of the line's pixels differ from the earlier frame moved so,
// scaled to a whole line's width: a motion sideways compares fewer pixels.
class PairCosts {
public:
    static constexpr std::uint16_t kNone = UINT16_MAX;  // the line moved off the frame

    // With `weights`, Robust counts each piece by its weight. The motions
    // looked at lie within `radius` of `center` each way; only the lines
    // `top` to `bottom` - 1 are costed (the others cost kNone, weigh
    // nothing and say nothing: Weighed is 0).
    PairCosts(const PlaneFrame& before, const PlaneFrame& after, int radius,
              const PieceWeights* weights = nullptr, Motion center = {}, int top = 0,
              int bottom = -1);

    int Lines() const { return lines_; }
    int Width() const { return width_; }
    int Radius() const { return radius_; }
    int Candidates() const { return side_ * side_; }
    Motion Center() const { return center_; }
    Motion MotionOf(int k) const {
        return {center_.dx + k % side_ - radius_, center_.dy + k / side_ - radius_};
    }
    int IndexOf(Motion motion) const {
        return (motion.dy - center_.dy + radius_) * side_ + motion.dx - center_.dx + radius_;
    }
    bool Holds(Motion motion) const {
        return std::abs(motion.dx - center_.dx) <= radius_ &&
               std::abs(motion.dy - center_.dy) <= radius_;
    }
    std::uint16_t Cost(int y, int k) const { return costs_[Stored(y, k)]; }
    // The line's cost counted piece by piece, each piece counting up to
    // kPieceCap mismatches: a sprite over a blank stretch of the line weighs no
    // more than the few pieces it covers.
    std::uint16_t Robust(int y, int k) const { return robust_[Stored(y, k)]; }
    static constexpr int kPieceCap = lanes::kPieceCap;

    // The cheapest of a line's costs.
    std::uint16_t Least(int y) const { return least_[static_cast<std::size_t>(y)]; }
    // What line y's textured pieces weigh, all told: how much it can tell.
    int Weight(int y) const { return weight_[static_cast<std::size_t>(y)]; }
    std::uint16_t LeastRobust(int y) const { return leastRobust_[static_cast<std::size_t>(y)]; }
    // Robust, with a line that moved off the frame counted as its cheapest:
    // it says nothing for or against the motion.
    std::uint16_t Weighed(int y, int k) const {
        const std::uint16_t cost = Robust(y, k);
        return cost == kNone ? LeastRobust(y) : cost;
    }

private:
    // Where motion k of line y is kept: a line's motions column by column
    // (a dx's dy one after another), as they are counted.
    std::size_t Stored(int y, int k) const {
        return static_cast<std::size_t>(y * Candidates() + k % side_ * side_ + k / side_);
    }
    int lines_, width_, radius_, side_;
    Motion center_;
    // Each line's motions side by side (Stored); every entry is written.
    std::unique_ptr<std::uint16_t[]> costs_;
    std::unique_ptr<std::uint16_t[]> robust_;
    std::vector<std::uint16_t> least_;
    std::vector<std::uint16_t> leastRobust_;
    std::vector<int> weight_;
};

}  // namespace registration
