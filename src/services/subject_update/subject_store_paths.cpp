// Safe folders, containment and exact removals of the subject update store.

#include "services/subject_update/subject_store_paths.h"

#include <fstream>
#include <sstream>

#include "base/json.h"
#include "base/paths.h"
#include "services/subject_update/subject_update_contracts.h"
#include "services/subject_update/subject_update_fs.h"
#include "services/subject_update/subject_update_store.h"

namespace zedo::services::subject_store {
namespace fs = std::filesystem;

namespace {

// Pointer files list every file of a release; 64 MiB is far above the largest that 20000 files give.
constexpr std::uintmax_t kMaxPointerBytes = 64ull << 20;

// Makes paths comparable as text. The work is purely lexical: "/store/a/../b/" becomes "/store/b",
// and links on disk are not resolved. The root "/" keeps its slash.
std::string normal_form(const fs::path& path) {
    std::string text = base::generic_path_utf8(fs::absolute(path).lexically_normal());
#ifdef _WIN32
    // Separators are turned back to '/' after case normalisation because inside() looks for that
    // character.
    text = base::win_normcase(text);
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

} // namespace

void refuse(const std::string& message) {
    throw SubjectPackageError(message);
}

void check_code(const std::string& code) {
    if (!is_subject_code(code)) refuse("invalid subject code: " + code);
}

// The status is taken without following links, so a dangling link still counts as occupied. A
// status that cannot be read counts as not occupied.
bool occupied(const fs::path& path) {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    return !error && status.type() != fs::file_type::not_found;
}

// Creates one level only, so the parent must exist. An existing plain folder is accepted as it is.
void make_safe_folder(const fs::path& path) {
    if (occupied(path) || subject_fs::is_link(path)) {
        if (subject_fs::is_link(path) || !fs::is_directory(fs::symlink_status(path))) {
            refuse("store folder is not a plain folder: " + base::path_utf8(path));
        }
        return;
    }
    std::error_code error;
    fs::create_directory(path, error);
    // Another thread or process may create the folder after the first check. An error is therefore
    // forgiven when something is now there, and the test below decides whether it is a plain
    // folder.
    if (error && !occupied(path))
        refuse("cannot create store folder: " + base::path_utf8(path));
    if (subject_fs::is_link(path) || !fs::is_directory(fs::symlink_status(path))) {
        refuse("store folder turned into a link: " + base::path_utf8(path));
    }
}

// Unlike make_safe_folder this creates nothing: a missing folder gives false, and anything there
// that is not a plain folder is refused.
bool existing_safe_folder(const fs::path& path) {
    if (!occupied(path)) return false;
    if (subject_fs::is_link(path) || !fs::is_directory(fs::symlink_status(path))) {
        refuse("store folder is not a plain folder: " + base::path_utf8(path));
    }
    return true;
}

// The boundary itself counts as inside. The character after the prefix must be a slash, so
// "/store/ab" is not inside "/store/a"; only a boundary that is the root "/" already ends in one.
bool inside(const fs::path& boundary, const fs::path& path) {
    const std::string root = normal_form(boundary);
    const std::string candidate = normal_form(path);
    return candidate == root || (candidate.size() > root.size() && candidate.compare(0, root.size(), root) == 0 &&
                                 (root.back() == '/' || candidate[root.size()] == '/'));
}

// Only a direct child of parent may be removed: with "/store" as parent, "/store/a" passes, while
// "/store/a/b" and "/store" itself are refused. A path that does not exist counts as already
// removed.
void remove_exact(const fs::path& parent, const fs::path& path) {
    if (!inside(parent, path) || normal_form(path.parent_path()) != normal_form(parent) ||
        normal_form(path) == normal_form(parent)) {
        refuse("refusing to remove a path outside its folder: " + base::path_utf8(path));
    }
    if (!occupied(path)) return;
    try {
        base::remove_tree_no_follow(path);
    } catch (const base::Error& error) {
        refuse(std::string("cannot remove ") + base::path_utf8(path) + ": " + error.what());
    }
}

// A missing, oversized, unparsable or non-object file gives the same empty result, so callers
// cannot tell these cases apart.
std::optional<base::Value> read_json_object(const fs::path& path) {
    try {
        std::error_code error;
        const auto size = fs::file_size(path, error);
        // The size is checked before reading, because the whole file is then loaded into memory.
        if (error || size > kMaxPointerBytes) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        base::Value value = base::json::parse(text.str());
        return value.is_map() ? std::optional<base::Value>(std::move(value)) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> positive_integer(const base::Value* value) {
    if (value == nullptr || !value->is_int()) return std::nullopt;
    // An integer that does not convert to 64 bits is treated like a missing one instead of raising
    // an error.
    try {
        const std::int64_t number = value->as_int64();
        return number >= 1 ? std::optional<std::int64_t>(number) : std::nullopt;
    } catch (const base::Error&) {
        return std::nullopt;
    }
}

} // namespace zedo::services::subject_store
