/*
 * Chooses the folder that subject 65's content is loaded from and refuses it unless its catalogue
 * lists that subject alone. get_ms65_source_root checks the root for links, prefers the nested
 * folder over the root, reads the catalogue of the candidate and walks the whole tree of the
 * chosen folder last. A broken rule ends the call with a ValueError, so a path is returned only
 * after all the checks have passed.
 */
#include "subjects/ms65/content.h"

#include <set>
#include <system_error>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/data_folders.h"
#include "subjects/json_file.h"

namespace fs = std::filesystem;

namespace zedo::subjects {

namespace {

using base::Value;
using base::ValueError;

constexpr const char* LINK_MESSAGE = "MS65 content contains a link/reparse point";

void link_test(const fs::path& path) {
    if (base::is_reparse_point(path)) {
        throw ValueError(LINK_MESSAGE);
    }
}

fs::path safe_root(const fs::path& folder) {
    // Made absolute and normalised first, so that the link check sees the folders on the way as
    // well as the last name.
    const fs::path absolute = fs::absolute(folder).lexically_normal();
    if (base::first_link_component(absolute)) {
        throw ValueError(LINK_MESSAGE);
    }
    std::error_code error;
    // symlink_status does not follow a link, and with the error code a missing folder gives "not a
    // directory" instead of a filesystem exception.
    if (!fs::is_directory(fs::symlink_status(absolute, error))) {
        throw ValueError("MS65 content root is missing");
    }
    return absolute;
}

Value read_catalog(const fs::path& root) {
    const fs::path path = root / "subject_catalog.json";
    link_test(path);
    const std::string bytes = base::read_file_limited(path, kMaxContentFileBytes);
    base::json::ParseOptions options;
    options.allow_bom = true;
    options.duplicate_keys = base::json::DuplicateKeys::Refuse;
    Value catalog;
    try {
        catalog = base::json::parse(bytes, options);
    } catch (const ValueError& error) {
        // A repeated key is told from other faults by the start of the parser's message, so this
        // depends on that wording; any other fault is passed on unchanged.
        if (std::string_view(error.what()).starts_with("duplicate key")) {
            throw ValueError("duplicate MS65 catalog key");
        }
        throw;
    }
    if (!catalog.is_map()) {
        throw ValueError("MS65 content catalog must be an object");
    }
    return catalog;
}

bool bad_name(const std::string& name) {
    // Windows drops trailing dots and spaces from names, so "a." and "a" could mean the same file
    // there.
    return name == "." || name == ".." || name.ends_with(".") || name.ends_with(" ");
}

void tree_check(const fs::path& root) {
    std::set<std::string> seen;
    for (const auto& entry : base::walk_tree(root)) {
        link_test(entry.path);
        if (bad_name(base::path_utf8(entry.path.filename()))) {
            throw ValueError("MS65 content path is not canonical");
        }
        // The whole relative path is folded, so "Img/a.png" and "img/A.png" collide while equal
        // file names in different folders do not.
        if (!seen.insert(base::casefold(entry.relative)).second) {
            throw ValueError("MS65 content paths alias ignoring case");
        }
    }
}

} // namespace

bool is_ms65_single_subject_catalog(const Value& catalog) {
    const Value* subjects = catalog.is_map() ? catalog.get("subjects") : nullptr;
    if (subjects == nullptr || !subjects->is_list() || subjects->items().size() != 1) {
        return false;
    }
    const Value& row = subjects->items().front();
    const Value* code = row.is_map() ? row.get("code") : nullptr;
    return code != nullptr && code->is_text() && code->as_text() == "65";
}

fs::path get_ms65_source_root(const fs::path& content_root) {
    // The folders above the content root are the user's own (a checkout below a linked folder, say): the root is
    // resolved once, and links are refused from there down.
    const fs::path root = safe_root(platform::real_root(content_root));
    const fs::path nested = root / base::utf8_path(OPERATION_SOURCE);
    std::error_code error;
    fs::path selected;
    // Once anything exists at the nested path, even a file or a dangling link, the root is no
    // longer considered; a wrong kind of entry raises in safe_root.
    if (fs::exists(fs::symlink_status(nested, error))) {
        selected = safe_root(nested);
        if (!is_ms65_single_subject_catalog(read_catalog(selected))) {
            throw ValueError("MS65 private operation catalog has a foreign subject");
        }
    } else if (is_ms65_single_subject_catalog(read_catalog(root))) {
        selected = root;
    } else {
        throw ValueError("MS65 operations are not isolated; update its subject content");
    }
    // Only the selected folder is walked, so with a nested folder the rest of the mixed root is
    // not examined.
    tree_check(selected);
    return selected;
}

} // namespace zedo::subjects
