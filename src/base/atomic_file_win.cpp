// Windows steps of an atomic replacement: exclusive creation, FlushFileBuffers, and MoveFileExW with
// replace and write-through (Windows has no folder sync; write-through makes the rename durable).
#include <windows.h>

#include <algorithm>

#include "base/atomic_file_platform.h"
#include "base/paths.h"
#include "base/errors.h"

namespace zedo::base::detail {

namespace fs = std::filesystem;

namespace {

// Reads the thread's last error code, so it must be called straight after the failing call, with
// no other system call between.
[[noreturn]] void fail(const std::string& what, const fs::path& path)
{
    throw FileSystemError(what + ": error " + std::to_string(::GetLastError()), base::path_utf8(path));
}

// Owns a file handle on every path out of a step. The empty state is INVALID_HANDLE_VALUE, not
// null, since that is what CreateFileW returns on failure.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    // Succeeds for an empty handle, and forgets the handle even when CloseHandle fails, so the
    // destructor cannot close it twice.
    bool close()
    {
        const bool ok = m_handle == INVALID_HANDLE_VALUE || ::CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE m_handle;
};

} // namespace

void write_synced_file(const fs::path& temp, std::string_view bytes)
{
    // Share mode 0 keeps others from opening the file while it is being written.
    Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        fail("cannot create temporary file", temp);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit length, so large data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes calls of 1, 1 and 0.5 GiB when each is written whole.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr)) {
            fail("cannot write temporary file", temp);
        }
        done += written;
    }
    if (!::FlushFileBuffers(file.get())) {
        fail("cannot sync temporary file", temp);
    }
    // Checked here because the destructor would lose the failure.
    if (!file.close()) {
        fail("cannot close temporary file", temp);
    }
}

void replace_file(const fs::path& temp, const fs::path& target)
{
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy
    // that readers could see half done.
    if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail("cannot replace file", target);
    }
}

std::error_code move_without_replacing(const fs::path& from, const fs::path& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the system itself refuses a taken name, so no separate
    // check is needed.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    const DWORD error = ::GetLastError();
    // Both codes become the portable value that set_aside_unreadable compares with before it draws
    // another name.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return {static_cast<int>(error), std::system_category()};
}

void remove_quietly(const fs::path& path)
{
    ::DeleteFileW(path.c_str());
}

std::string process_id_text()
{
    return std::to_string(::GetCurrentProcessId());
}

std::string thread_id_text()
{
    return std::to_string(::GetCurrentThreadId());
}

} // namespace zedo::base::detail
