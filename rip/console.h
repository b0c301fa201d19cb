#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace rip {

inline constexpr const char* kProgramName = "mosaro-rip";

// A message of the program as a whole rather than of one file: "mosaro-rip: text".
std::string FromProgram(const std::string& text);

// A file name as it can be shown on one line: as it is, or, when it holds
// control characters, quoted for the shell as the GNU tools quote it
// ('a'$'\n''b'), so that nothing reaches the terminal raw.
std::string Quoted(std::string_view name);

// Said before waiting for the lock that another merge holds on the tile set.
std::string WaitingForTileSet();

inline const char* Plural(std::size_t count) {
    return count == 1 ? "" : "s";
}

// Where a run reports: one line a file on `out`, problems on `err`, and a
// progress bar on `err` when it is a terminal. Lines never mix with the bar,
// and the bar is gone when the console is.
class Console {
public:
    Console(std::ostream& out, std::ostream& err, bool showProgress)
        : out_(out), err_(err), showProgress_(showProgress) {}
    ~Console() { ClearBar(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Line(const std::string& text);
    void Problem(const std::string& text);
    void Progress(std::size_t done, std::size_t total);
    // A video's: where it is, of how long, how fast it goes and how long is
    // left (each left out when below 0: not known yet).
    void VideoProgress(double at, double length, double framesPerSecond, double secondsLeft);

private:
    void ClearBar();
    void DrawBar(double share, const std::string& text);

    std::ostream& out_;
    std::ostream& err_;
    bool showProgress_;
    bool barShown_ = false;
};

}  // namespace rip
