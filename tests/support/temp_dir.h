#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

// The names of the entries in a directory, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& directory);

std::vector<std::byte> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, std::span<const std::byte> bytes);

}  // namespace testing_support
