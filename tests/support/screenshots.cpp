/*
 * Turns pictures into PNG files for tests to read as screenshots. EncodePng does the encoding in
 * memory for both writers; WriteEditedScreenshots makes its pictures from the stored screens,
 * while WriteViews takes them ready-made from a level. Both writers return the paths in the order
 * in which they wrote the files.
 */
#include "support/screenshots.h"

#include <png.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "capture/grey.h"
#include "io/posix_file.h"
#include "support/pgm.h"
#include "support/temp_dir.h"

namespace testing_support {

std::vector<std::byte> EncodePng(const capture::Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width());
    image.height = static_cast<png_uint_32>(picture.Height());
    // Matches the byte order pushed below: the low byte of a pixel word comes first and is blue.
    image.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < picture.Height(); ++y)
        for (const capture::PixelWord word : picture.ScanLine(y))
            pixels.insert(pixels.end(),
                          {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                           static_cast<std::uint8_t>(word >> 16)});
    // With a null buffer, the first call only reports the size needed. The second call writes the
    // file and sets size to the bytes really used, to which the vector is then cut.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    std::vector<std::byte> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    file.resize(size);
    return file;
}

std::vector<std::string> WriteEditedScreenshots(const std::filesystem::path& directory,
                                                std::size_t count, std::uint32_t seed,
                                                const std::array<capture::PixelWord, 4>& colours) {
    std::vector<capture::Picture> screens;
    for (const auto& name : ScreenNames()) screens.push_back(LoadScreen(name));
    std::mt19937 random(seed);
    const auto upTo = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    std::vector<std::string> files;
    for (std::size_t number = 0; number < count; ++number) {
        // Takes the screens in turn, so at least one must exist when count is not zero. Each shift
        // is -16 to 16 pixels either way.
        capture::Picture shot =
            Shifted(screens[number % screens.size()], upTo(32) - 16, upTo(32) - 16);
        // Up to 12 pixels are repainted, and a draw may repeat a place or its old colour. This is
        // done in the exact greys, before Recoloured maps them to the palette by index.
        for (int edit = upTo(12); edit > 0; --edit)
            shot.Set(upTo(shot.Width() - 1), upTo(shot.Height() - 1),
                     capture::kGreyOfIndex[static_cast<std::size_t>(upTo(3))]);
        char name[32];
        // Zero padding makes sorted names follow the numbers up to 9999: shot-0002.png comes
        // before shot-0010.png.
        std::snprintf(name, sizeof name, "shot-%04zu.png", number);
        files.push_back((directory / name).string());
        io::ReplaceFile(files.back(), EncodePng(Recoloured(shot, colours)));
    }
    return files;
}

std::vector<std::string> WriteViews(const std::filesystem::path& directory, const Level& level,
                                    std::uint32_t seed, const std::string& prefix) {
    std::vector<std::size_t> order(level.views.size());
    // The file name carries the view's index, not its place in the shuffled list, so a test can
    // get from a path back to the view and its true position.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    std::vector<std::string> files;
    for (const std::size_t index : order) {
        files.push_back((directory / (prefix + "-" + std::to_string(index) + ".png")).string());
        WriteBytes(files.back(), EncodePng(level.views[index].picture));
    }
    return files;
}

}  // namespace testing_support
