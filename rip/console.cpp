#include "rip/console.h"

namespace rip {
namespace {

constexpr std::size_t kBarWidth = 40;

}  // namespace

void Console::Line(const std::string& text) {
    ClearBar();
    out_ << text << '\n';
    out_.flush();
    Progress(done_, total_);
}

void Console::Problem(const std::string& text) {
    ClearBar();
    err_ << text << '\n';
    err_.flush();
    Progress(done_, total_);
}

void Console::Progress(std::size_t done, std::size_t total) {
    done_ = done;
    total_ = total;
    if (!showProgress_ || total == 0) return;
    const std::size_t filled = kBarWidth * done / total;
    err_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, ' ') << "] "
         << done << '/' << total << " files";
    err_.flush();
    barShown_ = true;
}

void Console::ClearBar() {
    if (!barShown_) return;
    err_ << "\r\x1b[K";
    err_.flush();
    barShown_ = false;
}

}  // namespace rip
