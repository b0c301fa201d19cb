#include "rip/rip_files.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "capture/capture_file.h"
#include "capture/packed_greys.h"
#include "capture/picture_size.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "level/placement.h"
#include "rip/inputs.h"
#include "rip/level_file.h"
#include "rip/ordered_work.h"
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

// What a worker makes of a picture: its display cut out, or nothing for a
// damaged stretch or a repeat; BadScreenshot says why a picture has none.
std::optional<Display> CutOut(const Input& input, const RipOptions& options, bool weigh) {
    if (!input.damage.empty() || input.repeat) return std::nullopt;
    return Guarded([&] {
        Display display =
            CutOutDisplay(input.path ? ReadPngFile(*input.path) : DecodePng(input.bytes), options);
        if (weigh && display.tiles) WeighRepetition(*display.tiles);
        return display;
    });
}

// Memory for the displays of files that wait for the end of the run: about
// 6 KB a display in the greys, 90 KB one in other colours (--exact). Those
// beyond are read again.
constexpr std::size_t kMostWaitingBytes = 32 << 20;

// A picture that waits for the end of the run, with its display if kept.
class Waiting {
public:
    Waiting(Input input, Display display) : input_(std::move(input)) {
        input_.bytes = {};
        // A display in the greys waits as the words its tiles were worked out
        // from, a sixteenth of its pixels.
        if (display.tiles && display.tiles->greys.AllGrey()) {
            packed_.emplace(std::move(display.tiles->greys));
            display.picture = {};
        }
        display.tiles.reset();  // worked out again, if needed
        display_ = std::move(display);
    }
    const Input& Of() const { return input_; }
    std::size_t Bytes() const {
        if (packed_) return packed_->Bytes();
        if (!display_) return 0;
        const capture::Picture& picture = display_->picture;
        return static_cast<std::size_t>(picture.Width()) * picture.Height() *
               sizeof(capture::PixelWord);
    }
    // Lets the display go when the picture can be read again.
    bool Forget() {
        if (!input_.path) return false;
        display_.reset(), packed_.reset();
        return true;
    }
    // The display kept, with its tiles worked out again if asked.
    std::optional<Display> Take(bool withTiles = false) {
        if (packed_) {
            display_->picture = packed_->Unpack();
            if (withTiles) display_->tiles.emplace(std::move(*packed_));
            packed_.reset();
        } else if (withTiles && display_) {
            display_->tiles.emplace(display_->picture);
        }
        return std::move(display_);
    }
    // Its display again, as a worker makes it: the one kept, with its tiles
    // and what the last look at its grid will likely need of them, given
    // `known` (the tile set so far), or the file cut out anew (its palette
    // still to be chosen). Throws BadScreenshot.
    Display Prepare(const RipOptions& options, const KnownTiles* known) {
        kept_ = display_.has_value();
        if (!kept_) return *CutOut(input_, options, false);
        return Guarded([&] {
            Display display = *Take(known != nullptr);
            if (known) PrepareLastLook(*display.tiles, *known);
            return display;
        });
    }
    bool Kept() const { return kept_; }

private:
    Input input_;
    std::optional<Display> display_;
    std::optional<capture::PackedGreys> packed_;
    bool kept_ = false;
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
    std::size_t seen = 0, ripped = 0, skipped = 0, repeats = 0, fresh = 0;
};

std::string Summary(const Tally& tally, std::size_t blocks, const std::vector<Palette>& palettes) {
    std::string summary =
        Message("Ripped %zu of %zu file%s: %zu new block%s, %zu in the tile set", tally.ripped,
                tally.seen, Plural(tally.seen), tally.fresh, Plural(tally.fresh), blocks);
    if (tally.skipped != 0) summary += Message("; %zu skipped", tally.skipped);
    if (tally.repeats != 0)
        summary += Message("; %zu repeat%s of the picture before, not decoded again", tally.repeats,
                           Plural(tally.repeats));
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

// Whether the pictures' repetition is weighed where they are decoded: when
// most recent pictures needed it, most likely the next will too, and the
// run's thread is spared it; when fewer did, weighing every picture would cost
// more than it spares. Either way every byte is the same.
class WeighAhead {
public:
    void Note(bool needed) { share_ = share_ * (1 - kWeight) + (needed ? kWeight : 0); }
    bool operator()() const { return share_ > kShare; }

private:
    static constexpr double kWeight = 0.1, kShare = 0.5;
    double share_ = 1;  // a run starts with a tile set that knows nothing of it
};

unsigned Threads(const RipOptions& options) {
    if (options.jobs != 0) return static_cast<unsigned>(options.jobs);
    return std::max(1u, std::thread::hardware_concurrency());
}

// The palette a level is drawn in: the first the run met (the one given, if
// any); the greys when it met none (--exact chooses none).
Palette RunPalette(const RunContext& run) {
    const std::vector<Palette>& met = run.palettes.Met();
    return met.empty() ? kExactGreys : met.front();
}

// What --level places: the run's views in the order merged, and how many
// were left out for their grid.
struct LevelViews {
    std::vector<level::View> views;
    std::size_t undecided = 0;
};

int MapTheLevel(const RipOptions& options, const LevelViews& level, const Palette& palette,
                const tileset::MergeSession& session, Console& console) {
    const LevelFiles files(*options.level);
    const level::LevelMap map = level::PlaceViews(level.views);
    if (map.regions.empty()) {
        console.Problem(
            FromProgram(Message("%s: %s", Describe(files, map, level.undecided).c_str(),
                                level.views.empty() ? "no view was ripped; no map written"
                                                    : "no view could be placed; no map written")));
        return 1;
    }
    std::vector<std::byte> tileSet;
    session.ForEachStored([&](std::span<const std::byte> blocks) {
        tileSet.insert(tileSet.end(), blocks.begin(), blocks.end());
    });
    try {
        WriteLevel(files, map, tileSet, palette, options.columns);
        console.Line(Describe(files, map, level.undecided));
    } catch (const io::FileError& error) {
        // The error names the file alone; the map's path says where it went.
        console.Problem(
            FromProgram(Message("%s: %s", Quoted(files.map.string()).c_str(), error.what())));
        return 1;
    }
    return 0;
}

}  // namespace

int RipFiles(const RipOptions& options, Console& console) {
    KeepFreedMemory();
    bool waitSaid = false;  // once a run, however often it waits
    tileset::MergeSession session(options.directory, [&] {
        if (!std::exchange(waitSaid, true)) console.Problem(WaitingForTileSet());
    });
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
    std::size_t lastOrder = 0;
    LevelViews level;
    // A picture whose grid nothing decided waits for the end of the run, when
    // the tile set knows more; then it is ripped as it is decided, or as undecided.
    std::vector<Waiting> later;
    std::size_t waitingBytes = 0;
    WeighAhead weighAhead;
    const auto skip = [&](const Input& input, const std::string& why) {
        console.Problem(Message("%s: skipped: %s", Quoted(input.name).c_str(), why.c_str()));
        ++tally.skipped;
    };
    const auto merge = [&](const Input& input, Ripped ripped) {
        for (const auto& warning : ripped.warnings)
            console.Problem(
                Message("%s: warning: %s", Quoted(input.name).c_str(), warning.c_str()));
        const std::size_t fresh = session.Merge(ripped.capture);
        // What later looks at a grid go by; after the last, nothing.
        if (options.alignFound && !run.looksDone) run.knownTiles.Add(ripped.capture);
        // A view whose grid was not found may not lie on the level's grid.
        if (options.level && ripped.undecided) ++level.undecided;
        if (options.level && !ripped.undecided)
            level.views.push_back(
                ViewOf(ripped.capture, ripped.mode, session.Numbers(ripped.capture)));
        if (lastCapture.empty() || input.order >= lastOrder)
            lastCapture = std::move(ripped.capture), lastOrder = input.order;
        ++tally.ripped;
        tally.fresh += fresh;
        std::string found;
        if (!ripped.found.empty()) found = " (" + ripped.found + ")";
        console.Line(Message("%s: %zu new block%s, %zu in the tile set%s",
                             Quoted(input.name).c_str(), fresh, Plural(fresh), session.BlockCount(),
                             found.c_str()));
    };
    // Rips a display whose palette is chosen; with `waitIn`, one that nothing
    // decides waits there.
    const auto ripOne = [&](Input input, Display display, std::vector<Waiting>* waitIn) {
        Ripped ripped;
        const bool mayWait = waitIn != nullptr;
        try {
            ripped = Guarded([&] { return RipDisplay(display, options, run, mayWait); });
            if (waitIn == &later)
                weighAhead.Note(run.alignment.evidence != Alignment::Evidence::KnownBlocks);
            if (ripped.undecided && mayWait) {
                Waiting waiting(std::move(input), std::move(display));
                if (waitingBytes + waiting.Bytes() <= kMostWaitingBytes || waiting.Forget()) {
                    waitingBytes += waiting.Bytes();
                    return waitIn->push_back(std::move(waiting));
                }
                // Nothing left to keep it in, and it cannot be read again.
                input = waiting.Of();
                display = *waiting.Take();
                ripped = Guarded([&] { return RipDisplay(display, options, run); });
            }
        } catch (const BadScreenshot& error) {
            return skip(input, error.what());
        }
        merge(input, std::move(ripped));
    };
    const auto ripInOrder = [&](Input input, std::optional<Display> display) {
        ++tally.seen;
        if (!input.damage.empty()) return skip(input, input.damage);
        if (input.repeat) {
            ++tally.repeats;
            return console.Line(
                Message("%s: a repeat of the picture before", Quoted(input.name).c_str()));
        }
        try {
            ChoosePalette(*display, options, run);
        } catch (const BadScreenshot& error) {
            return skip(input, error.what());
        }
        ripOne(std::move(input), std::move(*display), options.alignFound ? &later : nullptr);
    };

    Inputs inputs(options.files, options.standardInput);
    std::deque<Input> decoding;  // in order, with their jobs
    const unsigned threads = Threads(options);
    // Pictures decoded ahead of the merge: enough to keep every thread busy,
    // few enough to keep memory small.
    const std::size_t ahead = 4 * static_cast<std::size_t>(threads);
    OrderedWork<std::optional<Display>> work(threads);  // last: its threads go first
    const auto decodeAhead = [&] {
        while (work.Pending() < ahead)
            if (std::optional<Input> input = inputs.Next()) {
                const Input& queued = decoding.emplace_back(std::move(*input));
                work.Submit([&options, &queued, weigh = options.alignFound && weighAhead()] {
                    return CutOut(queued, options, weigh);
                });
            } else {
                break;
            }
    };
    try {
        for (decodeAhead(); work.Pending() != 0; decodeAhead()) {
            console.Progress(tally.seen, inputs.Streams() ? 0 : options.files.size());
            // The job reads its input until it is done: taken out only after.
            std::optional<Display> display;
            std::optional<std::string> bad;
            try {
                display = work.Next();
            } catch (const BadScreenshot& error) {
                bad = error.what();
            }
            Input input = std::move(decoding.front());
            decoding.pop_front();
            if (bad) {
                ++tally.seen;
                skip(input, *bad);
                continue;
            }
            ripInOrder(std::move(input), std::move(display));
        }
        // The waiting pictures made ready again on the threads, ripped in order;
        // those still undecided wait once more, so that the blocks of a grid
        // guessed do not mislead the looks at the others.
        const auto ripAgain = [&](std::vector<Waiting>& waiting, std::vector<Waiting>* waitIn) {
            OrderedWork<Display> again(threads);
            // The last pictures are ripped without another look at their grid.
            // The threads read the tile set as it stands now, a copy: the run
            // adds to it as it goes.
            std::optional<KnownTiles> known;
            if (options.alignFound && !run.looksDone) known = run.knownTiles;
            const KnownTiles* const knownNow = known ? &*known : nullptr;
            std::size_t ready = 0;
            for (Waiting& one : waiting) {
                while (again.Pending() < ahead && ready < waiting.size())
                    again.Submit([&options, knownNow, &next = waiting[ready++]] {
                        return next.Prepare(options, knownNow);
                    });
                try {
                    Display display = again.Next();
                    if (!one.Kept()) ChoosePalette(display, options, run);
                    ripOne(one.Of(), std::move(display), waitIn);
                } catch (const BadScreenshot& error) {
                    skip(one.Of(), error.what());
                }
            }
        };
        run.lastTry = true;
        std::vector<Waiting> undecided;
        waitingBytes = 0;
        ripAgain(later, &undecided);
        later.clear();
        run.looksDone = true;
        ripAgain(undecided, nullptr);
        session.Finish();
        if (!lastCapture.empty()) capture::WriteCaptureFile(lastCapture, options.directory);
    } catch (const io::FileError& error) {
        console.Problem(FromProgram(Message("%s; stopped after %zu file%s", error.what(),
                                            tally.ripped + tally.skipped,
                                            Plural(tally.ripped + tally.skipped))));
        KeepLastCapture(lastCapture, options.directory);
        return 1;
    }
    console.Line(Summary(tally, session.BlockCount(), run.palettes.Met()));
    const int status = tally.skipped == 0 ? 0 : 1;
    if (!options.level) return status;
    return std::max(status, MapTheLevel(options, level, RunPalette(run), session, console));
}

}  // namespace rip
