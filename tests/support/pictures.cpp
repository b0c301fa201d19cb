/*
 * Derives test pictures from other pictures or from encoded blocks. Each function builds and
 * returns a new picture and leaves its input alone, so calls can be nested freely.
 */
#include "support/pictures.h"

#include <algorithm>

#include "capture/grey.h"

namespace testing_support {

capture::Picture Shifted(const capture::Picture& picture, int dx, int dy) {
    const int width = picture.Width(), height = picture.Height();
    capture::Picture shifted(width, height);
    // The remainder of a negative number is negative in C++, hence the added width and second
    // remainder. For x = 2, dx = -5 and width 160: -3, then 157, then 157.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shifted.Set(((x + dx) % width + width) % width, ((y + dy) % height + height) % height,
                        picture.At(x, y));
    return shifted;
}

capture::Picture Enlarged(const capture::Picture& picture, int scale) {
    capture::Picture enlarged(picture.Width() * scale, picture.Height() * scale);
    // Walks the target and divides back to the source, so each target pixel is set once: at scale
    // 3, columns 6 to 8 all read source column 2.
    for (int y = 0; y < enlarged.Height(); ++y)
        for (int x = 0; x < enlarged.Width(); ++x)
            enlarged.Set(x, y, picture.At(x / scale, y / scale));
    return enlarged;
}

capture::Picture Framed(const capture::Picture& picture, capture::Frame frame,
                        capture::PixelWord colour) {
    // The constructor fills everything with the frame colour; the loop then overwrites only the
    // inside.
    capture::Picture framed(picture.Width() + frame.left + frame.right,
                            picture.Height() + frame.top + frame.bottom, colour);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            framed.Set(frame.left + x, frame.top + y, picture.At(x, y));
    return framed;
}

capture::Picture Recoloured(const capture::Picture& picture,
                            const std::array<capture::PixelWord, 4>& colours) {
    capture::Picture coloured = picture;
    for (int y = 0; y < coloured.Height(); ++y)
        for (auto& pixel : coloured.ScanLine(y))
            pixel = colours[static_cast<std::size_t>(capture::ColourIndex(pixel))];
    return coloured;
}

capture::Picture DrawSheet(std::span<const std::byte> blocks, int columns) {
    // Integer division leaves a partial block at the end out of the count.
    const std::size_t count = blocks.size() / capture::kBlockBytes;
    const capture::SheetSize size = capture::SheetSizeOf(count, columns);
    capture::Picture sheet(size.width, size.height);
    // Advancing by one block side makes top / kBlockSide the row number 0, 1, 2 and so on, while
    // top itself is where that band lands in the sheet.
    for (int top = 0; top < size.height; top += capture::kBlockSide) {
        const capture::Picture band = capture::DrawSheetRow(
            blocks, columns, static_cast<std::size_t>(top / capture::kBlockSide));
        for (int y = 0; y < band.Height(); ++y)
            std::ranges::copy(band.ScanLine(y), sheet.ScanLine(top + y).begin());
    }
    return sheet;
}

}  // namespace testing_support
