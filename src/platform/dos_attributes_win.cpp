/*
 * Reads and changes a file's attribute word through the Win32 attribute calls. Changing one flag
 * reads the word through get and passes the altered word to set, which reads the current
 * attributes again and merges in just the settable bits. Failed Win32 calls surface as
 * FileSystemError through fail.
 */
#include "platform/dos_attributes.h"

#include "base/errors.h"
#include "base/paths.h"

#include <windows.h>

namespace zedo::platform {

namespace {

constexpr std::uint32_t kSettable = dos::kReadOnly | dos::kHidden | dos::kArchive;

[[noreturn]] void fail(const char* what, const std::filesystem::path& path)
{
    throw base::FileSystemError(std::string(what) + base::path_utf8(path), base::path_utf8(path));
}

} // namespace

std::uint32_t DosAttributes::get(const std::filesystem::path& path) const
{
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        fail("cannot read attributes: ", path);
    }
    return attributes;
}

void DosAttributes::set(const std::filesystem::path& path, std::uint32_t word) const
{
    (void)m_sidecar_only;
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        fail("cannot set attributes: ", path);
    }
    // Bits outside kSettable come from the file, bits inside it from word. A read-only file given
    // a word with only the hidden bit therefore ends up hidden and writable.
    DWORD next = (attributes & ~kSettable) | (word & kSettable);
    // Only these bits may be written back; the directory and reparse bits are not settable.
    next &= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    if (next == 0) {
        // Windows spells "no attributes" as FILE_ATTRIBUTE_NORMAL, which is valid only on its own,
        // so it is used only when no other bit is left.
        next = FILE_ATTRIBUTE_NORMAL;
    }
    if (!::SetFileAttributesW(path.c_str(), next)) {
        fail("cannot set attributes: ", path);
    }
}

void DosAttributes::set_flag(const std::filesystem::path& path, std::uint32_t flag, bool enabled) const
{
    // A flag outside kSettable changes nothing, because set masks it out.
    std::uint32_t word = get(path);
    set(path, enabled ? (word | flag) : (word & ~flag));
}

} // namespace zedo::platform
