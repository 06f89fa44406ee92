/*
 * Checks and reduces what a chapter bank declares: a content path is validated and normalised, a
 * file list is folded into one digest, and a section's records are counted into runs of equal
 * category. The functions share no state, and a refused path or index ends in ValueError instead
 * of a partial result.
 */
#include "subjects/chapter_bank_rules.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/text.h"
#include "platform/environment.h"

namespace zedo::subjects {

namespace fs = std::filesystem;
using base::ValueError;

fs::path chapter_module_root() {
    return platform::content_root_or_executable_folder();
}

std::string chapter_relative_path(const Value& path) {
    // The type test must come first, since the other two read the text. Refusing blank text also
    // guarantees that `text.front()` below has a character to read.
    if (!path.is_text() || base::strip(path.as_text()).empty() || path.as_text().find('\0') != std::string::npos) {
        throw ValueError("relative resource path is required");
    }
    std::string text = path.as_text();
    // Separators are unified before the tests, so "..\x" becomes "../x" and the "../" test catches
    // it.
    std::replace(text.begin(), text.end(), '\\', '/');
    const std::string normal = base::normalise_relative(text);
    // Drive and root are looked for in the text before normalising, the dot forms after it: "."
    // would name the root itself. The slash in "../" lets a plain name such as "..notes" pass.
    if (base::win_has_drive(text) || text.front() == '/' || normal == "." || normal == ".." ||
        normal.starts_with("../")) {
        throw ValueError("relative resource path cannot escape the application root");
    }
    return normal;
}

std::string chapter_files_digest(const Value& files) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& entry : files.items()) {
        const Value* path = entry.get("path");
        const Value* digest = entry.get("sha256");
        pairs.emplace_back(path != nullptr && path->is_text() ? path->as_text() : std::string(),
                           digest != nullptr && digest->is_text() ? base::to_lower(digest->as_text()) : std::string());
    }
    // Byte order of UTF-8 is code-point order.
    std::sort(pairs.begin(), pairs.end());
    std::string joined;
    for (const auto& [path, digest] : pairs) {
        joined += path + digest;
    }
    return base::sha256_hex(joined);
}

namespace chapter_bank_detail {

std::string text_of_member(const Value& map, const char* key) {
    const Value* value = map.get(key);
    return value != nullptr && value->is_text() ? value->as_text() : std::string();
}

ChapterCategoryTable category_groups(const Value& records, const std::string& section,
                                     const std::function<bool(const Value& record, std::size_t position)>& index_matches,
                                     const char* index_message) {
    ChapterCategoryTable groups;
    for (const auto& record : records.items()) {
        if (text_of_member(record, "section_code") != section) {
            continue;
        }
        const std::string category = text_of_member(record, "category");
        // Only the last group is compared, so categories A, A, B, A give (A,2), (B,1), (A,1).
        // Records of other sections were skipped above and do not break a run.
        if (groups.empty() || groups.back().first != category) {
            groups.emplace_back(category, 0);
        }
        // Counting before the check gives the first record of a group position 1.
        ++groups.back().second;
        if (!index_matches(record, groups.back().second)) {
            throw ValueError(index_message);
        }
    }
    return groups;
}

} // namespace chapter_bank_detail

} // namespace zedo::subjects
