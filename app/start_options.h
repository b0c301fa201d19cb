#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

// What `mosaro` is asked on its command line.
struct StartOptions {
    bool watch = false;      // --watch: rip every new clipboard picture
    bool tiles = false;      // --tiles: show the tile-set window
    bool ownFolder = false;  // --own-folder: work in Mosaro's own folder (the menu's)
    bool help = false;       // --help
    // --watch-folder DIR: rip what is saved there
    std::optional<std::filesystem::path> watchFolder;
    std::optional<std::filesystem::path> folder;  // FOLDER: work there; comes first
};

// A command line that cannot be followed; the message says why.
class StartError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Reads the arguments after the program's name.
StartOptions ParseStartOptions(std::span<const char* const> arguments);

std::string StartUsage();
