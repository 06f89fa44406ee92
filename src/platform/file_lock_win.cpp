/*
 * Takes a file lock with LockFileEx on a fresh handle, kept as an integer in the FileLock until
 * reset unlocks and closes it.
 */
#include "platform/file_lock.h"

#include "base/errors.h"
#include "platform/win_text.h"

namespace zedo::platform {

namespace {

HANDLE as_handle(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

std::optional<FileLock> FileLock::try_lock(const std::filesystem::path& path)
{
    // No security attributes: the handle is not inherited by the programs the exam starts.
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw base::FileSystemError("cannot lock file: " + narrow(path.wstring()), narrow(path.wstring()));
    // The zeroed offset and a length of 1 lock the first byte, which may lie beyond the end of an
    // empty file. reset must name the same range to unlock it.
    OVERLAPPED at{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return std::nullopt;
        throw base::FileSystemError("cannot lock file: " + narrow(path.wstring()), narrow(path.wstring()));
    }
    return FileLock(reinterpret_cast<std::intptr_t>(file));
}

void FileLock::reset() noexcept
{
    // -1 is also the integer form of INVALID_HANDLE_VALUE, so it cannot clash with an open file.
    // Unlocking explicitly frees the range at once, whereas Windows may delay that after a mere
    // close.
    if (m_handle != -1) {
        OVERLAPPED at{};
        ::UnlockFileEx(as_handle(m_handle), 0, 1, 0, &at);
        ::CloseHandle(as_handle(m_handle));
    }
    m_handle = -1;
}

} // namespace zedo::platform
