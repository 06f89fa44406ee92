/*
 * Describes a folder as a sorted list of entries with sizes and digests, and refuses trees that
 * contain links or special files. Building a signature runs from cheap to costly: link check,
 * fresh walk, optional limits, kinds and sizes, and finally the hashing of file contents. Two
 * signatures can then be compared by path identity instead of spelling. Separate checks confirm
 * that a registered path is spelled just as the folders list it.
 */
#include "wps_spreadsheet_scoring/session/candidate_tree.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <tuple>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse_link(const fs::path& path)
{
    throw base::ValueError("filesystem reparse point is not allowed: " + base::path_utf8(path));
}

std::string limit_message(const fs::path& folder, const std::string& what)
{
    return "candidate folder is too large to score (" + what + "): " + base::path_utf8(folder);
}

} // namespace

std::string slash_path(const fs::path& path)
{
    return base::generic_path_utf8(path);
}

std::uintmax_t measured_size(const fs::path& file)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        throw base::FileSystemError("cannot measure " + base::path_utf8(file) + ": " + error.message(), base::path_utf8(file));
    }
    return size;
}

void reject_existing_reparse_components(const fs::path& path)
{
    // Only makes the path absolute and does not resolve it; resolving would replace the links this
    // check has to find.
    if (std::optional<fs::path> link = base::first_link_component(fs::absolute(path))) {
        refuse_link(*link);
    }
}

void require_link_free_tree(const fs::path& folder)
{
    const fs::path absolute = fs::absolute(folder);
    std::error_code error;
    // The status is read without following links, so a linked folder does not count as a
    // directory. The reparse test lets it through to the next check, which reports it as a link
    // and not as missing.
    if (!fs::is_directory(fs::symlink_status(absolute, error)) && !base::is_reparse_point(absolute)) {
        throw base::ValueError("directory is missing: " + base::path_utf8(absolute));
    }
    reject_existing_reparse_components(absolute);
    for (const base::WalkEntry& entry : base::walk_tree(absolute)) {
        if (entry.kind == base::WalkEntry::Kind::Link) {
            refuse_link(entry.path);
        }
    }
}

void check_tree_limits(const fs::path& folder, const std::vector<base::WalkEntry>& entries, const TreeLimits& limits)
{
    // The limit itself is allowed: with a maximum of 10000, the 10001st entry causes the refusal.
    if (entries.size() > limits.max_entries) {
        throw base::ValueError(limit_message(folder, "more than " + std::to_string(limits.max_entries) + " entries"));
    }
    std::uintmax_t total = 0;
    for (const base::WalkEntry& entry : entries) {
        std::error_code error;
        if (entry.kind == base::WalkEntry::Kind::File) {
            const std::uintmax_t size = fs::file_size(entry.path, error);
            // On error the returned size is the largest possible integer and would spoil the sum,
            // so the file counts as 0. When a signature is being built, measuring the file again
            // raises the error.
            total += error ? 0 : size;
        }
    }
    if (total > limits.max_bytes) {
        throw base::ValueError(limit_message(folder, "more than " + std::to_string(limits.max_bytes) + " bytes"));
    }
}

TreeSignature tree_signature(const fs::path& folder, const std::optional<TreeLimits>& limits)
{
    require_link_free_tree(folder);
    const std::vector<base::WalkEntry> walked = base::walk_tree(fs::absolute(folder));
    if (limits) {
        check_tree_limits(folder, walked, *limits);
    }
    TreeSignature signature;
    for (const base::WalkEntry& entry : walked) {
        // This is a second walk, and the tree may have changed since the first one, so links are
        // checked again.
        if (entry.kind == base::WalkEntry::Kind::Link) {
            refuse_link(entry.path);
        }
        if (entry.kind == base::WalkEntry::Kind::Other) {
            throw base::FileSystemError("not a regular file: " + base::path_utf8(entry.path), base::path_utf8(entry.path));
        }
        TreeEntry item;
        item.path = entry.relative;
        if (entry.kind == base::WalkEntry::Kind::File) {
            item.kind = TreeEntry::Kind::File;
            item.size = measured_size(entry.path);
        } else {
            item.kind = TreeEntry::Kind::Dir;
        }
        signature.push_back(std::move(item));
    }
    // Hashing waits until every entry has been accepted and measured, so a special file late in
    // the walk is refused before any content is read. Both lists still match index by index here,
    // because each walked entry added exactly one item; sorting earlier would attach digests to
    // the wrong files.
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (signature[i].kind == TreeEntry::Kind::File) {
            signature[i].sha256 = base::sha256_file_hex(walked[i].path);
        }
    }
    std::sort(signature.begin(), signature.end());
    return signature;
}

bool same_by_identity(const TreeSignature& first, const TreeSignature& second, const std::string& alias_message)
{
    using Shape = std::tuple<TreeEntry::Kind, std::uintmax_t, std::string>;
    // Keys each entry by its path identity, which makes the comparison blind to order and
    // spelling. A second entry with the same identity throws, even when the two signatures would
    // differ anyway.
    auto index = [&](const TreeSignature& signature) {
        std::map<std::string, Shape> shapes;
        for (const TreeEntry& entry : signature) {
            if (!shapes.emplace(base::relative_path_identity(entry.path), Shape{entry.kind, entry.size, entry.sha256})
                     .second) {
                throw base::ValueError(alias_message);
            }
        }
        return shapes;
    };
    return index(first) == index(second);
}

bool listed_exactly(const fs::path& folder, const std::string& name)
{
    // Compares listed names instead of asking whether the path exists, since a case-insensitive
    // file system would say yes to the wrong case. A listing error ends the loop and gives false.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (base::path_utf8(it->path().filename()) == name) {
            return true;
        }
    }
    return false;
}

void require_exact_relative_case(const fs::path& root, const std::string& relative)
{
    // For "a/B.txt" this looks for "a" in the root, then for "B.txt" in "a". The spelling of the
    // root itself is not checked.
    fs::path parent = root;
    for (const fs::path& component : base::utf8_path(relative)) {
        std::error_code error;
        // A parent that is a symbolic link is not a directory here and is refused. The last
        // component only has to be listed, so it may be a file.
        if (!fs::is_directory(fs::symlink_status(parent, error)) || !listed_exactly(parent, base::path_utf8(component))) {
            throw base::ValueError("registered path is missing or uses incorrect case: " + relative);
        }
        parent /= component;
    }
}

} // namespace zedo::wps_spreadsheet_scoring
