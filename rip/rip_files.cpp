#include "rip/rip_files.h"

#include <malloc.h>

#include <cctype>
#include <new>
#include <optional>
#include <utility>

#include "capture/capture_file.h"
#include "capture/packed_greys.h"
#include "capture/picture_size.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "rip/png.h"
#include "rip/screenshot.h"
#include "tileset/merge_session.h"

namespace rip {
namespace {

using io::Message;

// The reason as the tail of a sentence: "no such file or directory".
std::string Lowered(std::string reason) {
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
    return reason;
}

// What `step` makes of a file, or BadScreenshot saying why it makes nothing.
// Each file is its own guard: nothing about one file stops the run.
template <typename Step>
auto Guarded(const Step& step) {
    try {
        return step();
    } catch (const io::FileError& error) {
        throw BadScreenshot(Lowered(error.Reason()));
    } catch (const PngError& error) {
        throw BadScreenshot(error.what());
    } catch (const capture::PictureTooLarge& error) {
        throw BadScreenshot(Lowered(error.what()));
    } catch (const std::bad_alloc&) {
        throw BadScreenshot("out of memory");
    }
}

// Memory for the displays of files that wait for the end of the run: about
// 6 KB a display in the greys, 90 KB one in other colours (--exact). Those
// beyond are read again.
constexpr std::size_t kMostWaitingBytes = 32 << 20;

// A file that waits for the end of the run, with its display if kept.
class Waiting {
public:
    Waiting(std::size_t index, std::optional<Display> display) : index_(index) {
        if (display) packed_ = capture::PackedGreys::Pack(display->picture);
        if (packed_) display->picture = {};
        display_ = std::move(display);
    }
    std::size_t Index() const { return index_; }
    std::size_t Bytes() const {
        if (packed_) return packed_->Bytes();
        if (!display_) return 0;
        const capture::Picture& picture = display_->picture;
        return static_cast<std::size_t>(picture.Width()) * picture.Height() *
               sizeof(capture::PixelWord);
    }
    std::optional<Display> Take() {
        if (packed_) display_->picture = packed_->Unpack();
        return std::move(display_);
    }

private:
    std::size_t index_;
    std::optional<Display> display_;
    std::optional<capture::PackedGreys> packed_;
};

// Every picture allocates and frees the same few buffers of 100 KB and more.
// By default the C library hands such memory back to the kernel after each
// picture and then faults it in again: a tenth of a plain rip's time.
constexpr int kKeptFreeMemory = 64 << 20;

void KeepFreedMemory() {
    ::mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    ::mallopt(M_MMAP_THRESHOLD, kKeptFreeMemory);
}

struct Tally {
    std::size_t ripped = 0, skipped = 0, fresh = 0;
};

std::string Summary(const Tally& tally, std::size_t files, std::size_t blocks,
                    const std::vector<Palette>& palettes) {
    std::string summary =
        Message("Ripped %zu of %zu file%s: %zu new block%s, %zu in the tile set", tally.ripped,
                files, Plural(files), tally.fresh, Plural(tally.fresh), blocks);
    if (tally.skipped != 0) summary += Message("; %zu skipped", tally.skipped);
    if (palettes.size() > 1) {
        summary += Message("; %zu palettes met (", palettes.size());
        for (std::size_t i = 0; i < palettes.size(); ++i) {
            if (i != 0) summary += "; ";
            summary += Describe(palettes[i]);
        }
        summary += "): one tile set of two games is usually a mistake";
    }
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
    KeepFreedMemory();
    bool waitSaid = false;  // once a run, however often it waits
    tileset::MergeSession session(options.directory, [&] {
        if (!std::exchange(waitSaid, true)) console.Problem(WaitingForTileSet());
    });
    const std::size_t files = options.files.size();
    Tally tally;
    RunContext run;
    run.known = [&](std::span<const std::byte, io::kBlockBytes> block) {
        return session.Holds(block);
    };
    if (options.alignFound)
        session.ForEachStored(
            [&](std::span<const std::byte> blocks) { run.knownTiles.Add(blocks); });
    // Only the last capture stays in mosaro.bin, so it is written once, after
    // the loop (or before a stop), rather than replaced for every file.
    std::vector<std::byte> lastCapture;
    std::size_t lastIndex = 0;
    // A file whose grid nothing decided waits for the end of the run, when the
    // tile set knows more; then it is ripped as it is decided, or as undecided.
    std::vector<Waiting> later;
    std::size_t waitingBytes = 0;
    const auto ripOne = [&](std::size_t index, std::optional<Display> display, bool mayWait) {
        const std::string& file = options.files[index];
        Ripped ripped;
        try {
            if (!display)
                display = Guarded([&] { return PrepareDisplay(ReadPngFile(file), options, run); });
            ripped = Guarded([&] { return RipDisplay(*display, options, run, mayWait); });
        } catch (const BadScreenshot& error) {
            console.Problem(Message("%s: skipped: %s", Quoted(file).c_str(), error.what()));
            ++tally.skipped;
            return;
        }
        if (ripped.undecided && mayWait) {
            Waiting waiting(index, std::move(display));
            if (waitingBytes + waiting.Bytes() > kMostWaitingBytes) waiting = {index, std::nullopt};
            waitingBytes += waiting.Bytes();
            return later.push_back(std::move(waiting));
        }
        for (const auto& warning : ripped.warnings)
            console.Problem(Message("%s: warning: %s", Quoted(file).c_str(), warning.c_str()));
        const std::size_t fresh = session.Merge(ripped.capture);
        if (options.alignFound) run.knownTiles.Add(ripped.capture);
        if (lastCapture.empty() || index >= lastIndex)
            lastCapture = std::move(ripped.capture), lastIndex = index;
        ++tally.ripped;
        tally.fresh += fresh;
        std::string found;
        if (!ripped.found.empty()) found = " (" + ripped.found + ")";
        console.Line(Message("%s: %zu new block%s, %zu in the tile set%s", Quoted(file).c_str(),
                             fresh, Plural(fresh), session.BlockCount(), found.c_str()));
    };
    try {
        for (std::size_t done = 0; done < files; ++done) {
            console.Progress(done, files);
            ripOne(done, std::nullopt, options.alignFound);
        }
        run.lastTry = true;
        for (Waiting& waiting : later) ripOne(waiting.Index(), waiting.Take(), false);
        session.Finish();
        if (!lastCapture.empty()) capture::WriteCaptureFile(lastCapture, options.directory);
    } catch (const io::FileError& error) {
        console.Problem(FromProgram(Message("%s; stopped after %zu of %zu files", error.what(),
                                            tally.ripped + tally.skipped, files)));
        KeepLastCapture(lastCapture, options.directory);
        return 1;
    }
    console.Line(Summary(tally, files, session.BlockCount(), run.palettes.Met()));
    return tally.skipped == 0 ? 0 : 1;
}

}  // namespace rip
