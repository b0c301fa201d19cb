#include "video/damaged_stretches.h"

#include <algorithm>

namespace video {

void DamagedStretches::Read(double seconds, bool key) {
    pending_.push_back(seconds);
    if (!key) return;
    for (Stretch& stretch : stretches_)
        if (stretch.to == kOpen) stretch.to = seconds;
    keys_.push_back(seconds);
}

void DamagedStretches::Decoded(double seconds) {
    std::erase_if(pending_, [seconds](double read) { return read <= seconds; });
    // Keys older than the one the frames still to come are drawn from are
    // asked for no more.
    const double oldest = Oldest(seconds);
    const auto first =
        std::find_if(keys_.rbegin(), keys_.rend(), [oldest](double key) { return key <= oldest; });
    if (first != keys_.rend()) keys_.erase(keys_.begin(), first.base() - 1);
}

void DamagedStretches::InContainer() { From(keys_.empty() ? -kOpen : keys_.back(), kOpen); }

void DamagedStretches::InDecoding(double seconds) {
    // A key frame read after the damaged one already starts afresh.
    const auto after =
        std::find_if(keys_.begin(), keys_.end(), [seconds](double key) { return key > seconds; });
    From(KeyBefore(Oldest(seconds)), after == keys_.end() ? kOpen : *after);
}

bool DamagedStretches::Spoils(double seconds) const {
    return std::any_of(stretches_.begin(), stretches_.end(), [seconds](const Stretch& stretch) {
        return seconds >= stretch.from && seconds < stretch.to;
    });
}

void DamagedStretches::From(double from, double to) {
    // Damage within a stretch still open widens it.
    for (Stretch& stretch : stretches_)
        if (stretch.to == kOpen && to == kOpen) {
            stretch.from = std::min(stretch.from, from);
            return;
        }
    stretches_.push_back({from, to});
}

double DamagedStretches::Oldest(double seconds) const {
    return pending_.empty() ? seconds
                            : std::min(seconds, *std::min_element(pending_.begin(), pending_.end()));
}

double DamagedStretches::KeyBefore(double seconds) const {
    const auto key =
        std::find_if(keys_.rbegin(), keys_.rend(), [seconds](double k) { return k <= seconds; });
    return key == keys_.rend() ? -kOpen : *key;
}

}  // namespace video
