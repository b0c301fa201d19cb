/*
 * Finds the screenshots in the test data and decodes them into pictures. ScreenNames strips
 * directory and extension, and LoadScreen puts them back, so its names can be passed straight on.
 */
#include "support/pgm.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace testing_support {

capture::Picture LoadPgm(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Consumes the single whitespace byte after the header. Skipping more would be wrong, as the
    // first pixels may have the value of a space or newline.
    in.get();
    if (!in || magic != "P5" || maxValue != 255)
        throw std::runtime_error("not an 8-bit binary PGM: " + file.string());
    capture::Picture picture(width, height);
    std::vector<unsigned char> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), width))
            throw std::runtime_error("truncated PGM: " + file.string());
        // Copies the grey into all three colour bytes: 0x80 becomes 0x808080.
        for (int x = 0; x < width; ++x) picture.Set(x, y, row[x] * 0x010101u);
    }
    return picture;
}

std::vector<std::string> ScreenNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(MOSARO_TEST_DATA "/screens"))
        if (entry.path().extension() == ".pgm") names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps seeded tests from depending on it.
    std::sort(names.begin(), names.end());
    return names;
}

capture::Picture LoadScreen(const std::string& name) {
    return LoadPgm(std::filesystem::path(MOSARO_TEST_DATA) / "screens" / (name + ".pgm"));
}

}  // namespace testing_support
