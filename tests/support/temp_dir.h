#pragma once

#include <filesystem>
#include <string>

namespace zedo::testing {

/// A fresh folder under the system temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return m_path / child; }

private:
    std::filesystem::path m_path;
};

/// The whole content of a file as bytes; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

} // namespace zedo::testing
