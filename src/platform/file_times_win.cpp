/*
 * Reads and sets modification times on Win32 handles, so a copied time passes from one path to the
 * other without conversion. Both public functions open their paths through one helper; the copy
 * turns a failed open or call into a FileSystemError, the read into nullopt.
 */
#include "platform/file_times.h"

#include "base/errors.h"
#include "base/paths.h"
#include "platform/process_win_support.h"
#include "platform/win_text.h"

#include <windows.h>

namespace zedo::platform {

namespace {

/// Opens a file or a folder for its attributes only, so an open file of another program does not stand in the way.
HANDLE open_for_attributes(const std::filesystem::path& path, DWORD access)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and OPEN_EXISTING makes a
    // missing path an error instead of creating it.
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

[[noreturn]] void fail(const char* what, const std::filesystem::path& path)
{
    // Taken before any other work, as later calls may replace the thread's last error.
    const std::string reason = last_error_text();
    const std::string text = base::path_utf8(path);
    throw base::FileSystemError(std::string(what) + text + " (" + reason + ")", text);
}

} // namespace

void copy_modified_time(const std::filesystem::path& from, const std::filesystem::path& to)
{
    FILETIME modified{};
    {
        const WinHandle source(open_for_attributes(from, FILE_READ_ATTRIBUTES));
        if (!source || !::GetFileTime(source.get(), nullptr, nullptr, &modified)) {
            fail("cannot read the file time: ", from);
        }
    }
    const WinHandle target(open_for_attributes(to, FILE_WRITE_ATTRIBUTES));
    if (!target || !::SetFileTime(target.get(), nullptr, nullptr, &modified)) {
        fail("cannot set the file time: ", to);
    }
}

std::optional<std::int64_t> modified_time_ns(const std::filesystem::path& path)
{
    FILETIME modified{};
    const WinHandle file(open_for_attributes(path, FILE_READ_ATTRIBUTES));
    if (!file || !::GetFileTime(file.get(), nullptr, nullptr, &modified)) {
        return std::nullopt;
    }
    // A file time counts 100 ns ticks from 1601; 1970 is 11,644,473,600 seconds later.
    constexpr std::int64_t ticks_1601_to_1970 = 116444736000000000;
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(modified.dwHighDateTime) << 32) | modified.dwLowDateTime);
    // One tick is 100 ns: 10,000,000 ticks past 1970 give 1,000,000,000 ns, which is one second.
    return (ticks - ticks_1601_to_1970) * 100;
}

} // namespace zedo::platform
