/*
 * Turns the command line into StartOptions in one pass from left to right, and supplies the help
 * text. The known options are tested first, then any other word starting with "-", and what is
 * left is taken as the folder, so a new option has to be tested before that catch-all. Nothing is
 * looked up on disk; a line that cannot be followed ends in a StartError instead of half-filled
 * options.
 */
#include "app/start_options.h"

#include <string_view>

#include "io/message.h"

StartOptions ParseStartOptions(std::span<const char* const> arguments) {
    StartOptions options;
    bool onlyFolders = false;  // after "--"
    for (std::size_t n = 0; n < arguments.size(); ++n) {
        const char* argument = arguments[n];
        const std::string_view given(argument);
        // The "=" belongs to the second test, so that "--watch-folders" still counts as an unknown
        // option.
        if (!onlyFolders && (given == "--watch-folder" || given.starts_with("--watch-folder="))) {
            std::string_view folder;
            // The bare name has 14 characters, so "--watch-folder=shots" is longer and yields
            // "shots" from position 15. The bare form takes the next word whatever it looks like,
            // and ++n keeps that word from being read again as FOLDER.
            if (given.size() > std::string_view("--watch-folder").size())
                folder = given.substr(std::string_view("--watch-folder=").size());
            else if (n + 1 < arguments.size())
                folder = arguments[++n];
            if (folder.empty()) throw StartError("--watch-folder needs a folder");
            options.watchFolder = std::filesystem::path(folder);
        } else if (!onlyFolders && given == "--") {
            onlyFolders = true;
        } else if (!onlyFolders && given == "--watch") {
            options.watch = true;
        } else if (!onlyFolders && given == "--tiles") {
            options.tiles = true;
        } else if (!onlyFolders && given == "--own-folder") {
            options.ownFolder = true;
        } else if (!onlyFolders && (given == "--help" || given == "-h")) {
            options.help = true;
        } else if (!onlyFolders && given.starts_with("-") && given.size() > 1) {
            throw StartError(io::Message("unknown option '%s'", argument));
        } else if (options.folder) {
            throw StartError(io::Message("one folder only: '%s' follows '%s'", argument,
                                         options.folder->c_str()));
        } else {
            // A lone "-" lands here too, as does any word after "--".
            options.folder = std::filesystem::path(given);
        }
    }
    return options;
}

std::string StartUsage() {
    return R"(Usage: mosaro [--watch] [--watch-folder DIR] [--tiles] [--own-folder] [FOLDER]
Opens the window that rips the clipboard's screenshot into mosaro.bin and
tiles.bin, in FOLDER when given, else in the working directory.
  --watch       rip every new picture that reaches the clipboard, unasked
  --watch-folder DIR
                rip every screenshot saved in DIR from now on, unasked
  --tiles       show the tile-set window too
  --own-folder  work in Mosaro's own folder, as the desktop menu starts it:
                the folder chosen last in the window, or Pictures/Mosaro,
                made when missing
  -h, --help    show this help and exit
)";
}
