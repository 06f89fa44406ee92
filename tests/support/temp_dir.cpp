/*
 * Gives tests scratch folders and file operations that work on POSIX systems as well as on
 * Windows, where mingw-w64 and Wine need ways of their own. A TempDir owns its folder from
 * construction to destruction, while the free functions work on the paths they are given.
 * symlinks_unavailable() probes the system with a link in a TempDir and keeps the answer for the
 * rest of the process.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zedo::testing {

TempDir::TempDir()
{
#ifdef _WIN32
    // No mkdtemp on Windows: a random name, created exclusively (create_directory fails on an existing one).
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() / ("zedo-test-" + std::to_string(random()));
        // False means the folder already exists and leads to the next name; other errors leave as
        // an exception.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
#else
    // mkdtemp() writes the chosen name over the X's, so it needs a writable string, which then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zedo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
#endif
}

TempDir::~TempDir()
{
    // A destructor must not throw, so both calls report into this code and a failed cleanup goes
    // unnoticed.
    std::error_code ignored;
    // A test may have taken rights away from the folder; without them its entries could not be
    // removed.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string file_bytes(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are on Windows, where text mode would turn CR LF into
    // LF.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link)
{
#ifdef _WIN32
    // The C++ library of mingw-w64 makes no links; the Windows call does, for an account allowed to.
    std::error_code ignored;
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (std::filesystem::is_directory(target, ignored)) {
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    }
    // make_preferred() changes a path in place, so it works on a copy; it gives the link a target
    // with backslashes.
    if (!::CreateSymbolicLinkW(link.wstring().c_str(), std::filesystem::path(target).make_preferred().wstring().c_str(),
                               flags)) {
        throw std::filesystem::filesystem_error(
            "cannot create symlink", target, link,
            std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
    }
#else
    std::filesystem::create_symlink(target, link);
#endif
}

void copy_over(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Removing a missing file is no error, so a first copy works too. The two paths must name
    // different files, or the source is gone before it is copied.
    std::filesystem::remove(to);
    std::filesystem::copy_file(from, to);
}

void rename_respelled(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // "a.txt" goes through "a.txt.respelling" to "A.txt". If the second rename fails, the file
    // keeps the name in between.
    std::filesystem::path between = from;
    between += ".respelling";
    std::filesystem::rename(from, between);
    std::filesystem::rename(between, to);
}

const std::string& symlinks_unavailable()
{
    // Runs once, at the first call; later calls return the same string.
    static const std::string reason = [] {
#ifdef _WIN32
        TempDir dir;
        const std::filesystem::path target = dir / "target.txt";
        std::ofstream(target) << "x";
        const std::filesystem::path link = dir / "link.txt";
        if (!::CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(),
                                   SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
            return "this Windows account may not make symbolic links (error " + std::to_string(::GetLastError()) +
                   "; developer mode allows it)";
        }
        // Reads the attributes of the link itself, not of its target, so a real link shows the
        // reparse point flag.
        const DWORD attributes = ::GetFileAttributesW(link.wstring().c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            return std::string("Wine makes no symbolic links: CreateSymbolicLinkW reports success and creates nothing");
        }
#endif
        return std::string();
    }();
    return reason;
}

} // namespace zedo::testing
