// Which asset paths a subject may reference: the canonical-path rule, the subject-66 ownership rule and the
// exception that keeps older subject-65 content with its images in the subject-66 folder working.

#include "shell/subject_asset_checks.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/errors.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "shell/asset_references.h"
#include "shell/subject_content.h"
#include "shell/subject_sources.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

using base::ValueError;

constexpr std::string_view LEGACY65_FOLDER = "assets/cloud_python66/";
constexpr std::array<std::string_view, 6> IMAGE_SUFFIXES = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp"};

// The path below the root, compared lexically: the checks below meet the links on the way themselves.
fs::path lexical_root_path(const fs::path& root, const std::string& relative) {
    require_canonical_content_path(relative);
    fs::path joined = root;
    for (const auto& part : base::split(relative, "/")) {
        joined /= base::utf8_path(part);
    }
    if (!base::_is_lexically_within(root, joined)) {
        throw ValueError("subject content path escaped its root");
    }
    return joined;
}

bool is_python66_owned(const std::string& relative) {
    const std::string folded = base::casefold(relative);
    for (const auto prefix : PYTHON66_OWNED_PREFIXES) {
        if (folded == prefix || (folded.starts_with(prefix) && folded[prefix.size()] == '/')) {
            return true;
        }
    }
    return false;
}

bool is_legacy65_image(const std::string& relative) {
    const std::string folded = base::casefold(relative);
    if (!folded.starts_with(LEGACY65_FOLDER)) {
        return false;
    }
    for (const auto suffix : IMAGE_SUFFIXES) {
        if (folded.ends_with(suffix)) {
            return true;
        }
    }
    return false;
}

// True when the folder's listing holds the name spelled exactly so.
bool listed_exactly(const fs::path& folder, const fs::path& name) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename().native() == name.native()) {
            return true;
        }
    }
    return false;
}

// The older subject-65 layout keeps public choice images in the subject-66 folder of its own root; such an image
// is accepted only as a real file of that root, reached without links and spelled as its folders list it: a
// wrongly cased reference is missing on every system, also where the file system would find it by ignoring case.
void check_legacy65_image(const fs::path& root, const std::string& relative) {
    const fs::path image = lexical_root_path(root, relative);
    if (base::first_link_below(root, base::utf8_path(relative))) {
        throw ValueError("legacy65 image contains a link/reparse point");
    }
    fs::path current = root;
    bool spelled_exactly = true;
    for (const auto& part : base::utf8_path(relative)) {
        spelled_exactly = spelled_exactly && listed_exactly(current, part);
        current /= part;
    }
    std::error_code error;
    if (!spelled_exactly || !fs::is_regular_file(fs::symlink_status(image, error))) {
        throw ValueError("legacy65 public choice image is missing from its own content root");
    }
}

bool declares_sources(const fs::path& root) {
    std::error_code error;
    return fs::exists(fs::symlink_status(root / base::utf8_path(CATALOG_SOURCES_PATH), error));
}

void check_owned(std::string_view code, const Value& value) {
    for (const auto& reference : subject_asset_references(value)) {
        assert_subject_asset_ownership(code, reference);
    }
}

void check_choice_bank(std::string_view code, const fs::path& root, const Value& bank) {
    const bool legacy65 = code == "65" && !declares_sources(root);
    for (const auto& reference : subject_asset_references(bank)) {
        if (legacy65 && is_legacy65_image(reference)) {
            check_legacy65_image(root, reference);
        } else {
            assert_subject_asset_ownership(code, reference);
        }
    }
}

} // namespace

std::string assert_subject_asset_ownership(std::string_view subject_code, const std::string& relative) {
    if (subject_code != "66" && is_python66_owned(relative)) {
        throw ValueError("subject " + std::string(subject_code) + " cannot use Python66-owned resource: " + relative);
    }
    return relative;
}

fs::path _root_path(const fs::path& root, const std::string& relative) {
    const fs::path joined = lexical_root_path(root, relative);
    base::content_path(root, relative);
    return joined;
}

void check_subject_references(std::string_view subject_code, const fs::path& root, const Value& resources) {
    if (subject_code == "66") {
        const Value* home = base::map_member(*resources.get("catalog"), "python_home");
        check_owned(subject_code, home != nullptr ? *home : Value());
        check_owned(subject_code, *resources.get("choice_bank"));
    } else {
        check_choice_bank(subject_code, root, *resources.get("choice_bank"));
    }
    check_owned(subject_code, *resources.get("operation_banks"));
    check_owned(subject_code, *resources.get("chapter_banks"));
}

void check_subject_asset_links(std::string_view subject_code, const fs::path& root, const Value& resources) {
    const auto refuse = [](const fs::path& path) {
        throw ValueError("subject package asset is a link: " + base::generic_path_utf8(path));
    };
    std::vector<std::string> references;
    for (const char* key : {"catalog", "choice_bank", "operation_banks", "chapter_banks"}) {
        if (const Value* value = resources.get(key)) {
            const std::vector<std::string> found = subject_asset_references(*value);
            references.insert(references.end(), found.begin(), found.end());
        }
    }
    if (subject_code == "66") {
        for (const auto prefix : PYTHON66_OWNED_PREFIXES) {
            std::error_code error;
            if (fs::exists(fs::symlink_status(lexical_root_path(root, std::string(prefix)), error)))
                references.emplace_back(prefix);
        }
    }
    std::sort(references.begin(), references.end());
    references.erase(std::unique(references.begin(), references.end()), references.end());
    for (const std::string& relative : references) {
        const fs::path target = lexical_root_path(root, relative);
        if (const auto link = base::first_link_below(root, base::utf8_path(relative))) {
            refuse(link->lexically_relative(root));
        }
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(target, error))) {
            continue;
        }
        // Links are never followed here, so a linked folder inside is met as a link, not walked.
        for (fs::recursive_directory_iterator entries(target, error), end; !error && entries != end;
             entries.increment(error)) {
            if (base::is_reparse_point(entries->path())) {
                refuse(entries->path().lexically_relative(root));
            }
        }
    }
}

} // namespace zedo::shell
