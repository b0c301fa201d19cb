#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "level/placement.h"
#include "level/view.h"
#include "reading/palette.h"
#include "reading/screenshot.h"
#include "rip/console.h"
#include "rip/inputs.h"
#include "rip/level_file.h"
#include "rip/options.h"
#include "rip/sprite_files.h"
#include "tileset/merge_session.h"

namespace rip {

// What a run counts, for its summary.
struct Tally {
    std::size_t seen = 0, ripped = 0, skipped = 0, repeats = 0, fresh = 0;
    std::size_t frameRepeats = 0;  // video frames that showed the display of the one before
    std::size_t leftOut = 0;       // torn frames of a session, left out of its map
    std::size_t heldBack = 0;      // blocks read doubtfully, not merged
};

// "Ripped 3 of 4 files: 12 new blocks, 40 in the tile set; 1 skipped", with
// the palettes met when more than one.
std::string Summary(const Tally& tally, std::size_t blocks,
                    const std::vector<reading::Palette>& palettes, const std::string& bands = {});

// The end of a picture's road through the run: merged into the tile set,
// skipped or counted as a repeat, each with its line; the last capture for
// mosaro.bin and the views for --level kept on the way.
class RunMerge {
public:
    RunMerge(const RipOptions& options, Console& console);

    // Whether the tile set holds a block, and its blocks as they were.
    tileset::MergeSession& Session() { return session_; }

    void Seen() { ++tally_.seen; }
    void Skip(const Input& input, const std::string& why);
    void Repeat(const Input& input);
    void Merge(const Input& input, reading::Ripped ripped);

    // A session's way (SessionRip): the map's blocks merged by themselves,
    // and each picture's line saying where it stands (`where`) and how many
    // new blocks it showed first (`fresh`); its capture is not merged.
    std::size_t MergeBlocks(std::span<const std::byte> blocks);
    void Place(const Input& input, reading::Ripped ripped, std::size_t fresh,
               const std::string& where);
    void LeftOut(const Input& input, const std::string& why);
    // What the session found, for the summary (`bands`) and for --level.
    void SessionDone(std::string bands, level::LevelMap map, std::size_t regions);
    // The session's sprites, for --sprites; `name` names the frames they name.
    void SpritesDone(sprites::SpriteSheet sheet, FrameName name);

    // The tile set's last writes and mosaro.bin. Throws io::FileError.
    void Finish();
    // After a stop: mosaro.bin still gets the last capture merged, if it can.
    void KeepLastCapture() const;

    const Tally& Counted() const { return tally_; }
    // The summary line, and for --level the map; returns the run's status.
    int Close(const std::vector<reading::Palette>& palettes);

private:
    // A ripped picture's warnings, line and tally; `found` is what its line
    // says in brackets, if anything. It keeps the run's last capture.
    void Tell(const Input& input, reading::Ripped ripped, std::size_t fresh,
              const std::string& found);
    int MapTheLevel(const std::vector<reading::Palette>& palettes);
    int WriteTheLevel(const LevelFiles& files, const std::vector<reading::Palette>& palettes);
    int WriteTheSprites(const std::vector<reading::Palette>& palettes);

    const RipOptions& options_;
    Console& console_;
    bool waitSaid_ = false;  // once a run, however often it waits for the lock
    tileset::MergeSession session_;
    Tally tally_;
    // Only the last capture stays in mosaro.bin, so it is written once, after
    // the run (or after a stop), rather than replaced for every file.
    std::vector<std::byte> lastCapture_;
    std::size_t lastOrder_ = 0;
    // What --level places: the run's views in the order merged, and how many
    // were left out for their grid (a view whose grid was not found may not
    // lie on the level's grid).
    std::vector<level::View> views_;
    std::size_t undecided_ = 0;
    std::size_t doubtful_ = 0;  // views left out for a block held back
    // A session's bands and map, which --level writes instead of placing views.
    std::string bands_;
    std::optional<level::LevelMap> sessionMap_;
    std::size_t sessionRegions_ = 0;
    std::optional<sprites::SpriteSheet> sprites_;
    FrameName spriteFrameName_;
};

}  // namespace rip
