#include "internet_tools/entry_operations.h"

#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "internet_tools/candidate_paths.h"
#include "internet_tools/record_values.h"
#include "internet_tools/web_files.h"
#include "platform/dos_attributes.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;
namespace dos = platform::dos;

namespace {

/// Writes the read-only, hidden and archive bits of `word`. The hidden and archive bits are written while the
/// entry is still writable, because a file system may refuse to store them on a read-only entry (Linux keeps
/// them in an extended attribute, which the owner cannot change on a file without write permission).
void write_attributes(const fs::path& path, std::uint32_t word)
{
    const platform::DosAttributes attributes;
    attributes.set(path, word & ~dos::kReadOnly);
    if ((word & dos::kReadOnly) != 0) {
        attributes.set(path, word);
    }
}

/// Makes one entry removable: no read-only, hidden or archive attribute, and owner permissions to change it.
void make_removable(const fs::path& path, bool folder)
{
    try {
        platform::DosAttributes().set(path, 0);
    } catch (const base::Error&) {
        // Removal below reports what really failed.
    }
    std::error_code ignored;
    fs::perms wanted = fs::perms::owner_read | fs::perms::owner_write;
    if (folder) {
        wanted |= fs::perms::owner_exec;
    }
    fs::permissions(path, wanted, fs::perm_options::add | fs::perm_options::nofollow, ignored);
}

} // namespace

std::uint32_t read_attributes(const fs::path& path)
{
    return platform::DosAttributes().get(path);
}

void set_attribute(const fs::path& path, std::uint32_t flag, bool enabled)
{
    const std::uint32_t word = read_attributes(path);
    write_attributes(path, enabled ? (word | flag) : (word & ~flag));
}

void remove_entry(const fs::path& path)
{
    const fs::file_status status = fs::symlink_status(path);
    if (!fs::exists(status) || fs::is_symlink(status)) {
        if (fs::is_symlink(status)) {
            base::remove_tree_no_follow(path);
        }
        return;
    }
    if (fs::is_directory(status)) {
        make_removable(path, true);
        for (const base::WalkEntry& entry : base::walk_tree(path)) {
            if (entry.kind != base::WalkEntry::Kind::Link) {
                make_removable(entry.path, entry.kind == base::WalkEntry::Kind::Directory);
            }
        }
    } else {
        make_removable(path, false);
    }
    base::remove_tree_no_follow(path);
}

fs::path create_entry(const fs::path& candidate_folder, const Value& entry)
{
    const Value* path_value = entry.get("path");
    const fs::path path = resolve_inside(candidate_folder, path_value ? *path_value : Value());
    const bool folder = text_of(entry.get("kind")) == "directory";
    if (folder) {
        ensure_folder(path);
    } else {
        ensure_folder(path.parent_path());
        if (!fs::exists(path)) {
            write_file_bytes(path, text_of(entry.get("content")));
        }
    }
    if (fs::exists(path)) {
        const platform::DosAttributes attributes;
        std::uint32_t word = attributes.get(path) & (dos::kReadOnly | dos::kHidden | dos::kArchive);
        const auto apply = [&word](std::uint32_t flag, bool enabled) { word = enabled ? (word | flag) : (word & ~flag); };
        apply(dos::kHidden, truthy(entry.get("hidden"), false));
        apply(dos::kReadOnly, truthy(entry.get("readonly"), false));
        if (!fs::is_directory(path)) {
            apply(dos::kArchive, truthy(entry.get("archive"), true));
        }
        write_attributes(path, word);
    }
    return path;
}

} // namespace zedo::internet_tools
