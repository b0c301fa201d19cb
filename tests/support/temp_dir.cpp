/*
 * Gives tests a scratch directory of their own and simple whole-file helpers. Failures while
 * setting up, reading or listing throw, so a test stops there, whereas clean-up ignores errors.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the path
    // is taken from it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "mosaro-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads report failure without throwing; an exception leaving a destructor
    // would end the process.
    std::error_code ignored;
    // A test may have taken away permissions on the directory. The owner needs them back before
    // its entries can be listed and removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> FileNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // The iterator gives no fixed order, and tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::byte> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<std::byte> bytes(std::filesystem::file_size(file));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The buffer was sized beforehand, so a short read would otherwise leave zero bytes at the end
    // that look like data.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()))
        throw std::runtime_error("short read of " + file.string());
    return bytes;
}

void WriteBytes(const std::filesystem::path& file, std::span<const std::byte> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace testing_support
