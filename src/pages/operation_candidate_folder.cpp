/*
 * Maps the folder text of a question record to a real path, decides whether that folder may be
 * emptied, and refills it from a source. Text below the fixed root is moved under the root given
 * by the rules, and other text is used as a path directly. The permission and overlap tests
 * resolve links first, so they judge the real location. The refill does no such test itself, so
 * callers must run both tests before it. Listing and bundling helpers choose which source files
 * take part.
 */
#include "pages/operation_candidate_folder.h"

#include <algorithm>
#include <system_error>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/data_folders.h"
#include "platform/file_times.h"

namespace zedo::pages {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

/// The parts of the text after the `C:\ZEDO_KSWJJ` prefix, or nothing when the text does not start with it.
std::optional<std::vector<std::string>> parts_below_candidate_root(std::string_view text)
{
    // The drive letters are compared first, then the whole prefix with slashes turned into
    // backslashes, both without regard to case.
    const std::string_view root = CANDIDATE_ROOT_TEXT;
    if (text.size() < root.size() || !base::ascii_iequals(text.substr(0, 2), root.substr(0, 2))) {
        return std::nullopt;
    }
    std::string normal(text.substr(0, root.size()));
    std::replace(normal.begin(), normal.end(), '/', '\\');
    // The prefix must end at a separator or at the end of the text, so `C:\ZEDO_KSWJJ2\a` is not
    // taken as lying below the root.
    if (!base::ascii_iequals(normal, root) || (text.size() > root.size() && !is_separator(text[root.size()]))) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::string part;
    // Repeated and trailing separators add no empty parts: `c:/zedo_kswjj//a\b\` gives `a` and
    // `b`. The root alone gives an empty list, which differs from the nothing returned for foreign
    // text.
    for (char c : text.substr(root.size())) {
        if (is_separator(c)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

[[noreturn]] void raise_copy_error(const fs::filesystem_error& error)
{
    throw base::FileSystemError(error.what(), base::path_utf8(error.path1()));
}

void copy_entry(const fs::path& from, const fs::path& to)
{
    // Looks at the link itself, not its target, so a link is recreated as a link and never
    // descended into. Entries that are neither link, folder nor regular file are skipped without
    // an error.
    const fs::file_status status = fs::symlink_status(from);
    if (fs::is_symlink(status)) {
        fs::copy_symlink(from, to);
    } else if (fs::is_directory(status)) {
        fs::create_directory(to);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            copy_entry(entry.path(), to / entry.path().filename());
        }
        // Permissions and time come after the children: a read-only folder could refuse new
        // entries, and adding entries would change its modified time again.
        fs::permissions(to, status.permissions());
        platform::copy_modified_time(from, to);
    } else if (fs::is_regular_file(status)) {
        base::atomic_copy_file(from, to);
        platform::copy_modified_time(from, to);
    }
}

} // namespace

CandidateFolderRules CandidateFolderRules::system()
{
    CandidateFolderRules rules;
    // An error here leaves the function, because no rules can be made without a candidate root;
    // only the temporary folder is optional.
    rules.candidate_root = platform::user_folder(platform::UserFolder::CandidateRoot);
    try {
        rules.temp_folder = platform::user_folder(platform::UserFolder::Temporary);
    } catch (const base::FileSystemError&) {
        // Without a private temporary folder only the candidate root is safe to empty.
        rules.temp_folder.clear();
    }
    return rules;
}

fs::path candidate_folder_path(std::string_view text, const CandidateFolderRules& rules)
{
    std::string trimmed = base::strip(text);
    if (trimmed.empty()) {
        trimmed = DEFAULT_CANDIDATE_FOLDER;
    }
    // The default text passes through the same mapping as a recorded one. `C:\ZEDO_KSWJJ\a\b`
    // becomes `a/b` below the rules' root, while the bare root maps to the root itself, which
    // is_safe_candidate_folder then refuses.
    if (const auto parts = parts_below_candidate_root(trimmed)) {
        fs::path folder = rules.candidate_root;
        for (const std::string& part : *parts) {
            folder /= base::utf8_path(part);
        }
        return folder;
    }
    return base::utf8_path(trimmed);
}

fs::path resolved_page_path(const fs::path& path)
{
    try {
        return base::_resolved(path);
    } catch (const std::exception&) {
        // A path that cannot be resolved is used as it stands (made absolute).
        std::error_code error;
        const fs::path absolute = fs::absolute(path, error);
        return error ? path : absolute;
    }
}

bool path_is_descendant(const fs::path& path, const fs::path& root)
{
    const fs::path resolved_path = resolved_page_path(path);
    const fs::path resolved_root = resolved_page_path(root);
    // Equal paths lie within each other, so the second test is what excludes the root itself.
    return base::_is_lexically_within(resolved_root, resolved_path) &&
           !base::_is_lexically_within(resolved_path, resolved_root);
}

bool paths_overlap(const fs::path& first, const fs::path& second)
{
    const fs::path a = resolved_page_path(first);
    const fs::path b = resolved_page_path(second);
    return base::_is_lexically_within(a, b) || base::_is_lexically_within(b, a);
}

bool is_safe_candidate_folder(const fs::path& folder, const CandidateFolderRules& rules)
{
    const fs::path resolved = resolved_page_path(folder);
    if (path_is_descendant(resolved, rules.candidate_root)) {
        return true;
    }
    // Only the last name is checked: below the temporary folder, `x/ZEDO-1` is accepted and
    // `zedo-1/x` is not.
    const std::string name = base::to_lower(base::path_utf8(resolved.filename()));
    return !rules.temp_folder.empty() && name.starts_with("zedo-") && path_is_descendant(resolved, rules.temp_folder);
}

fs::path resolve_config_path(std::string_view text, const fs::path& base_root)
{
    const fs::path path = base::utf8_path(base::strip(text));
    return path.is_absolute() ? path : base_root / path;
}

fs::path resource_bundle_source(const fs::path& path)
{
    std::error_code error;
    // A folder, a missing path or a failed query comes back unchanged, so the caller still has to
    // test for existence.
    if (!fs::is_regular_file(path, error)) {
        return path;
    }
    const std::string folder = base::to_lower(base::path_utf8(path.parent_path().filename()));
    return folder == "materials" || folder == "answers" ? path.parent_path() : path;
}

void replace_candidate_folder_contents(const fs::path& target, const fs::path& source)
{
    try {
        fs::create_directories(target);
        // The entries are gathered before the first removal, so the folder is not changed while it
        // is being iterated.
        std::vector<fs::path> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(target)) {
            entries.push_back(entry.path());
        }
        for (const fs::path& entry : entries) {
            base::remove_tree_no_follow(entry);
        }
        // The target is already empty by now, so a source inside it would be gone before it could
        // be copied; callers rule this out with paths_overlap.
        if (fs::is_directory(source)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
                copy_entry(entry.path(), target / entry.path().filename());
            }
        } else {
            copy_entry(source, target / source.filename());
        }
    } catch (const fs::filesystem_error& error) {
        raise_copy_error(error);
    }
}

std::vector<fs::path> material_files_in(const fs::path& source)
{
    std::error_code error;
    if (fs::is_regular_file(source, error)) {
        return {source};
    }
    std::vector<fs::path> files;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
        if (entry.is_regular_file(error)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return base::casefold(base::path_utf8(a.filename())) < base::casefold(base::path_utf8(b.filename()));
    });
    return files;
}

} // namespace zedo::pages
