#include "rip/outputs.h"

#include <string>
#include <string_view>
#include <system_error>

#include "io/formats.h"
#include "io/message.h"
#include "rip/console.h"
#include "rip/inputs.h"
#include "rip/level_file.h"
#include "rip/sprite_files.h"

namespace fs = std::filesystem;

namespace rip {
namespace {

// What an output must not replace, and how a message names it; a data file
// is kept by its name too, there or not.
struct Kept {
    fs::path path;
    std::string name;
    bool byName = false;
};

std::vector<Kept> KeptFiles(const RipOptions& options) {
    const fs::path directory = options.directory.empty() ? "." : options.directory;
    std::vector<Kept> kept{{directory / io::kTileSetFileName, io::kTileSetFileName, true},
                           {directory / io::kCaptureFileName, io::kCaptureFileName, true}};
    for (const std::string& file : options.files)
        if (file != kStandardInput) kept.push_back({file, "the input " + Quoted(file)});
    return kept;
}

// Where a name leads, through the links and folders that are there now.
fs::path Resolved(const fs::path& name) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(name, error), error);
    return error ? fs::absolute(name, error).lexically_normal() : resolved;
}

// The file an output would replace, if any: the same file, or a data file
// not there yet by the same name (tiles.bin must never become a picture,
// even in a fresh folder). Inputs are there: the same file tells them.
const Kept* Replaced(const fs::path& output, const std::vector<Kept>& kept) {
    const fs::path where = Resolved(output);
    for (const Kept& file : kept) {
        std::error_code error;  // either missing: not the same file
        if (fs::equivalent(output, file.path, error) ||
            (file.byName && where == Resolved(file.path)))
            return &file;
    }
    return nullptr;
}

bool IsRegionPicture(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.ends_with(".png")) return false;
    name.remove_prefix(stem.size());
    name.remove_suffix(4);
    // OUT-2.png on: the first region's picture is OUT.png.
    if (name.size() < 2 || name[0] != '-' || name[1] == '0' || name == "-1") return false;
    // With the stem OUT, OUT-12.png has become -12 and passes, while OUT-2a.png fails here and
    // OUT-02.png failed above.
    return name.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::vector<fs::path> RegionPicturesOf(const fs::path& base) {
    std::vector<fs::path> pictures;
    const fs::path folder = base.parent_path().empty() ? "." : base.parent_path();
    std::error_code error;
    // A folder that cannot be opened gives an empty range, and so no pictures.
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (IsRegionPicture(entry.path().filename().string(), base.filename().string()))
            pictures.push_back(base.parent_path() / entry.path().filename());
    return pictures;
}

void RefuseOutputsOverInputs(const RipOptions& options) {
    const std::vector<Kept> kept = KeptFiles(options);
    if (options.sheet)
        if (const Kept* file = Replaced(*options.sheet, kept))
            throw OutputOverInput(
                io::Message("the sheet would replace %s; choose another file", file->name.c_str()));
    if (options.sprites) {
        const SpriteFiles files(*options.sprites);
        for (const fs::path& output : {files.picture, files.cels, files.tiles})
            if (const Kept* file = Replaced(output, kept))
                throw OutputOverInput(
                    io::Message("the sprites' %s would replace %s; choose another name",
                                Quoted(output.string()).c_str(), file->name.c_str()));
    }
    if (!options.level) return;
    const LevelFiles files(*options.level);
    std::vector<std::pair<fs::path, const char*>> outputs{
        {files.map, "map"}, {files.tiles, "tile sheet"}, {files.Picture(0), "picture"}};
    for (const fs::path& picture : RegionPicturesOf(*options.level))
        outputs.emplace_back(picture, "picture");
    for (const auto& [output, kind] : outputs)
        if (const Kept* file = Replaced(output, kept))
            throw OutputOverInput(
                io::Message("the level's %s %s would replace %s; choose another name", kind,
                            Quoted(output.string()).c_str(), file->name.c_str()));
}

}  // namespace rip
