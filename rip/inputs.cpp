#include "rip/inputs.h"

#include <algorithm>

#include "io/message.h"

namespace rip {

Inputs::Inputs(const std::vector<std::string>& files, int standardInput) : files_(files) {
    streams_ = std::find(files.begin(), files.end(), kStandardInput) != files.end();
    if (streams_) stream_.emplace(standardInput, "standard input");
}

std::optional<Input> Inputs::Next() {
    while (file_ < files_.size()) {
        if (files_[file_] != kStandardInput) {
            Input input;
            input.order = order_++;
            input.name = files_[file_];
            input.path = files_[file_++];
            return input;
        }
        // A second "-" finds the stream at its end.
        std::optional<StreamPicture> picture = stream_->Next();
        if (!picture) {
            ++file_;
            continue;
        }
        Input input;
        input.order = order_++;
        input.name = io::Message("-:%zu", ++streamCount_);
        input.damage = std::move(picture->damage);
        // Recordings repeat frames often: a repeat is not decoded again.
        if (input.damage.empty()) {
            input.repeat = picture->bytes == previous_;
            input.repeatOf = previousOrder_;
            if (!input.repeat) {
                previous_ = picture->bytes;
                previousOrder_ = input.order;
                input.bytes = std::move(picture->bytes);
            }
        }
        return input;
    }
    return std::nullopt;
}

}  // namespace rip
