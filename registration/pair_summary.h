#pragma once

#include <cstdint>
#include <vector>

#include "registration/pair_costs.h"
#include "registration/plane_frame.h"

namespace registration {

// What band finding keeps of a pair's costs: line by line, whether it moved
// (standing still costs more than its cheapest motion), which motion is the
// cheapest robustly, and its weighed costs at each motion that is the
// cheapest of some textured line. A pair's full costs are many times that.
class PairSummary {
public:
    // From the pair's costs at radius `radius` under `weights`, counted at
    // every motion for the lines that tell a motion (textured) and those
    // that some motion moves off the frame: the others are counted at the
    // motions kept alone.
    PairSummary(const PlaneFrame& before, const PlaneFrame& after, int radius,
                const PieceWeights& weights);

    // The motions the costs looked at: within Radius() of Center() each way.
    int Radius() const { return numbering_.radius; }
    Motion Center() const { return numbering_.center; }
    Motion MotionOf(int k) const { return numbering_.MotionOf(k); }
    int IndexOf(Motion motion) const { return numbering_.IndexOf(motion); }
    // Whether line y costs more standing still than at its cheapest motion.
    bool Moved(int y) const { return moved_[static_cast<std::size_t>(y)]; }
    // The first motion at which line y's robust cost is its least.
    int Cheapest(int y) const { return cheapest_[static_cast<std::size_t>(y)]; }
    // PairCosts::Weighed of every line at motion k, line by line: for
    // standing still and for every motion that is Cheapest for some textured
    // line.
    const std::uint16_t* Weighed(int k) const;

private:
    // The numbering of the motions the costs looked at.
    struct Numbering {
        int radius = 0, side = 1;
        Motion center;
        Motion MotionOf(int k) const {
            return {center.dx + k % side - radius, center.dy + k / side - radius};
        }
        int IndexOf(Motion m) const {
            return (m.dy - center.dy + radius) * side + m.dx - center.dx + radius;
        }
    } numbering_;
    int lines_;
    std::vector<bool> moved_;
    std::vector<int> cheapest_;
    std::vector<int> kept_;               // the motions whose costs are kept
    std::vector<std::uint16_t> weighed_;  // a kept motion's lines after another's
};

}  // namespace registration
