/*
 * Gathers the outcome of each picture of a run: it merges blocks into the tile set, tells and
 * counts the result, and writes the files that wait for the end. Single pictures come in through
 * Merge, while a recorded session calls MergeBlocks and Place for its frames and hands over its
 * finished map with SessionDone. Both ways meet in Tell, which keeps the capture for mosaro.bin.
 * Finish belongs after the last merge and Close after that, since Close reports the totals and
 * builds the level and sprite files from what was collected.
 */
#include "rip/run_merge.h"

#include <algorithm>
#include <new>

#include "capture/capture_file.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "level/placement.h"
#include "rip/level_file.h"

namespace rip {

using io::Message;

// Clauses whose count is zero are left out, so a plain run gets only the first one. The palettes
// are listed from two upwards: with two, the text ends in "; 2 palettes met (first; second): " and
// the warning.
std::string Summary(const Tally& tally, std::size_t blocks,
                    const std::vector<reading::Palette>& palettes, const std::string& bands) {
    std::string summary =
        Message("Ripped %zu of %zu file%s: %zu new block%s, %zu in the tile set", tally.ripped,
                tally.seen, Plural(tally.seen), tally.fresh, Plural(tally.fresh), blocks);
    if (tally.skipped != 0) summary += Message("; %zu skipped", tally.skipped);
    if (tally.heldBack != 0)
        summary += Message("; %zu block%s held back, read doubtfully", tally.heldBack,
                           Plural(tally.heldBack));
    if (tally.leftOut != 0) summary += Message("; %zu torn, left out of the map", tally.leftOut);
    if (!bands.empty()) summary += "; " + bands;
    if (tally.frameRepeats != 0)
        summary += Message("; %zu frame%s the same as the one before, not ripped again",
                           tally.frameRepeats, Plural(tally.frameRepeats));
    if (tally.repeats != 0)
        summary += Message("; %zu repeat%s of the picture before, not decoded again", tally.repeats,
                           Plural(tally.repeats));
    if (palettes.size() > 1) {
        summary += Message("; %zu palettes met (", palettes.size());
        for (std::size_t i = 0; i < palettes.size(); ++i) {
            if (i != 0) summary += "; ";
            summary += reading::DescribePalette(palettes[i]);
        }
        summary += "): one tile set of two games is usually a mistake";
    }
    return summary;
}

// The callback captures this and uses console_ and waitSaid_, so both must stay declared before
// session_, and the object must stay where it was built. std::exchange returns the old flag, so
// only the first call prints. The options are held by reference and must outlive the run.
RunMerge::RunMerge(const RipOptions& options, Console& console)
    : options_(options), console_(console), session_(options.directory, [this] {
          if (!std::exchange(waitSaid_, true)) console_.Problem(WaitingForTileSet());
      }) {}

void RunMerge::Skip(const Input& input, const std::string& why) {
    console_.Problem(Message("%s: skipped: %s", Quoted(input.name).c_str(), why.c_str()));
    ++tally_.skipped;
}

void RunMerge::Repeat(const Input& input) {
    ++(input.videoFrame ? tally_.frameRepeats : tally_.repeats);
    console_.Line(Message("%s: a repeat of the %s before", Quoted(input.name).c_str(),
                          input.videoFrame ? "frame" : "picture"));
}

void RunMerge::Merge(const Input& input, reading::Ripped ripped) {
    for (const auto& warning : ripped.warnings)
        console_.Problem(Message("%s: warning: %s", Quoted(input.name).c_str(), warning.c_str()));
    // Merged before the view is made below, because Numbers looks up this capture's blocks in the
    // session.
    const std::size_t fresh = session_.Merge(reading::SureBlocks(ripped));
    // A view with a block held back cannot show it on the map: its cell's
    // block is not in the tile set.
    if (options_.level) {
        // Each picture lands in exactly one of the three: one that is undecided and also has
        // blocks held back counts as undecided alone.
        if (ripped.undecided)
            ++undecided_;
        else if (ripped.HeldBack() != 0)
            ++doubtful_;
        else
            views_.push_back(ViewOf(ripped.capture, ripped.mode, session_.Numbers(ripped.capture)));
    }
    // A copy, because Tell takes found by reference and ripped by value: a reference to
    // ripped.found would be read after the move had emptied it.
    const std::string found = ripped.found;
    Tell(input, std::move(ripped), fresh, found);
}

void RunMerge::Tell(const Input& input, reading::Ripped ripped, std::size_t fresh,
                    const std::string& found) {
    for (const auto& warning : ripped.warnings)
        console_.Problem(Message("%s: warning: %s", Quoted(input.name).c_str(), warning.c_str()));
    ++tally_.ripped;
    tally_.fresh += fresh;
    const std::size_t heldBack = ripped.HeldBack();
    tally_.heldBack += heldBack;
    const std::string held = heldBack == 0 ? "" : Message(", %zu held back", heldBack);
    const std::string said = found.empty() ? "" : " (" + found + ")";
    console_.Line(Message("%s: %zu new block%s, %zu in the tile set%s%s",
                          Quoted(input.name).c_str(), fresh, Plural(fresh), session_.BlockCount(),
                          held.c_str(), said.c_str()));
    // The pictures may come out of order (those that waited): mosaro.bin gets
    // the run's last. A line told without its capture keeps the one before.
    if (ripped.capture.empty()) return;
    // With pictures arriving in the order 0, 2, 1, the capture of 2 stays, since 1 is below
    // lastOrder_. On equal orders the later arrival wins.
    if (lastCapture_.empty() || input.order >= lastOrder_)
        lastCapture_ = std::move(ripped.capture), lastOrder_ = input.order;
}

// Returns how many of the blocks were new. A session calls this for every frame, and a frame that
// showed no block first leaves the tile set alone.
std::size_t RunMerge::MergeBlocks(std::span<const std::byte> blocks) {
    if (blocks.empty()) return 0;
    return session_.Merge(blocks);
}

// Only tells and counts: the blocks went in through MergeBlocks, whose result is passed as fresh.
// With found "border 3x" and where "at 16,8 in region 1", the line ends in "(border 3x, at 16,8 in
// region 1)".
void RunMerge::Place(const Input& input, reading::Ripped ripped, std::size_t fresh,
                     const std::string& where) {
    const std::string found = ripped.found.empty() ? where : ripped.found + ", " + where;
    Tell(input, std::move(ripped), fresh, found);
}

// Counted apart from the skipped files, so a frame left out does not turn the exit status to 1.
void RunMerge::LeftOut(const Input& input, const std::string& why) {
    ++tally_.leftOut;
    console_.Line(Message("%s: %s", Quoted(input.name).c_str(), why.c_str()));
}

// Once sessionMap_ is set, even to a map without regions, WriteTheLevel no longer places views.
void RunMerge::SessionDone(std::string bands, level::LevelMap map, std::size_t regions) {
    bands_ = std::move(bands);
    sessionMap_ = std::move(map);
    sessionRegions_ = regions;
}

void RunMerge::Finish() {
    session_.Finish();
    if (!lastCapture_.empty()) capture::WriteCaptureFile(lastCapture_, options_.directory);
}

// Swallows file errors only; anything else still reaches the caller.
void RunMerge::KeepLastCapture() const {
    if (lastCapture_.empty()) return;
    try {
        capture::WriteCaptureFile(lastCapture_, options_.directory);
    } catch (const io::FileError&) {
        // The stop has been reported; this is the same trouble or a lesser one.
    }
}

// The status only rises: std::max keeps a 1 from skipped files or a failed map, and the later
// outputs are still tried.
int RunMerge::Close(const std::vector<reading::Palette>& palettes) {
    console_.Line(Summary(tally_, session_.BlockCount(), palettes, bands_));
    int status = tally_.skipped == 0 ? 0 : 1;
    if (options_.level) status = std::max(status, MapTheLevel(palettes));
    if (options_.sprites) status = std::max(status, WriteTheSprites(palettes));
    return status;
}

void RunMerge::SpritesDone(sprites::SpriteSheet sheet, FrameName name) {
    sprites_ = std::move(sheet);
    spriteFrameName_ = std::move(name);
}

// Needs options_.sprites set, which Close checks. Without a sheet from SpritesDone there is
// nothing to draw, and that counts as a failure.
int RunMerge::WriteTheSprites(const std::vector<reading::Palette>& palettes) {
    const SpriteFiles files(*options_.sprites);
    const std::string picture = Quoted(files.picture.string());
    if (!sprites_) {
        console_.Problem(FromProgram(
            Message("%s: the pictures were no recording of play, so no session's maps could tell "
                    "the sprites; no sprites written",
                    picture.c_str())));
        return 1;
    }
    const reading::Palette palette = palettes.empty() ? reading::kExactGreys : palettes.front();
    try {
        WriteSprites(files, *sprites_, spriteFrameName_, palette);
    } catch (const io::FileError& error) {
        console_.Problem(FromProgram(Message("%s: %s", picture.c_str(), error.what())));
        return 1;
    } catch (const std::bad_alloc&) {
        console_.Problem(
            FromProgram(Message("%s: out of memory; no sprites written", picture.c_str())));
        return 1;
    }
    console_.Line(DescribeSprites(files, *sprites_));
    return 0;
}

// Needs options_.level set. Memory can run out while placing views or joining the tile set as well
// as in writing, so the catch encloses all of WriteTheLevel, which handles file errors itself.
int RunMerge::MapTheLevel(const std::vector<reading::Palette>& palettes) {
    const LevelFiles files(*options_.level);
    try {
        return WriteTheLevel(files, palettes);
    } catch (const std::bad_alloc&) {
        console_.Problem(FromProgram(
            Message("%s: out of memory; no map written", Quoted(files.map.string()).c_str())));
        return 1;
    }
}

int RunMerge::WriteTheLevel(const LevelFiles& files,
                            const std::vector<reading::Palette>& palettes) {
    const level::LevelMap map = sessionMap_ ? *sessionMap_ : level::PlaceViews(views_);
    // The reason depends on what was collected: no views but 2 undecided gives "no view was read
    // surely", no views and both counts zero gives "no view was ripped", and views without a
    // region give "could be placed".
    if (map.regions.empty()) {
        console_.Problem(
            FromProgram(Message("%s: %s", DescribeLevel(files, map, undecided_, doubtful_).c_str(),
                                views_.empty() && undecided_ + doubtful_ != 0
                                    ? "no view was read surely with its grid; no map written"
                                : views_.empty() ? "no view was ripped; no map written"
                                                 : "no view could be placed; no map written")));
        return 1;
    }
    // The stored blocks arrive in pieces and are joined, in the order given, into the one run of
    // bytes WriteLevel takes.
    std::vector<std::byte> tileSet;
    session_.ForEachStored([&](std::span<const std::byte> blocks) {
        tileSet.insert(tileSet.end(), blocks.begin(), blocks.end());
    });
    // The palette a level is drawn in: the first the run met (the one given,
    // if any); the greys when it met none (--exact chooses none).
    const reading::Palette palette = palettes.empty() ? reading::kExactGreys : palettes.front();
    try {
        WriteLevel(files, map, tileSet, palette, options_.columns);
        console_.Line(sessionMap_ ? DescribeSessionLevel(files, tally_.ripped, sessionRegions_,
                                                         map.regions.size())
                                  : DescribeLevel(files, map, undecided_, doubtful_));
    } catch (const io::FileError& error) {
        // The error names the file alone; the map's path says where it went.
        console_.Problem(
            FromProgram(Message("%s: %s", Quoted(files.map.string()).c_str(), error.what())));
        return 1;
    }
    return 0;
}

}  // namespace rip
