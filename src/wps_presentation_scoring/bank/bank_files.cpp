/*
 * Validates the resource files that bank questions list and compares them with the asset folder on
 * disk. file_list checks one list at a time and adds what it names to a Declared that the caller
 * carries from list to list. check_closure then walks the asset tree and demands the same sets of
 * files and folders, so it has to run after the last list has been added. Paths from the bank pass
 * check_relative_path before use, and asset_path turns them into paths under the root. A broken
 * rule ends the check at once with a ValueError.
 */
#include "wps_presentation_scoring/bank/bank_files.h"

#include <algorithm>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"

namespace zedo::wps_presentation_scoring::bank {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string& message) { throw base::ValueError(message); }

bool is_lower_hex_digest(const base::Value& value)
{
    // A SHA-256 digest is 32 bytes, hence 64 hex digits. Uppercase is refused because
    // check_on_disk compares digests as plain text.
    return value.is_text() && value.as_text().size() == 64 &&
           std::all_of(value.as_text().begin(), value.as_text().end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string lower(const std::string& text)
{
    std::string out = text;
    // The lambda takes unsigned char because tolower is undefined for negative values, which the
    // bytes of non-ASCII UTF-8 text can be as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Checks a file of a declared list on disk: links, presence, digest and size.
void check_on_disk(const fs::path& root, const std::string& folder, const std::string& full, const base::Map& entry)
{
    const fs::path folder_path = asset_path(root, folder);
    const fs::path file_path = asset_path(root, full);
    if (base::is_reparse_point(folder_path) || base::is_reparse_point(file_path)) {
        refuse("resource symlink is not allowed: " + full);
    }
    // symlink_status does not follow links, and with an error code it reports a missing path
    // through its result instead of throwing, so absence ends in the refusals below.
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder_path, error))) {
        refuse("resource directory is missing: " + folder);
    }
    if (!fs::is_regular_file(fs::symlink_status(file_path, error))) {
        refuse("resource file is missing: " + full);
    }
    // The digest is compared before the size, so a file whose length changed is reported as a
    // digest mismatch. file_list has already checked the type and form of both entry values.
    if (base::sha256_file_hex(file_path) != entry.at("sha256").as_text()) {
        refuse("resource SHA-256 mismatch: " + full);
    }
    if (base::Value(static_cast<std::int64_t>(fs::file_size(file_path))).as_int() != entry.at("size").as_int()) {
        refuse("resource size mismatch: " + full);
    }
}

} // namespace

void Declared::folder(const std::string& path)
{
    std::string current = path;
    // For "assets/wps_presentation/a/b" this inserts that path, then "assets/wps_presentation/a",
    // and stops at the bare prefix. A path outside the prefix adds nothing.
    while (current.size() > ASSET_PREFIX.size() && current.rfind(ASSET_PREFIX, 0) == 0) {
        folders.insert(current);
        current = current.substr(0, current.rfind('/'));
    }
}

void Declared::file(const std::string& path)
{
    files.insert(path);
    const auto cut = path.rfind('/');
    if (cut != std::string::npos) {
        folder(path.substr(0, cut));
    }
}

void check_relative_path(const base::Value& value)
{
    // A value that is not text becomes the empty string, so it gets the same refusal as a missing
    // path.
    const std::string text = value.is_text() ? value.as_text() : std::string();
    if (text.empty() || base::strip(text) != text || text.find('\0') != std::string::npos) {
        refuse("relative resource path is required");
    }
    if (text.find('\\') != std::string::npos) {
        refuse("relative resource path must use forward slashes");
    }
    // front() relies on the empty text having been refused above. The colon test also stops
    // drive-relative forms such as "C:x".
    if (base::win_has_drive(text) || base::win_is_absolute(text) || text.front() == '/' ||
        text.find(':') != std::string::npos || fs::u8path(text).is_absolute()) {
        refuse("relative resource path cannot be absolute");
    }
    if (base::canonical_relative_path_fault(text) != base::CanonicalPathFault::None) {
        refuse("relative resource path cannot escape the application root");
    }
}

fs::path asset_path(const fs::path& root, const std::string& relative)
{
    check_relative_path(base::Value(relative));
    const fs::path joined = root / fs::u8path(relative);
    // This first test looks at the spelling of the path only. The one after the link search
    // repeats the question against the file system.
    if (!base::_is_lexically_within(root, joined)) {
        refuse("relative resource path escaped the asset root");
    }
    const std::optional<fs::path> link =
        base::is_reparse_point(root) ? root : base::first_link_below(root, fs::u8path(relative));
    if (link) {
        refuse("filesystem reparse point is not allowed: " + base::path_utf8(*link));
    }
    if (!base::_is_within(root, joined)) {
        refuse("relative resource path escaped the asset root");
    }
    // The path goes back as joined, not in its resolved form.
    return joined;
}

std::vector<std::string> file_list(const base::Value& folder, const base::Value& entries, const std::string& question_id,
                                   Declared& declared, const std::optional<fs::path>& root)
{
    check_relative_path(folder);
    if (!entries.is_list() || entries.items().empty()) {
        refuse("question " + question_id + " must list resource files");
    }
    declared.folder(folder.as_text());
    std::vector<std::string> paths;
    std::set<std::string> lowered;
    for (const auto& entry : entries.items()) {
        // Three entries in total plus the three named keys means that no other key can be present.
        if (!entry.is_map() || entry.as_map().size() != 3 || !entry.as_map().contains("path") ||
            !entry.as_map().contains("sha256") || !entry.as_map().contains("size")) {
            refuse("question " + question_id + " has an invalid resource entry");
        }
        const base::Map& map = entry.as_map();
        check_relative_path(map.at("path"));
        const std::string& path = map.at("path").as_text();
        // Lowercased paths catch names that would be one file on a case-insensitive file system:
        // "Img/a.png" and "img/A.png" collide. The set covers this list only.
        if (!lowered.insert(lower(path)).second) {
            refuse("question " + question_id + " has case-alias resource paths");
        }
        const std::string full = folder.as_text() + "/" + path;
        // declared also holds the files of earlier calls, so a file that another question has
        // already claimed is refused here too.
        if (declared.files.count(full) != 0) {
            refuse("question " + question_id + " has duplicate asset references");
        }
        declared.file(full);
        if (!map.at("size").is_int()) {
            refuse("resource size must be an integer");
        }
        if (map.at("size").as_int() < 0) {
            refuse("resource size is outside its range");
        }
        if (!is_lower_hex_digest(map.at("sha256"))) {
            refuse("resource SHA-256 must be lowercase hexadecimal");
        }
        // Without a root the list is checked for form alone and the disk is not touched.
        if (root) {
            check_on_disk(*root, folder.as_text(), full, map);
        }
        paths.push_back(path);
    }
    return paths;
}

void check_closure(const fs::path& root, const Declared& declared)
{
    const fs::path assets = asset_path(root, std::string(ASSET_PREFIX));
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(assets, error))) {
        refuse("asset directory is missing: " + std::string(ASSET_PREFIX));
    }
    std::set<std::string> files;
    std::set<std::string> folders;
    std::set<std::string> lowered_files;
    std::set<std::string> lowered_folders;
    for (const auto& entry : base::walk_tree(assets)) {
        // The prefix is put back in front so that the names are spelled as in Declared and the
        // sets can be compared directly.
        const std::string relative = std::string(ASSET_PREFIX) + "/" + entry.relative;
        if (entry.kind == base::WalkEntry::Kind::Link) {
            refuse("filesystem reparse point is not allowed: " + base::path_utf8(entry.path));
        }
        const bool folder = entry.kind == base::WalkEntry::Kind::Directory;
        if (!(folder ? lowered_folders : lowered_files).insert(lower(relative)).second) {
            refuse(folder ? "asset tree contains case-alias directories" : "asset tree contains case-alias files");
        }
        (folder ? folders : files).insert(relative);
    }
    // The comparison works in both directions: an undeclared file, a missing one and even an
    // undeclared empty folder each make the sets differ.
    if (files != declared.files || folders != declared.folders) {
        refuse("asset closure does not match the declared resource manifest");
    }
}

} // namespace zedo::wps_presentation_scoring::bank
