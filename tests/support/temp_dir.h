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

/// Makes `link` a symbolic link to `target`, a folder link when `target` is a folder (on Windows the two
/// differ). Fails with std::filesystem::filesystem_error.
void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);

/// Copies the file `from` over the file `to`, which may exist. copy_options::overwrite_existing cannot: the C++
/// library of mingw-w64 takes any existing target on the same drive for the source itself (its file numbers
/// are all 0) and refuses it. Fails with std::filesystem::filesystem_error.
void copy_over(const std::filesystem::path& from, const std::filesystem::path& to);

/// Renames `from` to `to`, also when the names differ only in letter case: through a name of its own in
/// between, since Wine reports such a rename as done and leaves the old spelling. Fails with
/// std::filesystem::filesystem_error.
void rename_respelled(const std::filesystem::path& from, const std::filesystem::path& to);

/// Why this system cannot make symbolic links, or empty text when it can: a Windows account without the right
/// to make them (no developer mode), or Wine, whose CreateSymbolicLinkW reports success and makes nothing.
const std::string& symlinks_unavailable();

} // namespace zedo::testing

/// Skips the rest of a test that needs symbolic links where none can be made, with the reason.
#define ZEDO_REQUIRE_SYMLINKS()                                                                                        \
    do {                                                                                                               \
        if (const std::string& zedo_why = ::zedo::testing::symlinks_unavailable(); !zedo_why.empty()) {                \
            GTEST_SKIP() << zedo_why;                                                                                  \
        }                                                                                                              \
    } while (false)

namespace zedo::testing {

} // namespace zedo::testing
