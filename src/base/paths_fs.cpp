// The path rules that look at the file system: containment after resolving links, overlap, walks and removals
// that never follow links.
#include <algorithm>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"

namespace zedo::base {

namespace fs = std::filesystem;

namespace {

// The platform's case normalisation: Windows compares names without case, other systems exactly.
fs::path normcase(const fs::path& path)
{
#ifdef _WIN32
    return utf8_path(win_normcase(path_utf8(path)));
#else
    return path;
#endif
}

// Makes the path absolute and folds "." and ".." purely as text, without looking at links:
// "/a/link/../b" becomes "/a/b" wherever "link" points. If fs::absolute fails, the path is only
// normalised and may stay relative.
fs::path lexical_absolute(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// Component-wise common-path test: `candidate` equals `root` or lies below it. A trailing separator does not
// count as a component.
bool contains(const fs::path& root, const fs::path& candidate)
{
    // Whole components are compared, so "/a/b" contains "/a/b/c" but not "/a/bc". A path written
    // as "/a/b/" ends in an empty component, which the loop below drops. A root with no components
    // contains every candidate.
    std::vector<fs::path> outer(root.begin(), root.end());
    std::vector<fs::path> inner(candidate.begin(), candidate.end());
    for (auto* parts : {&outer, &inner}) {
        while (!parts->empty() && parts->back().empty()) {
            parts->pop_back();
        }
    }
    // The size test has to come first: std::equal reads as many items from `inner` as `outer`
    // holds and would run past the end of a shorter one.
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool either_contains(const fs::path& first, const fs::path& second)
{
    return contains(first, second) || contains(second, first);
}

// A dangling link counts as existing here, because the link itself is examined and not its target.
// A status that comes back as file_type::none counts as absent.
bool exists_no_follow(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The final name of the nearest existing ancestor (tested without following links) with the missing components
// appended again. On this platform the final name is the link-resolved one; when resolving fails, the
// link-resolved form of the whole path stands in, as it does wherever no final-name query exists.
fs::path final_path(const fs::path& path)
{
    fs::path existing = lexical_absolute(path);
    fs::path missing;
    // For "/a/b/c/d" with only "/a/b" on disk, `missing` grows from "d" to "c/d" while `existing`
    // shrinks to "/a/b". The has_relative_path test ends the walk at the root, whose parent is
    // itself.
    while (!exists_no_follow(existing) && existing.has_relative_path()) {
        missing = missing.empty() ? existing.filename() : existing.filename() / missing;
        existing = existing.parent_path();
    }
    std::error_code error;
    const fs::path final_name = fs::canonical(existing, error);
    // A dangling link stops the walk above as existing, yet fs::canonical cannot resolve it, so
    // this branch is reached for such paths.
    if (error) {
        return normcase(_resolved(path));
    }
    return normcase((missing.empty() ? final_name : final_name / missing).lexically_normal());
}

// True when `first` exists and is the same object as `second` or one of the existing ancestors of `second`.
bool same_object_as_ancestor(const fs::path& first, const fs::path& second)
{
    std::error_code error;
    if (!fs::exists(first, error)) {
        return false;
    }
    // Climbs from `second` to its root and compares file identity instead of spelling, which
    // catches one folder reached under two names. The root is tested too, since the exit check
    // comes after the comparison.
    for (fs::path probe = lexical_absolute(second);; probe = probe.parent_path()) {
        // Existence is checked first because fs::equivalent reports an error for a missing path;
        // missing tail components are thus just stepped over.
        if (fs::exists(probe, error) && fs::equivalent(first, probe, error) && !error) {
            return true;
        }
        if (!probe.has_relative_path()) {
            return false;
        }
    }
}

} // namespace

// Links are resolved in the part of the path that exists, and the missing rest is kept as text.
// When resolving fails, as on a loop of links, the absolute text form is returned instead of an
// error. Since ".." is folded beforehand, it never climbs out of a link's target.
fs::path _resolved(const fs::path& path)
{
    const fs::path absolute = lexical_absolute(path);
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute : resolved;
}

// Both sides are resolved, so a link inside `root` that leads elsewhere puts the candidate
// outside, and a `root` that is itself a link still matches its own content. Equal paths count as
// within.
bool _is_within(const fs::path& root, const fs::path& candidate)
{
    return contains(normcase(_resolved(root)), normcase(_resolved(candidate)));
}

// Judges the spelling alone: a candidate below `root` stays within even if one of its components
// is a link leading out. Use _is_within where the real location matters.
bool _is_lexically_within(const fs::path& root, const fs::path& candidate)
{
    return contains(normcase(lexical_absolute(root)), normcase(lexical_absolute(candidate)));
}

bool _paths_overlap(const fs::path& first, const fs::path& second)
{
    // Each view is tried on its own; a view that fails on a strange path simply does not match.
    const auto view = [](auto test) {
        try {
            return test();
        } catch (...) {
            return false;
        }
    };
    // The views go from plain text through resolved links and final names to file identity. One
    // match is enough, and later views run only when the earlier ones found none. Each view tests
    // both directions, so the order of the arguments does not matter.
    return view([&] { return either_contains(normcase(lexical_absolute(first)), normcase(lexical_absolute(second))); }) ||
        view([&] { return either_contains(normcase(_resolved(first)), normcase(_resolved(second))); }) ||
        view([&] { return either_contains(final_path(first), final_path(second)); }) ||
        view([&] { return same_object_as_ancestor(first, second) || same_object_as_ancestor(second, first); });
}

// Tests each prefix from the root down, including the whole path, and returns the topmost link.
// Components that do not exist are not links, so a path still to be created can be checked.
std::optional<fs::path> first_link_component(const fs::path& path)
{
    fs::path prefix;
    for (const fs::path& part : lexical_absolute(path)) {
        if (part.empty()) {
            continue;
        }
        prefix /= part;
        if (is_reparse_point(prefix)) {
            return prefix;
        }
    }
    return std::nullopt;
}

// Unlike first_link_component, this leaves `root` itself untested, so a root reached through a
// link is accepted. `relative` must not be absolute, because "/=" would then replace the prefix
// and drop `root`.
std::optional<fs::path> first_link_below(const fs::path& root, const fs::path& relative)
{
    fs::path prefix = root;
    for (const fs::path& part : relative) {
        if (part.empty())
            continue;
        prefix /= part;
        if (is_reparse_point(prefix))
            return prefix;
    }
    return std::nullopt;
}

ContentLinkError::ContentLinkError(const std::string& link)
    : ValueError("内容文件经由链接，已拒绝读取：" + link), m_link(link)
{
}

fs::path content_path(const fs::path& root, std::string_view relative)
{
    // The form is checked before any joining, as first_link_below relies on a relative path. The
    // result need not exist; only its form and its links are checked.
    if (!is_canonical_relative_path(relative))
        throw ValueError("content path is not canonical: " + std::string(relative));
    const fs::path joined_relative = utf8_path(relative);
    if (const std::optional<fs::path> link = first_link_below(root, joined_relative))
        throw ContentLinkError(generic_path_utf8(link->lexically_relative(root)));
    return root / joined_relative;
}

// Only the last component is tested, so a file inside a linked folder passes. content_path is the
// one that checks the folders between root and file.
fs::path content_file(const fs::path& file)
{
    if (is_reparse_point(file))
        throw ContentLinkError(path_utf8(file.filename()));
    return file;
}

namespace {

WalkEntry::Kind kind_of(const fs::directory_entry& entry)
{
    std::error_code error;
    // The status is taken without following links, so a link to a folder becomes Link and
    // walk_folder does not descend into it. When the status cannot be read, the entry becomes
    // Other.
    const fs::file_type type = entry.symlink_status(error).type();
    if (type == fs::file_type::symlink) {
        return WalkEntry::Kind::Link;
    }
    if (type == fs::file_type::directory) {
        return WalkEntry::Kind::Directory;
    }
    return type == fs::file_type::regular ? WalkEntry::Kind::File : WalkEntry::Kind::Other;
}

// Appends all entries of one folder before going into its subfolders. A root holding folder "a"
// with file "x", and file "b", gives "a", "b", "a/x".
void walk_folder(const fs::path& folder, const std::string& prefix, std::vector<WalkEntry>& out)
{
    std::error_code error;
    std::vector<fs::directory_entry> children;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        children.push_back(*it);
    }
    if (error) {
        throw FileSystemError("cannot list folder: " + error.message(), base::path_utf8(folder));
    }
    // Directory iteration has no defined order; sorting by the UTF-8 bytes of the name makes the
    // result repeatable.
    std::sort(children.begin(), children.end(),
        [](const auto& a, const auto& b) { return path_utf8(a.path().filename()) < path_utf8(b.path().filename()); });
    const std::size_t first = out.size();
    for (const auto& child : children) {
        out.push_back({child.path(), prefix + path_utf8(child.path().filename()), kind_of(child)});
    }
    // The recursion below appends to the same vector, so the end of this folder's own entries is
    // fixed first; otherwise deeper folders would be walked again.
    const std::size_t last = out.size();
    for (std::size_t i = first; i < last; ++i) {
        if (out[i].kind == WalkEntry::Kind::Directory) {
            // Copied because the recursive call may reallocate `out`, which would leave a
            // reference to the entry dangling.
            const WalkEntry entry = out[i];
            walk_folder(entry.path, entry.relative + "/", out);
        }
    }
}

} // namespace

std::vector<WalkEntry> walk_tree(const fs::path& root)
{
    std::vector<WalkEntry> entries;
    walk_folder(root, "", entries);
    return entries;
}

void remove_tree_no_follow(const fs::path& path)
{
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::not_found) {
        return;
    }
    // Only a real folder is entered. A link to a folder has the type symlink and goes straight to
    // fs::remove, which deletes the link and leaves its target alone.
    if (type == fs::file_type::directory) {
        // The children are collected before the first removal, so the folder does not change while
        // it is being iterated.
        std::vector<fs::path> children;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            children.push_back(it->path());
        }
        if (error) {
            throw FileSystemError("cannot list folder: " + error.message(), base::path_utf8(path));
        }
        for (const fs::path& child : children) {
            remove_tree_no_follow(child);
        }
    }
    // Children go first because fs::remove takes only empty folders. It returns false without an
    // error when the path has vanished meanwhile, which counts as done. A failure throws at once,
    // and what was already removed stays removed.
    if (!fs::remove(path, error) && error) {
        throw FileSystemError("cannot remove: " + error.message(), base::path_utf8(path));
    }
}

} // namespace zedo::base
