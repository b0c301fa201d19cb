/*
 * Keeps a run's lines and its progress bar from mixing on a terminal. Lines and problems first
 * clear the bar, which redraws itself over one terminal line, and a flag remembers whether there
 * is a bar to clear. A small state machine quotes names that hold control characters.
 */
#include "rip/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/formats.h"
#include "io/message.h"
#include "video/frame.h"

namespace rip {
namespace {

constexpr std::size_t kBarWidth = 40;

bool IsControl(char c) {
    // Without the cast, a platform with signed char would count the bytes of non-ASCII letters,
    // negative there, as controls.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// One control character as the shell's $'...' writes it.
std::string Escaped(char c) {
    static constexpr std::string_view kLetters = "abtnvfr";  // \a is 7 ... \r is 13
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 7 && byte <= 13) return std::string{'\\', kLetters[byte - 7]};
    char octal[8];
    // Three digits even for small values, so that a digit after it in the name stays apart: byte 1
    // before '2' gives \0012.
    std::snprintf(octal, sizeof octal, "\\%03o", byte);
    return octal;
}

}  // namespace

std::string Quoted(std::string_view name) {
    if (std::none_of(name.begin(), name.end(), IsControl)) return std::string(name);
    std::string quoted;
    enum { kOutside, kInQuotes, kInEscapes } state = kOutside;
    const auto close = [&] {
        if (state != kOutside) quoted += '\'';
        state = kOutside;
    };
    // Each kind of character closes the quotes it cannot stand in: it's and a newline become
    // 'it'\''s'$'\n'. Backslashes stay literal, since plain characters only go inside '...'.
    for (const char c : name) {
        if (IsControl(c)) {
            if (state != kInEscapes) close(), quoted += "$'", state = kInEscapes;
            quoted += Escaped(c);
        } else if (c == '\'') {
            close();
            quoted += "\\'";
        } else {
            if (state != kInQuotes) close(), quoted += '\'', state = kInQuotes;
            quoted += c;
        }
    }
    close();
    return quoted;
}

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
    DrawBar(static_cast<double>(done) / static_cast<double>(total),
            std::to_string(done) + '/' + std::to_string(total) + " files");
}

void Console::VideoProgress(double at, double length, double framesPerSecond, double secondsLeft) {
    if (!showProgress_) return;
    // Whole seconds: the bar is redrawn often, and "00:01:02" reads at a glance.
    auto time = [](double seconds) { return video::TimeOf(std::floor(seconds)).substr(0, 8); };
    std::string text = time(at);
    if (length > 0) text += " of " + time(length);
    if (framesPerSecond >= 0) text += io::Message(", %.0f frames/s", framesPerSecond);
    if (length > 0 && secondsLeft >= 0) text += ", " + time(secondsLeft) + " left";
    // Capped, since a share above 1 would make DrawBar's padding, an unsigned difference, wrap to
    // a huge length. Without a length the bar stays empty.
    DrawBar(length > 0 ? std::min(at / length, 1.0) : 0, text);
}

void Console::DrawBar(double share, const std::string& text) {
    const auto filled = static_cast<std::size_t>(static_cast<double>(kBarWidth) * share);
    // The closing escape erases what a longer text before left at the end of the line.
    err_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, ' ') << "] "
         << text << "\x1b[K";
    err_.flush();
    barShown_ = true;
}

void Console::ClearBar() {
    // With no bar shown nothing is written, which keeps escapes out of an err that is no terminal.
    if (!barShown_) return;
    err_ << "\r\x1b[K";
    err_.flush();
    barShown_ = false;
}

}  // namespace rip
