/*
 * Turns an untyped list of file entries into checked records and compares a folder on disk with
 * them. The declaration is checked first, so a malformed one is refused before the folder is read.
 * The folder is then walked, each file in it is hashed and measured, and both lists are sorted so
 * that they can be compared pairwise. A mismatch ends the check with an exception, so a returned
 * list means that everything agreed.
 */
#include "wps_spreadsheet_scoring/session/snapshot.h"

#include <algorithm>
#include <set>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "wps_spreadsheet_scoring/session/candidate_tree.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;
using base::Value;

namespace {

[[noreturn]] void refuse(const std::string& description, const std::string& what)
{
    throw base::ValueError(description + " snapshot " + what);
}

DeclaredFile declared_file(const Value& entry, const std::string& description)
{
    // Three entries plus the three required keys leave no room for an extra key.
    const bool exact_keys = entry.is_map() && entry.as_map().size() == 3 && entry.get("path") &&
                            entry.get("sha256") && entry.get("size");
    if (!exact_keys) {
        refuse(description, "file is invalid");
    }
    const Value& path = *entry.get("path");
    DeclaredFile file;
    // A path that is not text goes to the path check as an empty string. The "/" form matters
    // later, where the folder walk is compared with it and parent folders are cut at each "/".
    file.path = slash_path(base::_safe_relative_path(path.is_text() ? path.as_text() : std::string()));
    const Value& size = *entry.get("size");
    // The integer may be larger than a machine word, so its range is tested before get_si()
    // narrows it. Zero is accepted, for an empty file.
    if (!size.is_int() || size.as_int() < 0 || !size.as_int().fits_slong_p()) {
        refuse(description, "file size is invalid");
    }
    file.size = static_cast<std::uintmax_t>(size.as_int().get_si());
    const Value& digest = *entry.get("sha256");
    if (!digest.is_text() || !is_sha256_hex(digest.as_text())) {
        refuse(description, "SHA-256 is invalid");
    }
    file.sha256 = digest.as_text();
    return file;
}

} // namespace

bool is_sha256_hex(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<DeclaredFile> normalise_declaration(const Value& entries, const std::string& description)
{
    if (!entries.is_sequence() || entries.items().empty()) {
        refuse(description, "files are required");
    }
    std::vector<DeclaredFile> files;
    std::set<std::string> paths;
    std::set<std::string> identities;
    for (const Value& entry : entries.items()) {
        DeclaredFile file = declared_file(entry, description);
        if (!paths.insert(file.path).second) {
            refuse(description, "has duplicate paths");
        }
        // Exact repeats were caught above, so a clash here means two different spellings of one
        // identity.
        if (!identities.insert(base::relative_path_identity(file.path)).second) {
            refuse(description, "has duplicate path case aliases");
        }
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<DeclaredFile> validate_snapshot_directory(const fs::path& directory, const Value& entries,
                                                      const std::string& description)
{
    std::vector<DeclaredFile> declared = normalise_declaration(entries, description);
    require_link_free_tree(directory);
    std::set<std::string> allowed_directories;
    for (const DeclaredFile& file : declared) {
        // Collects each parent folder of a declared path: "a/b/c.xlsx" adds "a" and "a/b", while a
        // bare file name adds nothing.
        for (std::size_t slash = file.path.find('/'); slash != std::string::npos;
             slash = file.path.find('/', slash + 1)) {
            allowed_directories.insert(file.path.substr(0, slash));
        }
    }
    std::vector<DeclaredFile> found;
    for (const base::WalkEntry& entry : base::walk_tree(fs::absolute(directory))) {
        if (entry.kind == base::WalkEntry::Kind::Directory) {
            // The file comparison below would not notice an undeclared folder that is empty, so
            // folders are checked during the walk.
            if (!allowed_directories.contains(entry.relative)) {
                refuse(description, "contains an undeclared directory");
            }
            continue;
        }
        if (entry.kind != base::WalkEntry::Kind::File) {
            throw base::ValueError("filesystem reparse point is not allowed: " + base::path_utf8(entry.path));
        }
        found.push_back({entry.relative, base::sha256_file_hex(entry.path), measured_size(entry.path)});
    }
    auto by_path = [](const DeclaredFile& a, const DeclaredFile& b) { return a.path < b.path; };
    std::sort(declared.begin(), declared.end(), by_path);
    std::sort(found.begin(), found.end(), by_path);
    // The four-iterator form also compares lengths, so one missing or one additional file is
    // enough to fail.
    const bool same_paths = std::equal(declared.begin(), declared.end(), found.begin(), found.end(),
                                       [](const DeclaredFile& a, const DeclaredFile& b) { return a.path == b.path; });
    if (!same_paths) {
        refuse(description, "files are incomplete or unexpected");
    }
    // Equal path lists guarantee that index i names the same file on both sides.
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (declared[i].size != found[i].size) {
            refuse(description, "size mismatch: " + declared[i].path);
        }
        if (declared[i].sha256 != found[i].sha256) {
            refuse(description, "SHA-256 mismatch: " + declared[i].path);
        }
    }
    return declared;
}

} // namespace zedo::wps_spreadsheet_scoring
