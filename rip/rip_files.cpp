#include "rip/rip_files.h"

#include <malloc.h>

#include <chrono>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "io/message.h"
#include "io/posix_file.h"
#include "reading/grid_looks.h"
#include "rip/ordered_decoding.h"
#include "rip/run_merge.h"
#include "rip/session_rip.h"
#include "rip/waiting.h"

namespace rip {
namespace {

using io::Message;

// Every picture allocates and frees the same few buffers of 100 KB and more.
// By default the C library hands such memory back to the kernel after each
// picture and then faults it in again: a tenth of a plain rip's time.
constexpr int kKeptFreeMemory = 64 << 20;

void KeepFreedMemory() {
    ::mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    ::mallopt(M_MMAP_THRESHOLD, kKeptFreeMemory);
}

// How fast a run goes through a video, for its progress bar.
class VideoPace {
public:
    // Notes a frame of a video; whether the bar is due to be drawn again.
    bool Note(const Input& input) {
        const auto now = Clock::now();
        if (!started_ || input.videoAt < startAt_)
            started_ = now, startAt_ = input.videoAt, frames_ = 0;
        ++frames_;
        at_ = input.videoAt, length_ = input.videoLength;
        if (now - drawn_ < kRedraw) return false;
        drawn_ = now;
        return true;
    }
    void Show(Console& console) const {
        const double seconds = std::chrono::duration<double>(Clock::now() - *started_).count();
        // Too soon, a pace says nothing.
        const bool paced = seconds >= kLeastPaced;
        const double pace = paced ? (at_ - startAt_) / seconds : 0;  // video seconds a second
        console.VideoProgress(at_, length_, paced ? frames_ / seconds : -1,
                              pace > 0 ? (length_ - at_) / pace : -1);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kRedraw{100};
    static constexpr double kLeastPaced = 0.5;
    std::optional<Clock::time_point> started_;
    Clock::time_point drawn_{};
    double startAt_ = 0, at_ = 0, length_ = 0, frames_ = 0;
};

// One run of mosaro-rip over its files: each picture decoded in order, its
// palette chosen, its grid found, and merged. With --align auto, a picture
// whose grid nothing decides waits; the last look takes those at the end,
// and what it leaves undecided is ripped after every decided one.
class FileRun {
public:
    FileRun(const RipOptions& options, Console& console);
    int Run();

private:
    void RipInOrder(Decoded decoded);
    // With --align auto, keeps a picture for the session, its palette chosen.
    void Collect(Decoded decoded);
    // The session's pictures registered and ripped; a single picture, or
    // screenshots taken now and then, are ripped by what each shows alone.
    void RipSession();
    // Rips a picture whose display is ready; one whose grid nothing decides
    // waits in `waitIn`, when given.
    void Rip(Decoded decoded, WaitingPictures* waitIn);
    // The waiting pictures made ready again on the threads, and ripped in order.
    void RipWaiting(std::vector<Waiting> waiting, WaitingPictures* waitIn);
    // Whether a video's frame shows the same display as the frame before;
    // notes the display for the next frame.
    bool RepeatsFrame(const Decoded& decoded);
    // Skips a picture, noting why for the repeats of it that may follow.
    void SkipPicture(const Input& input, const std::string& why);
    // Reports a stop of the whole run; returns its status.
    int Stop(const std::string& why);

    const RipOptions& options_;
    Console& console_;
    RunMerge merge_;
    reading::RunPalettes palettes_;
    std::optional<reading::GridLooks> grid_;  // --align auto
    std::optional<SessionRip> session_;
    WaitingPictures later_;
    std::optional<std::pair<std::size_t, std::string>> skipped_;  // the last picture skipped
    std::optional<capture::Picture> lastFrame_;  // the display of the video frame before
    VideoPace pace_;
    bool inVideo_ = false;
};

FileRun::FileRun(const RipOptions& options, Console& console)
    : options_(options), console_(console), merge_(options, console) {
    if (!options.alignFound) return;
    // Screenshots that arrive now and then keep each picture's own evidence:
    // a session would tell nothing until the watch ends.
    if (!options.watch) session_.emplace(options, merge_);
    tileset::MergeSession& session = merge_.Session();
    grid_.emplace([&session](std::span<const std::byte, io::kBlockBytes> block) {
        return session.Holds(block);
    });
    session.ForEachStored(
        [this](std::span<const std::byte> blocks) { grid_->LearnStored(blocks); });
}

void FileRun::RipInOrder(Decoded decoded) {
    merge_.Seen();
    const Input& input = decoded.input;
    if (input.videoFrame && pace_.Note(input)) pace_.Show(console_);
    if (!decoded.problem.empty()) return SkipPicture(input, decoded.problem);
    if (!input.damage.empty()) return merge_.Skip(input, input.damage);
    // A repeat of a picture that was skipped is skipped for the same reason.
    if (input.repeat && skipped_ && skipped_->first == input.repeatOf)
        return merge_.Skip(input, skipped_->second);
    if (input.repeat) return merge_.Repeat(input);
    // A session registers every frame, as it would the same frames as files.
    if (!session_ && RepeatsFrame(decoded)) return merge_.Repeat(input);
    if (session_) return Collect(std::move(decoded));
    Rip(std::move(decoded), grid_ ? &later_ : nullptr);
}

bool FileRun::RepeatsFrame(const Decoded& decoded) {
    if (!decoded.input.videoFrame) {
        lastFrame_.reset();
        return false;
    }
    const capture::Picture& display = decoded.display->picture;
    if (lastFrame_ && *lastFrame_ == display) return true;
    lastFrame_ = display;
    return false;
}

void FileRun::Collect(Decoded decoded) {
    try {
        // Its tiles are worked out after, if a session does not take it.
        if (!decoded.paletteChosen)
            static_cast<void>(reading::ChoosePalette(*decoded.display, options_, palettes_));
    } catch (const reading::BadScreenshot& error) {
        return SkipPicture(decoded.input, error.what());
    }
    decoded.paletteChosen = true;
    session_->Add(std::move(decoded));
}

void FileRun::RipSession() {
    if (session_->Size() >= 2 && session_->Finish()) return;
    for (Decoded& one : session_->Take()) Rip(std::move(one), &later_);
    // The last look; what it leaves undecided waits once more, so that the
    // blocks of a grid guessed do not mislead the look at the others.
    WaitingPictures undecided;
    grid_->NextLook();
    RipWaiting(later_.Take(), &undecided);
    grid_->NextLook();
    RipWaiting(undecided.Take(), nullptr);
}

void FileRun::Rip(Decoded decoded, WaitingPictures* waitIn) {
    reading::Ripped ripped;
    try {
        if (!decoded.paletteChosen &&
            !reading::ChoosePalette(*decoded.display, options_, palettes_))
            decoded.tiles.reset();
        std::optional<reading::Alignment> grid;
        if (grid_) {
            grid = grid_->Find(decoded.display->picture, decoded.tiles);
            if (grid->evidence == reading::Alignment::Evidence::Undecided && waitIn != nullptr) {
                std::optional<Waiting> back =
                    waitIn->Add(Waiting(std::move(decoded.input), std::move(*decoded.display),
                                        std::move(decoded.tiles)));
                if (!back) return;
                // Nothing left to keep it in, and it cannot be read again.
                decoded = std::move(*back).Back();
            }
        }
        ripped = Guarded([&] { return reading::RipDisplay(*decoded.display, options_, grid); });
    } catch (const reading::BadScreenshot& error) {
        return SkipPicture(decoded.input, error.what());
    } catch (const std::bad_alloc&) {
        return SkipPicture(decoded.input, "out of memory");
    }
    if (grid_) grid_->Learn(ripped.capture);
    merge_.Merge(decoded.input, std::move(ripped));
}

void FileRun::RipWaiting(std::vector<Waiting> waiting, WaitingPictures* waitIn) {
    // The threads read the tile set as it stands now, a copy: the run adds to
    // it as it goes.
    const std::optional<reading::KnownTiles> known = grid_ ? grid_->KnownNow() : std::nullopt;
    const reading::KnownTiles* const knownNow = known ? &*known : nullptr;
    const unsigned threads = Threads(options_);
    const std::size_t ahead = PicturesAhead(threads);
    OrderedWork<Decoded> again(threads);
    std::size_t submitted = 0, taken = 0;
    while (taken < waiting.size()) {
        for (; again.Pending() < ahead && submitted < waiting.size(); ++submitted)
            again.Submit(
                [&options = options_, knownNow, one = std::move(waiting[submitted])]() mutable {
                    return std::move(one).Prepare(options, knownNow);
                });
        Decoded ready = again.Next();
        ++taken;
        if (!ready.problem.empty()) {
            SkipPicture(ready.input, ready.problem);
            continue;
        }
        Rip(std::move(ready), waitIn);
    }
}

void FileRun::SkipPicture(const Input& input, const std::string& why) {
    skipped_.emplace(input.order, why);
    merge_.Skip(input, why);
}

int FileRun::Stop(const std::string& why) {
    const Tally& tally = merge_.Counted();
    console_.Problem(
        FromProgram(Message("%s; stopped after %zu file%s", why.c_str(),
                            tally.ripped + tally.skipped, Plural(tally.ripped + tally.skipped))));
    merge_.KeepLastCapture();
    return 1;
}

int FileRun::Run() {
    OrderedDecoding decoding(options_, Threads(options_));
    try {
        for (;;) {
            // A video's frames are not files: its bar shows its time instead.
            if (!inVideo_ && options_.files.size() > 1)
                console_.Progress(merge_.Counted().seen,
                                  decoding.Streams() ? 0 : options_.files.size());
            std::optional<Decoded> decoded = decoding.Next();
            if (!decoded) break;
            inVideo_ = decoded->input.videoFrame;
            RipInOrder(std::move(*decoded));
        }
        if (session_) RipSession();
        merge_.Finish();
    } catch (const io::FileError& error) {
        return Stop(error.what());
    } catch (const std::bad_alloc&) {
        // Only the merge lets it through: what it holds of the tile set is then
        // not to be trusted for another capture.
        return Stop("out of memory");
    }
    return merge_.Close(palettes_.Met());
}

}  // namespace

int RipFiles(const RipOptions& options, Console& console) {
    KeepFreedMemory();
    FileRun run(options, console);
    return run.Run();
}

}  // namespace rip
