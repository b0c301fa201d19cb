#pragma once

#include <filesystem>

#include "app/start_options.h"

// Where mosaro.bin and tiles.bin go: the folder on the command line first;
// then, for --own-folder (the desktop menu), the folder chosen last in the
// window or one of Mosaro's own under the user's pictures (or data) folder;
// else the working directory, as a shell starts it.
std::filesystem::path WorkFolderFor(const StartOptions& options);

// Makes the folder (and its parents) when missing and works there from now
// on. Throws std::runtime_error naming the folder and the reason.
void EnterFolder(const std::filesystem::path& folder);

// The folder chosen in the window, for later --own-folder starts.
void RememberFolder(const std::filesystem::path& folder);
