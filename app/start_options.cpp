/*
 * Parses the command line in one pass from left to right and supplies the usage text. Each
 * argument is tried as a known option, then refused if it looks like an unknown one, and otherwise
 * taken as the folder. Errors throw, so a caller never receives half-read options.
 */
#include "app/start_options.h"

#include <string_view>

#include "io/message.h"

StartOptions ParseStartOptions(std::span<const char* const> arguments) {
    StartOptions options;
    // Once this is set the option tests all fail, so "-- --watch" names a folder called --watch,
    // and so does a second "--" name a folder.
    bool onlyFolders = false;  // after "--"
    for (const char* argument : arguments) {
        const std::string_view given(argument);
        if (!onlyFolders && given == "--") {
            onlyFolders = true;
        } else if (!onlyFolders && given == "--watch") {
            options.watch = true;
        } else if (!onlyFolders && given == "--tiles") {
            options.tiles = true;
        } else if (!onlyFolders && given == "--own-folder") {
            options.ownFolder = true;
        } else if (!onlyFolders && (given == "--help" || given == "-h")) {
            // Parsing goes on after this, so a bad argument later in the line still throws.
            options.help = true;
        } else if (!onlyFolders && given.starts_with("-") && given.size() > 1) {
            throw StartError(io::Message("unknown option '%s'", argument));
        } else if (options.folder) {
            throw StartError(io::Message("one folder only: '%s' follows '%s'", argument,
                                         options.folder->c_str()));
        } else {
            // A lone "-" also ends up here, as the unknown-option test asks for more than one
            // character.
            options.folder = std::filesystem::path(given);
        }
    }
    return options;
}

std::string StartUsage() {
    return R"(Usage: mosaro [--watch] [--tiles] [--own-folder] [FOLDER]
Opens the window that rips the clipboard's screenshot into mosaro.bin and
tiles.bin, in FOLDER when given, else in the working directory.
  --watch       rip every new picture that reaches the clipboard, unasked
  --tiles       show the tile-set window too
  --own-folder  work in Mosaro's own folder, as the desktop menu starts it:
                the folder chosen last in the window, or Pictures/Mosaro,
                made when missing
  -h, --help    show this help and exit
)";
}
