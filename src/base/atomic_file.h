#pragma once

#include <filesystem>
#include <string_view>

namespace zedo::base {

/// How the temporary file beside the target is named. Both names sit in the target's folder so that the final
/// rename never crosses file systems.
enum class TempNaming {
    /// "<name>.<32 hexadecimal digits>.tmp", the digits from the secure generator (the JSON state files).
    RandomHex,
    /// "<name>.tmp-<process id>-<thread id>" (the local user store), so that two processes never clash.
    ProcessThread,
};

/// Options of one atomic replacement.
struct AtomicWriteOptions {
    TempNaming naming = TempNaming::RandomHex;
    /// Create the target's folder and its parents when missing.
    bool create_parents = true;
};

/// The temporary path that a replacement of `target` with `naming` uses (a fresh one on every call).
std::filesystem::path atomic_temp_path(const std::filesystem::path& target, TempNaming naming);

/// Replaces `target` whole with `bytes`: writes a temporary file beside it, flushes and syncs it, renames it over
/// the target in one step and syncs the folder. At every moment the target is either the old file or the new
/// one. On failure the temporary file is removed, the old target stays as it was and FileSystemError is raised.
void atomic_write_bytes(const std::filesystem::path& target, std::string_view bytes,
    const AtomicWriteOptions& options = {});

/// The same for UTF-8 text, written as its bytes without any newline translation; ValueError for invalid UTF-8.
void atomic_write_text(const std::filesystem::path& target, std::string_view utf8,
    const AtomicWriteOptions& options = {});

/// Replaces `target` whole with a copy of the file `source` (its bytes and permissions): the copy is made under a
/// fresh temporary name beside the target and renamed over it, so an existing target is replaced on every system
/// (a plain copy over an existing file is refused by the C++ library of mingw-w64) and is never left half copied.
/// On failure the temporary file is removed and the error of the copy or FileSystemError is raised.
void atomic_copy_file(const std::filesystem::path& source, const std::filesystem::path& target);

/// Moves an unusable file to "<name>.corrupt-<32 hexadecimal digits>" beside it, so that the rewrite that follows
/// never destroys what the application could not read; returns the new path. Raises FileSystemError "cannot set
/// the unreadable <what> aside: <reason>" when the move fails.
std::filesystem::path set_aside_unreadable(const std::filesystem::path& path, std::string_view what);

} // namespace zedo::base
