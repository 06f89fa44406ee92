/*
 * Replaces files so that readers meet either the old content or the new. The writers prepare a
 * temporary file in the target's own folder and hand it to detail::replace_file; on an exception
 * they remove it and rethrow. Names, folders and error texts are settled here, while the system
 * calls sit behind the detail functions.
 */
#include "base/atomic_file.h"
#include "base/paths.h"

#include <system_error>

#include "base/atomic_file_platform.h"
#include "base/errors.h"
#include "base/ids.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zedo::base {

namespace fs = std::filesystem;

fs::path atomic_temp_path(const fs::path& target, TempNaming naming)
{
    // The suffix is appended with +=, which extends the file name; /= would turn it into a child
    // path.
    fs::path temp = target;
    if (naming == TempNaming::RandomHex) {
        return temp += utf8_path(concat(".", uuid4_hex(), ".tmp"));
    }
    return temp += utf8_path(".tmp-" + detail::process_id_text() + "-" + detail::thread_id_text());
}

void atomic_write_bytes(const fs::path& target, std::string_view bytes, const AtomicWriteOptions& options)
{
    // For "folder/" the suffix would otherwise become a file of its own inside that folder.
    if (target.filename().empty()) {
        throw FileSystemError("target is not a file name", base::path_utf8(target));
    }
    const fs::path folder = target.parent_path();
    // A bare name such as "state.json" has an empty parent, so there is no folder to create.
    if (options.create_parents && !folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            throw FileSystemError("cannot create folder: " + error.message(), base::path_utf8(folder));
        }
    }
    const fs::path temp = atomic_temp_path(target, options.naming);
    if (options.naming == TempNaming::ProcessThread) {
        // A leftover of an ended process that had the same identifiers belongs to nobody now.
        detail::remove_quietly(temp);
    }
    try {
        detail::write_synced_file(temp, bytes);
        detail::replace_file(temp, target);
    } catch (...) {
        detail::remove_quietly(temp);
        throw;
    }
}

void atomic_write_text(const fs::path& target, std::string_view utf8, const AtomicWriteOptions& options)
{
    // Checked before the disk is touched, so invalid text creates neither a folder nor a temporary
    // file.
    require_utf8(utf8);
    atomic_write_bytes(target, utf8, options);
}

void atomic_copy_file(const fs::path& source, const fs::path& target)
{
    // Unlike the byte writer, this creates no folders: a missing one makes the copy fail.
    const fs::path temp = atomic_temp_path(target, TempNaming::RandomHex);
    try {
        fs::copy_file(source, temp);
        detail::replace_file(temp, target);
    } catch (...) {
        // The overload with an error code keeps a failed removal from replacing the original
        // exception.
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

std::filesystem::path set_aside_unreadable(const std::filesystem::path& path, std::string_view what)
{
    // A name that is taken already (only ever by chance) is never replaced: another one is drawn.
    constexpr int kAttempts = 8;
    std::error_code error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path kept = path;
        kept += utf8_path(".corrupt-" + uuid4_hex());
        error = detail::move_without_replacing(path, kept);
        if (!error) {
            return kept;
        }
        // Only a taken name is worth another draw; the reason of any other error goes into the
        // exception.
        if (error != std::errc::file_exists) {
            break;
        }
    }
    throw FileSystemError("cannot set the unreadable " + std::string(what) + " aside: " + error.message(),
                          base::path_utf8(path));
}

} // namespace zedo::base
