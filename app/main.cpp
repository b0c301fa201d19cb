#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "app/application.h"

namespace {

// Whether Qt has somewhere to show the window. Without a display it would end
// in an abort that talks of reinstalling; a platform asked for by name (the
// tests' offscreen one) is left to Qt.
bool HasDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr) return false;
    const std::string_view name(platform);
    return !name.empty() && !name.starts_with("xcb") && !name.starts_with("wayland");
}

}  // namespace

int main(int argc, char* argv[]) {
    // Past a file-size limit a write then fails with EFBIG, which is reported and
    // cut back, instead of the signal ending the process half-way.
    ::signal(SIGXFSZ, SIG_IGN);
    StartOptions options;
    try {
        options = ParseStartOptions(std::span<const char* const>(argv + 1, argv + argc));
    } catch (const StartError& error) {
        std::fprintf(stderr, "mosaro: %s\n%s", error.what(), StartUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(StartUsage().c_str(), stdout);
        return 0;
    }
    if (!HasDisplay()) {
        // The window never opened: a failure, not the closed window's status 0.
        std::fputs("Mosaro needs a display: set DISPLAY or WAYLAND_DISPLAY\n", stderr);
        return 1;
    }
    return RunMosaro(argv[0], options);
}
