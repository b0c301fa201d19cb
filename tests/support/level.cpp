/*
 * Paints a level cell by cell from blocks found in the real screenshots, then cuts display-sized
 * views out of it and works out where the level's grid falls in each view. MakeLevel takes its
 * random choices from one seeded generator, so adding, dropping or moving a draw changes
 * everything chosen after it. Later paint covers earlier paint: ground, wall, platforms, unique
 * blocks, and finally sprites, which go on the views alone. TrueGrid recovers the grid offset from
 * a view's stored position, and TrueCapture encodes the blocks found at that offset.
 */
#include "support/level.h"

#include <algorithm>
#include <random>
#include <set>

#include "capture/crop.h"
#include "capture/encoder.h"
#include "capture/grey.h"
#include "capture/mode.h"
#include "support/pgm.h"

namespace testing_support {
namespace {

using capture::kBlockSide;
using capture::Picture;

bool OneColour(const Picture& block) {
    for (int y = 0; y < block.Height(); ++y)
        for (const auto pixel : block.ScanLine(y))
            if (pixel != block.At(0, 0)) return false;
    return true;
}

// The distinct blocks of the real screens that are not one colour.
std::vector<Picture> ScreenBlocks() {
    std::vector<Picture> blocks;
    // Keyed by pixel values, so a block that recurs in another place or another screen is kept
    // once. The result stays in first-seen order over the sorted screen names, which the seeded
    // shuffle in MakeLevel relies on.
    std::set<std::vector<capture::PixelWord>> seen;
    for (const auto& name : ScreenNames()) {
        const Picture screen = LoadScreen(name);
        // The bounds admit whole blocks only; a narrower strip at the right or bottom edge is
        // skipped.
        for (int y = 0; y + kBlockSide <= screen.Height(); y += kBlockSide)
            for (int x = 0; x + kBlockSide <= screen.Width(); x += kBlockSide) {
                Picture block = capture::CutOut(screen, x, y, kBlockSide, kBlockSide);
                std::vector<capture::PixelWord> pixels;
                for (int row = 0; row < kBlockSide; ++row)
                    pixels.insert(pixels.end(), block.ScanLine(row).begin(),
                                  block.ScanLine(row).end());
                if (!OneColour(block) && seen.insert(pixels).second)
                    blocks.push_back(std::move(block));
            }
    }
    return blocks;
}

void Put(Picture& level, const Picture& block, int column, int row) {
    for (int y = 0; y < kBlockSide; ++y)
        for (int x = 0; x < kBlockSide; ++x)
            level.Set(column * kBlockSide + x, row * kBlockSide + y, block.At(x, y));
}

}  // namespace

Level MakeLevel(std::uint32_t seed, int blocksAcross, int blocksDown, int views) {
    std::mt19937 random(seed);
    const auto upTo = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    std::vector<Picture> pool = ScreenBlocks();
    // After the shuffle the first 8 blocks serve as the common ones and the next uniqueCount as
    // the unique ones, so the pool must hold at least 8. For 40 x 20 cells the count is max(20,
    // 800 / 40) = 20, or less if the pool runs out.
    std::shuffle(pool.begin(), pool.end(), random);
    // Unique blocks: one to 40 cells, as many as the real screens give.
    const std::ptrdiff_t uniqueCount = std::min<std::ptrdiff_t>(
        static_cast<std::ptrdiff_t>(pool.size()) - 8, std::max(20, blocksAcross * blocksDown / 40));
    const std::vector<Picture> common(pool.begin(), pool.begin() + 8);
    const std::vector<Picture> unique(pool.begin() + 8, pool.begin() + 8 + uniqueCount);

    // Cells that no later step paints stay white, which gives the level its one-colour areas.
    Level level{Picture(blocksAcross * kBlockSide, blocksDown * kBlockSide, capture::kWhite), {}};
    // With 20 rows, sky is 6 and ground is 15: rows 0 to 5 are sky, 6 to 14 the middle and 15 to
    // 19 the ground.
    const int sky = blocksDown / 3, ground = blocksDown - 5;
    // Ground: rows of a repeated pattern of two or three common blocks.
    for (int row = ground; row < blocksDown; ++row) {
        // Each ground row repeats 2 or 3 neighbouring common blocks. With first 7 and period 3 the
        // columns take blocks 7, 0, 1, 7 and so on, as the remainder by 8 wraps the index.
        const int period = 2 + upTo(1);
        const int first = upTo(7);
        for (int column = 0; column < blocksAcross; ++column)
            Put(level.picture, common[static_cast<std::size_t>((first + column % period) % 8)],
                column, row);
    }
    // Between sky and ground: a brick wall in places, and platforms.
    for (int row = sky; row < ground; ++row)
        for (int column = 0; column < blocksAcross; ++column)
            if ((column / 6 + row / 3) % 3 == 0)
                Put(level.picture, common[static_cast<std::size_t>((row + column) % 2)], column,
                    row);
    for (int platform = 0; platform < blocksAcross / 4; ++platform) {
        // The row stays between sky and ground - 1. A length is 3 to 8 cells, so the level must be
        // at least 8 blocks across for the range of start to be valid.
        const int row = sky + upTo(ground - sky - 1), length = 3 + upTo(5);
        // Blocks 2 to 7 only, since the wall above uses 0 and 1. The platform ends at or before
        // the last column.
        const int start = upTo(blocksAcross - length), block = 2 + upTo(5);
        for (int column = start; column < start + length; ++column)
            Put(level.picture, common[static_cast<std::size_t>(block)], column, row);
    }
    // A few unique blocks anywhere, the sky's clouds among them.
    for (const Picture& block : unique)
        Put(level.picture, block, upTo(blocksAcross - 1), upTo(blocksDown - 1));

    for (int number = 0; number < views; ++number) {
        // Braced initialisers run left to right, so x, y and the sprite flag are drawn in that
        // order. The level must be at least as large as the display, or these ranges would be
        // negative.
        View view{{},
                  upTo(level.picture.Width() - capture::kDisplayWidth),
                  upTo(level.picture.Height() - capture::kDisplayHeight),
                  upTo(1) == 1};
        view.picture = capture::CutOut(level.picture, view.x, view.y, capture::kDisplayWidth,
                                       capture::kDisplayHeight);
        // One to three sprites, or no pass at all for a view without them. They are painted on the
        // view's own picture, so the level and the other views stay as they were.
        for (int sprite = view.sprites ? 1 + upTo(2) : 0; sprite > 0; --sprite) {
            const int height = upTo(1) == 1 ? 16 : 8;
            const int left = upTo(capture::kDisplayWidth - 8);
            const int top = upTo(capture::kDisplayHeight - height);
            for (int y = top; y < top + height; ++y)
                for (int x = left; x < left + 8; ++x)
                    view.picture.Set(x, y,
                                     capture::kGreyOfIndex[static_cast<std::size_t>(upTo(3))]);
        }
        level.views.push_back(std::move(view));
    }
    return level;
}

// Distance from the view's corner to the next block boundary. For a side of 16, x = 35 gives 16 -
// 3 = 13; x = 32 gives 16 - 0 = 16, which the outer remainder turns into 0.
std::pair<int, int> TrueGrid(const View& view) {
    return {(kBlockSide - view.x % kBlockSide) % kBlockSide,
            (kBlockSide - view.y % kBlockSide) % kBlockSide};
}

std::vector<std::byte> TrueCapture(const View& view) {
    const auto [x, y] = TrueGrid(view);
    // The same mode sets the size of the cut and goes to the encoder, so the two must agree. The
    // cut is taken from the view, so any sprites are encoded too.
    const capture::CaptureMode mode = capture::AlignedAt(x, y);
    return capture::EncodeCapture(capture::CutOut(view.picture, x, y, mode.width, mode.height),
                                  mode);
}

}  // namespace testing_support
