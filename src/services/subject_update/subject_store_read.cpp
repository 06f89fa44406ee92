// The read side of the subject update store: pointer validation of a version folder, the active version,
// and the cleanup of older versions and downloads.

#include <set>

#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"
#include "services/subject_update/subject_store_paths.h"
#include "services/subject_update/subject_update_fs.h"
#include "services/subject_update/subject_update_store.h"

namespace zedo::services {
namespace fs = std::filesystem;
using namespace subject_store;

namespace {

// Decides which installed version of a subject may be used and removes versions no longer needed.
// resolve reads current.json, derives the version folder from the number in it and hands both to
// pointer_valid, which compares the folder with the file records by path, size and SHA-256 before
// the validator runs. resolve_current and installed_version are two views of that one result.
// cleanup_subject gets the active version the same way, so what it deletes depends on a full
// validation.
struct ListedFile {
    std::string path;
    std::int64_t bytes;
    std::string sha256;
};

// The file records of a pointer, or nothing when one breaks the record rules.
std::optional<std::vector<ListedFile>> listed_files(const base::Value& pointer) {
    const base::Value* files = pointer.get("files");
    if (files == nullptr || !files->is_list() || files->items().empty()) return std::nullopt;
    std::vector<ListedFile> result;
    std::set<std::string> folded;
    for (const base::Value& entry : files->items()) {
        const base::Value* path = entry.is_map() ? entry.get("path") : nullptr;
        const base::Value* bytes = entry.is_map() ? entry.get("bytes") : nullptr;
        const base::Value* digest = entry.is_map() ? entry.get("sha256") : nullptr;
        // The set holds case-folded paths, so a list with both A.txt and a.txt fails at the second
        // insert; where the file system ignores case they would be one file.
        if (path == nullptr || !path->is_text() || !base::is_canonical_relative_path(path->as_text()) ||
            bytes == nullptr || !bytes->is_int() || digest == nullptr || !digest->is_text() ||
            !is_sha256_hex(digest->as_text()) || !folded.insert(base::casefold(path->as_text())).second) {
            return std::nullopt;
        }
        const std::int64_t size = bytes->as_int64();
        if (size < 0) return std::nullopt;
        result.push_back({path->as_text(), size, digest->as_text()});
    }
    return result;
}

// The case-folded paths of the files in the folder, or nothing when it holds a link or a special file.
std::optional<std::set<std::string>> folder_files(const fs::path& folder) {
    std::set<std::string> found;
    for (const base::WalkEntry& entry : base::walk_tree(folder)) {
        if (entry.kind == base::WalkEntry::Kind::Link || entry.kind == base::WalkEntry::Kind::Other ||
            subject_fs::is_link(entry.path)) {
            return std::nullopt;
        }
        if (entry.kind == base::WalkEntry::Kind::File) found.insert(base::casefold(entry.relative));
    }
    return found;
}

// Expects a non-null map, which pointer_valid has checked. Targets are looked up case-folded
// because `listed` holds folded paths; an empty map passes.
bool entrypoints_listed(const base::Value* entrypoints, const std::set<std::string>& listed) {
    for (const auto& [name, target] : entrypoints->as_map()) {
        if (!name.is_text() || name.as_text().empty() || !target.is_text() ||
            !base::is_canonical_relative_path(target.as_text()) || !listed.contains(base::casefold(target.as_text()))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Checks the pointer's own fields first, then the folder, and hashes only after that. Anything
// thrown on the way, by the file system or by the validator, counts as invalid, so callers see
// just true or false.
bool SubjectUpdateStore::pointer_valid(const std::string& code, const base::Value& pointer, const fs::path& folder) const {
    try {
        const base::Value* schema = pointer.get("schema_version");
        const base::Value* subject = pointer.get("subject_code");
        const base::Value* entrypoints = pointer.get("entrypoints");
        if (positive_integer(schema) != 1 || subject == nullptr || !subject->is_text() || subject->as_text() != code ||
            !positive_integer(pointer.get("version")) || entrypoints == nullptr || !entrypoints->is_map()) {
            return false;
        }
        const auto files = listed_files(pointer);
        if (!files || subject_fs::is_link(folder) || !fs::is_directory(fs::symlink_status(folder))) return false;
        std::set<std::string> listed;
        for (const ListedFile& file : *files) listed.insert(base::casefold(file.path));
        // Both sides are case-folded and must be equal: a missing file, an extra file or a link
        // (which gives no set at all) fails here. The loop below can therefore go by the pointer's
        // list alone.
        if (folder_files(folder) != listed) return false;
        for (const ListedFile& file : *files) {
            const fs::path path = folder / fs::u8path(file.path);
            if (static_cast<std::int64_t>(fs::file_size(path)) != file.bytes || base::sha256_file_hex(path) != file.sha256) {
                return false;
            }
        }
        if (!entrypoints_listed(entrypoints, listed)) return false;
        // The validator rejects by throwing, and it sees the folder only after its contents have
        // matched the pointer.
        m_validator(code, folder, *entrypoints);
        return true;
    } catch (...) {
        return false;
    }
}

// A malformed code throws, while a missing or invalid version gives nothing. No result is cached,
// so a call that gets as far as the file records hashes the files again.
std::optional<SubjectUpdateStore::Resolved> SubjectUpdateStore::resolve(const std::string& code) const {
    check_code(code);
    const fs::path subject = m_root / base::utf8_path(code);
    if (!existing_safe_folder(m_root) || !existing_safe_folder(subject)) return std::nullopt;
    const std::optional<base::Value> pointer = read_json_object(subject / "current.json");
    const auto version = pointer ? positive_integer(pointer->get("version")) : std::nullopt;
    if (!version) return std::nullopt;
    const fs::path folder = subject / "versions" / base::utf8_path(std::to_string(*version));
    if (!inside(subject / "versions", folder) || !pointer_valid(code, *pointer, folder)) return std::nullopt;
    return Resolved{folder, *version};
}

std::optional<fs::path> SubjectUpdateStore::resolve_current(const std::string& code) const {
    const auto resolved = resolve(code);
    return resolved ? std::optional<fs::path>(resolved->folder) : std::nullopt;
}

// 0 stands for no usable version and cannot be mistaken for a real one, since resolve accepts
// positive numbers only.
std::int64_t SubjectUpdateStore::installed_version(const std::string& code) const {
    const auto resolved = resolve(code);
    return resolved ? resolved->version : 0;
}

// Keeps the active version and the nearest older one. With folders 3, 5, 7 and 8 and 7 active,
// keep_older becomes 5, so 3 and 8 are removed. With no active version, all the numbered folders
// go.
void SubjectUpdateStore::cleanup_subject(const std::string& code) const {
    check_code(code);
    const fs::path subject = m_root / base::utf8_path(code);
    if (!existing_safe_folder(m_root) || !existing_safe_folder(subject)) return;
    const std::int64_t active = installed_version(code);
    const fs::path versions = subject / "versions";
    std::vector<std::pair<std::int64_t, fs::path>> numbered;
    if (existing_safe_folder(versions)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(versions)) {
            const std::string name = base::path_utf8(entry.path().filename());
            // At most 18 digits keeps std::stoll within 64 bits. Entries with other names, links
            // and plain files are left alone.
            if (name.empty() || name.size() > 18 || name.find_first_not_of("0123456789") != std::string::npos ||
                subject_fs::is_link(entry.path()) || !fs::is_directory(entry.symlink_status())) {
                continue;
            }
            numbered.emplace_back(std::stoll(name), entry.path());
        }
    }
    std::int64_t keep_older = 0;
    for (const auto& [number, path] : numbered) {
        if (active > 0 && number < active) keep_older = std::max(keep_older, number);
    }
    // Removal waits until the listing is complete, so the folder does not change under the
    // iterator above.
    for (const auto& [number, path] : numbered) {
        if (active == 0 || (number != active && number != keep_older)) remove_exact(versions, path);
    }
    const fs::path downloads = subject / "downloads";
    make_safe_folder(downloads);
    for (const fs::directory_entry& entry : fs::directory_iterator(downloads)) remove_exact(downloads, entry.path());
}

} // namespace zedo::services
