#pragma once

#include <limits>
#include <vector>

namespace video {

// Which frames of a video may be drawn from what damage took. A frame is
// decoded from the key frame before it on; damage spoils every frame from
// the key frame before the damaged packet to the first key frame read after
// the damage was found. Frames come out of a decoder that works on every
// core many packets after they were read, so the stretch is told by the
// frames' times, not by when they come out.
class DamagedStretches {
public:
    // A packet read, in decoding order, with its frame's time.
    void Read(double seconds, bool key);
    // A frame came out: the packets of frames up to it are decoded.
    void Decoded(double seconds);
    // Damage found in the container after the packets read so far.
    void InContainer();
    // Damage found in decoding: in a frame at `seconds`, or in a packet not
    // yet decoded.
    void InDecoding(double seconds);
    // The decoder let go of the frames it held (a seek).
    void Flushed() { pending_.clear(); }
    // Whether a frame at `seconds` may show damage.
    bool Spoils(double seconds) const;

private:
    static constexpr double kOpen = std::numeric_limits<double>::infinity();
    void From(double from, double to);
    // The earliest of `seconds` and the frames not yet decoded.
    double Oldest(double seconds) const;
    // The last key frame read at or before `seconds`; none: the video's start.
    double KeyBefore(double seconds) const;

    struct Stretch {
        double from, to;  // to is kOpen until a key frame is read after the damage
    };
    std::vector<Stretch> stretches_;
    std::vector<double> keys_;     // key frames read, in order: a few back
    std::vector<double> pending_;  // frames read and not yet decoded
};

}  // namespace video
