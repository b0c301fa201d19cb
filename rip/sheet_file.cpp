#include "rip/sheet_file.h"

#include "capture/capture_file.h"
#include "capture/sheet.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "rip/png.h"
#include "tileset/tileset_file.h"

namespace rip {
namespace {

using io::Message;

// A sheet written over either data file would replace what it draws.
void RefuseToOverwrite(const std::filesystem::path& sheet, const std::filesystem::path& directory) {
    const std::filesystem::path base = directory.empty() ? "." : directory;
    for (const char* name : {io::kTileSetFileName, io::kCaptureFileName}) {
        std::error_code error;
        if (std::filesystem::equivalent(sheet, base / name, error))
            throw std::runtime_error(
                Message("the sheet would replace %s; choose another file", name));
    }
}

}  // namespace

int WriteSheet(const RipOptions& options, Console& console) {
    RefuseToOverwrite(*options.sheet, options.directory);
    const auto blocks = tileset::ReadTileSet(
        options.directory, {.onBusy = [&] { console.Problem(WaitingForTileSet()); }});
    if (blocks.empty()) {
        console.Problem(FromProgram(std::string(io::kTileSetFileName) +
                                    " holds no blocks yet; no sheet written"));
        return 1;
    }
    const std::size_t count = blocks.size() / capture::kBlockBytes;
    const capture::SheetSize size = capture::SheetSizeOf(count, options.columns);
    io::ReplaceFile(*options.sheet, EncodeGreyPng(size.width, size.height, [&](int top) {
        return capture::DrawSheetRow(blocks, options.columns,
                                     static_cast<std::size_t>(top) / capture::kBlockSide);
    }));
    console.Line(Message("%s: %zu block%s, %d to a row, %d x %d pixels",
                         Quoted(options.sheet->string()).c_str(), count, Plural(count),
                         options.columns, size.width, size.height));
    return 0;
}

}  // namespace rip
