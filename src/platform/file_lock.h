#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zedo::platform {

/// An exclusive advisory lock on a file, held until the object goes or the holder's process ends, however it
/// ends (the operating system drops the lock with the process). Two holders conflict also within one process.
/// Child processes do not inherit it.
///
/// Linux: flock on a descriptor opened with close-on-exec. Windows: LockFileEx on a handle that is not inherited.
class FileLock {
public:
    /// Takes the lock on `path` (created empty when missing; its folder must exist) without waiting; nothing
    /// when another holder has it. Other failures raise base::FileSystemError "cannot lock file: <path>".
    static std::optional<FileLock> try_lock(const std::filesystem::path& path);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(std::intptr_t handle) : m_handle(handle) {}
    void reset() noexcept;

    std::intptr_t m_handle = -1;
};

} // namespace zedo::platform
