/*
 * Examines files by volume serial number and file index, and reads files that must lie under a
 * given root without accepting reparse points. Most queries open a handle with open_entry, either
 * on the entry itself or on its target, and turn the handle's information into a FileIdentity.
 * owned_read examines the root and each part in turn, opens the last one, and requires the opened
 * handle to match what was examined before it reads. Its own refusals are OwnedReadError, but a
 * failure inside examine_entry other than a missing entry leaves as FileSystemError.
 */
#include "platform/file_identity.h"

#include "base/paths.h"
#include "platform/win_text.h"

#include <windows.h>

#include <cctype>

namespace zedo::platform {

namespace {

using base::FileSystemError;

/// A handle that is closed when the object goes.
struct Handle {
    // CreateFileW reports failure with this value and not with null, so both the destructor and
    // the bool test compare against it.
    HANDLE value = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (value != INVALID_HANDLE_VALUE) {
            ::CloseHandle(value);
        }
    }
    explicit operator bool() const { return value != INVALID_HANDLE_VALUE; }
};

/// Opens an entry for reading its metadata; `follow` false opens a reparse point itself.
HANDLE open_entry(const std::filesystem::path& path, bool follow, DWORD access = FILE_READ_ATTRIBUTES)
{
    // CreateFileW opens folders only with FILE_FLAG_BACKUP_SEMANTICS. Sharing read, write and
    // delete lets the examination coexist with other users of the file.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    FileIdentity identity;
    DWORD attributes = info.dwFileAttributes;
    // The reparse bit is tested first because a junction carries the directory bit as well and
    // would otherwise count as a folder.
    identity.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                    : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Directory
                                                                : EntryKind::Regular;
    identity.device = info.dwVolumeSerialNumber;
    // Windows returns the number in two 32-bit halves: high 1 and low 5 give 4294967301. The cast
    // must come before the shift, which would otherwise exceed the width of a DWORD.
    identity.file_id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.link_count = info.nNumberOfLinks;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return identity;
}

bool handle_identity(HANDLE handle, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    identity = identity_of(info);
    return true;
}

[[noreturn]] void refuse(const std::string& why, const std::string& what)
{
    throw OwnedReadError("owned read refused: " + why + ": " + what);
}

void check_part(const std::string& part)
{
    // The colon is refused too, since it introduces a drive ("C:") or an alternate stream
    // ("a.txt:s").
    if (part.empty() || part == "." || part == ".." || part.find_first_of("/\\:") != std::string::npos ||
        part.find('\0') != std::string::npos) {
        refuse("not a single file name", part);
    }
}

} // namespace

std::optional<FileIdentity> examine_entry(const std::filesystem::path& path)
{
    Handle handle{open_entry(path, false)};
    if (!handle) {
        // Fetched at once, before another call can overwrite the thread's last error.
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return std::nullopt;
        }
        throw FileSystemError("cannot examine " + base::path_utf8(path) + ": " + last_error_text(error),
                              base::path_utf8(path));
    }
    FileIdentity identity;
    if (!handle_identity(handle.value, identity)) {
        throw FileSystemError("cannot examine " + base::path_utf8(path) + ": " + last_error_text(),
                              base::path_utf8(path));
    }
    return identity;
}

bool is_link_or_reparse_point(const std::filesystem::path& path)
{
    // A volume's root is never a link (Wine marks the root of a drive mapped to a Unix folder as one).
    if (path.has_root_path() && path.relative_path().empty()) {
        return false;
    }
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::filesystem::path final_path_name(const std::filesystem::path& path)
{
    Handle handle{open_entry(path, true)};
    if (!handle) {
        throw FileSystemError("cannot resolve " + base::path_utf8(path) + ": " + last_error_text(),
                              base::path_utf8(path));
    }
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle.value, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    // On success the length excludes the terminator; when the buffer is too small it is the
    // required size including it. A path of 300 characters returns 301 against a buffer of 260,
    // and the second call then returns 300.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle.value, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    if (length == 0) {
        throw FileSystemError("cannot resolve " + base::path_utf8(path) + ": " + last_error_text(),
                              base::path_utf8(path));
    }
    buffer.resize(length);
    // This prefix has to be tested before the shorter one, which also matches it.
    // "\\?\UNC\srv\share" loses 8 characters and becomes "\\srv\share".
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        return L"\\\\" + buffer.substr(8);
    }
    if (buffer.rfind(L"\\\\?\\", 0) == 0) {
        return buffer.substr(4);
    }
    return buffer;
}

bool same_file_object(const std::filesystem::path& first, const std::filesystem::path& second)
{
    // Both handles stay open during the comparison, because a file index is only dependable as an
    // identity while the file is open.
    Handle a{open_entry(first, true)}, b{open_entry(second, true)};
    FileIdentity x, y;
    return a && b && handle_identity(a.value, x) && handle_identity(b.value, y) && x.device == y.device &&
           x.file_id == y.file_id;
}

std::uint64_t hard_links_of(const std::filesystem::path& path)
{
    std::optional<FileIdentity> identity = examine_entry(path);
    if (!identity) {
        throw FileSystemError("no such file: " + base::path_utf8(path), base::path_utf8(path));
    }
    return identity->link_count;
}

std::string owned_read(const std::filesystem::path& root, const std::vector<std::string>& parts, std::size_t limit)
{
    if (root.empty() || parts.empty()) {
        refuse("no root or no file", base::path_utf8(root));
    }
    std::filesystem::path current = root;
    std::optional<FileIdentity> step = examine_entry(current);
    // examine_entry does not follow links, so a root that is a junction has the kind Link and is
    // refused here.
    if (!step || step->kind != EntryKind::Directory) {
        refuse("root is not a folder (or is a reparse point)", base::path_utf8(root));
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        check_part(parts[i]);
        // The path grows by one part per round, and every intermediate folder is examined before
        // the next name is appended.
        current /= widen(parts[i]);
        step = examine_entry(current);
        bool last = i + 1 == parts.size();
        if (!step || step->kind != (last ? EntryKind::Regular : EntryKind::Directory)) {
            refuse(last ? "not a regular file" : "not a folder (or a reparse point)", parts[i]);
        }
    }
    // After the loop, step holds the identity of the last part, which the opened file is compared
    // with below.
    if (step->link_count != 1 || step->size < 1 || step->size > limit) {
        refuse("not a single-link file of 1 to " + std::to_string(limit) + " bytes", parts.back());
    }
    // Sharing only reads makes the open fail while another handle has write access, and keeps new
    // writers and deleters out until this handle closes. A reparse point is opened as itself, so
    // the kind check below catches it.
    Handle file{::CreateFileW(current.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    FileIdentity opened;
    if (!file || !handle_identity(file.value, opened) || opened.kind != EntryKind::Regular || opened.link_count != 1 ||
        opened.device != step->device || opened.file_id != step->file_id || opened.size != step->size) {
        refuse("file changed between examination and opening", parts.back());
    }
    // One byte more than the limit, so that a file longer than examined shows up in the count.
    std::string data(limit + 1, '\0');
    std::size_t got = 0;
    DWORD n = 0;
    // ReadFile takes a 32-bit count, hence pieces of at most 1 MiB. A failed read also ends the
    // loop and is noticed as a short count below.
    while (got < data.size() &&
           ::ReadFile(file.value, data.data() + got,
                      static_cast<DWORD>(std::min<std::size_t>(data.size() - got, 1 << 20)), &n, nullptr) &&
           n > 0) {
        got += n;
    }
    if (got != step->size) {
        refuse("file changed size while read", parts.back());
    }
    data.resize(got);
    return data;
}

} // namespace zedo::platform
