/*
 * Reads the directory's tile set, draws it as a grey PNG and puts that in place of the sheet file,
 * then tells its layout. An empty tile set leaves the sheet untouched and returns 1.
 */
#include "rip/sheet_file.h"

#include "capture/capture_file.h"
#include "capture/sheet.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "rip/png.h"
#include "tileset/tileset_file.h"

namespace rip {

using io::Message;
int WriteSheet(const RipOptions& options, Console& console) {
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
