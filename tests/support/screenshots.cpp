#include "support/screenshots.h"

#include <random>

#include "capture/grey.h"
#include "capture/posix_file.h"
#include "rip/png.h"
#include "support/pgm.h"

namespace testing_support {

capture::Picture Shifted(const capture::Picture& picture, int dx, int dy) {
    const int width = picture.Width(), height = picture.Height();
    capture::Picture shifted(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shifted.Set(((x + dx) % width + width) % width, ((y + dy) % height + height) % height,
                        picture.At(x, y));
    return shifted;
}

capture::Picture Enlarged(const capture::Picture& picture, int scale) {
    capture::Picture enlarged(picture.Width() * scale, picture.Height() * scale);
    for (int y = 0; y < enlarged.Height(); ++y)
        for (int x = 0; x < enlarged.Width(); ++x)
            enlarged.Set(x, y, picture.At(x / scale, y / scale));
    return enlarged;
}

capture::Picture Framed(const capture::Picture& picture, capture::Frame frame,
                        capture::PixelWord colour) {
    capture::Picture framed(picture.Width() + frame.left + frame.right,
                            picture.Height() + frame.top + frame.bottom, colour);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            framed.Set(frame.left + x, frame.top + y, picture.At(x, y));
    return framed;
}

std::vector<std::string> WriteEditedScreenshots(const std::filesystem::path& directory,
                                                std::size_t count, std::uint32_t seed) {
    std::vector<capture::Picture> screens;
    for (const auto& name : ScreenNames()) screens.push_back(LoadScreen(name));
    std::mt19937 random(seed);
    const auto upTo = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    std::vector<std::string> files;
    for (std::size_t number = 0; number < count; ++number) {
        capture::Picture shot =
            Shifted(screens[number % screens.size()], upTo(32) - 16, upTo(32) - 16);
        for (int edit = upTo(12); edit > 0; --edit)
            shot.Set(upTo(shot.Width() - 1), upTo(shot.Height() - 1),
                     capture::kGreyOfIndex[static_cast<std::size_t>(upTo(3))]);
        char name[32];
        std::snprintf(name, sizeof name, "shot-%04zu.png", number);
        files.push_back((directory / name).string());
        capture::ReplaceFile(files.back(), rip::EncodePng(shot));
    }
    return files;
}

}  // namespace testing_support
