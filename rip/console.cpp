#include "rip/console.h"

#include "io/formats.h"

namespace rip {
namespace {

constexpr std::size_t kBarWidth = 40;

}  // namespace

std::string FromProgram(const std::string& text) {
    return std::string(kProgramName) + ": " + text;
}

std::string WaitingForTileSet() {
    return FromProgram(std::string("waiting for ") + io::kTileSetFileName +
                       ", which another rip is merging into");
}

// A line takes the bar's place; the next file's progress draws it again.
void Console::Line(const std::string& text) {
    ClearBar();
    out_ << text << '\n';
    out_.flush();
}

void Console::Problem(const std::string& text) {
    ClearBar();
    err_ << text << '\n';
    err_.flush();
}

void Console::Progress(std::size_t done, std::size_t total) {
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
