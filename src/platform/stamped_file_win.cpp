/*
 * Opens files and takes stamps of them through Win32 handles. Both StampedFile::open and
 * stamp_of_path go through open_without_following, and both kinds of stamp come from
 * stamp_of_handle, so an open file and a path are measured alike. A path's stamp needs a
 * short-lived handle of its own, closed before returning.
 */
#include "platform/stamped_file.h"

#include <windows.h>

namespace zedo::platform {

struct StampedFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
};

namespace {

// Sharing read, write and delete lets others change, rename or delete the file while it is open,
// which is what comparing stamps can reveal. FILE_FLAG_BACKUP_SEMANTICS is needed to open a
// directory at all.
HANDLE open_without_following(const std::filesystem::path& path, DWORD access) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, whose attributes then show it is no regular
    // file, instead of the object it points to.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<FileStamp> stamp_of_handle(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        return std::nullopt;
    }
    // Any one of these attributes makes the entry not regular.
    constexpr DWORD not_regular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    FileStamp stamp;
    stamp.regular = (info.dwFileAttributes & not_regular) == 0;
    stamp.device = info.dwVolumeSerialNumber;
    // The 64-bit values come in two halves; the high one is widened before the shift, which would
    // otherwise overflow 32 bits. High 1 and low 5 give 4294967301.
    stamp.file_index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                               info.ftLastWriteTime.dwLowDateTime);
    return stamp;
}

} // namespace

StampedFile::StampedFile(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
StampedFile::StampedFile(StampedFile&&) noexcept = default;
StampedFile& StampedFile::operator=(StampedFile&&) noexcept = default;
StampedFile::~StampedFile() = default;

std::optional<StampedFile> StampedFile::open(const std::filesystem::path& path) {
    // A directory or link can open here as well; the regular field of its stamp tells it apart.
    HANDLE file = open_without_following(path, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    auto handle = std::make_unique<Handle>();
    handle->file = file;
    return StampedFile(std::move(handle));
}

std::optional<FileStamp> StampedFile::stamp() const {
    return stamp_of_handle(m_handle->file);
}

std::optional<std::size_t> StampedFile::read_at(std::uint64_t offset, char* out, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        // The offset travels in the OVERLAPPED, so no separate seek is needed. The handle was
        // opened without FILE_FLAG_OVERLAPPED, so ReadFile still waits for the data.
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        // ReadFile takes a 32-bit count, so each call asks for at most 1 GiB and the loop fetches
        // the rest.
        const DWORD wanted = static_cast<DWORD>(size - done > 0x40000000u ? 0x40000000u : size - done);
        if (!ReadFile(m_handle->file, out + done, wanted, &got, &at)) {
            // With an OVERLAPPED, reading at or past the end fails with this error; it counts as
            // the end, and the bytes already read are returned.
            if (GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

std::optional<FileStamp> stamp_of_path(const std::filesystem::path& path) {
    // Only attributes are requested, so a file whose content may not be read can still be stamped.
    HANDLE file = open_without_following(path, FILE_READ_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<FileStamp> stamp = stamp_of_handle(file);
    CloseHandle(file);
    return stamp;
}

} // namespace zedo::platform
