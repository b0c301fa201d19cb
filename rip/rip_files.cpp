#include "rip/rip_files.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "rip/png.h"
#include "rip/screenshot.h"
#include "tileset/merge_session.h"

namespace rip {
namespace {

using io::Message;

std::string Reason(int error) {
    std::string reason = std::strerror(error);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
    return reason;
}

std::vector<std::byte> ReadScreenshotFile(const std::string& file) {
    try {
        auto bytes = io::ReadWholeFile(file);
        if (!bytes) throw BadScreenshot(Reason(ENOENT));
        return std::move(*bytes);
    } catch (const io::FileError& error) {
        throw BadScreenshot(Reason(error.Code()));
    }
}

Ripped RipFile(const std::string& file, const RipOptions& options) {
    const auto bytes = ReadScreenshotFile(file);
    try {
        return RipScreenshot(DecodePng(bytes), options);
    } catch (const PngError& error) {
        throw BadScreenshot(error.what());
    }
}

struct Tally {
    std::size_t ripped = 0, skipped = 0, fresh = 0;
};

std::string Summary(const Tally& tally, std::size_t files, std::size_t blocks) {
    std::string summary =
        Message("Ripped %zu of %zu file%s: %zu new block%s, %zu in the tile set", tally.ripped,
                files, Plural(files), tally.fresh, Plural(tally.fresh), blocks);
    if (tally.skipped != 0) summary += Message("; %zu skipped", tally.skipped);
    return summary;
}

// After a stop, mosaro.bin still gets the last capture merged, if it can.
void KeepLastCapture(std::span<const std::byte> capture, const std::filesystem::path& directory) {
    if (capture.empty()) return;
    try {
        capture::WriteCaptureFile(capture, directory);
    } catch (const io::FileError&) {
        // The stop has been reported; this is the same trouble or a lesser one.
    }
}

}  // namespace

int RipFiles(const RipOptions& options, Console& console) {
    tileset::MergeSession session(options.directory, [&] { console.Problem(WaitingForTileSet()); });
    const std::size_t files = options.files.size();
    Tally tally;
    // Only the last capture stays in mosaro.bin, so it is written once, after
    // the loop (or before a stop), rather than replaced for every file.
    std::vector<std::byte> lastCapture;
    try {
        for (std::size_t done = 0; done < files; ++done) {
            console.Progress(done, files);
            const std::string& file = options.files[done];
            Ripped ripped;
            try {
                ripped = RipFile(file, options);
            } catch (const BadScreenshot& error) {
                console.Problem(Message("%s: skipped: %s", file.c_str(), error.what()));
                ++tally.skipped;
                continue;
            }
            for (const auto& warning : ripped.warnings)
                console.Problem(Message("%s: warning: %s", file.c_str(), warning.c_str()));
            const std::size_t fresh = session.Merge(ripped.capture);
            lastCapture = std::move(ripped.capture);
            ++tally.ripped;
            tally.fresh += fresh;
            console.Line(Message("%s: %zu new block%s, %zu in the tile set", file.c_str(), fresh,
                                 Plural(fresh), session.BlockCount()));
        }
        session.Finish();
        if (!lastCapture.empty()) capture::WriteCaptureFile(lastCapture, options.directory);
    } catch (const io::FileError& error) {
        console.Problem(FromProgram(Message("%s; stopped after %zu of %zu files", error.what(),
                                            tally.ripped + tally.skipped, files)));
        KeepLastCapture(lastCapture, options.directory);
        return 1;
    }
    console.Line(Summary(tally, files, session.BlockCount()));
    return tally.skipped == 0 ? 0 : 1;
}

}  // namespace rip
