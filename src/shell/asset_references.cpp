/*
 * Walks a tree of subject content and lists the resource paths it refers to, in the order met and
 * with duplicates kept. The walk starts in a searching mode, where only text beginning with
 * "assets/" counts and the rest is ignored. A key known to hold resources switches to a strict
 * mode for everything below it, where non-empty text must be a valid path and numbers or booleans
 * are errors. Each path is checked before it is added, and the first bad one throws, so the caller
 * gets a complete list or none.
 */
#include "shell/asset_references.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"

namespace zedo::shell {

namespace {

using base::Value;
using base::ValueError;

// Keys whose values are read strictly: text below them is a path even without the "assets/"
// prefix.
constexpr std::array<std::string_view, 16> RESOURCE_FIELDS = {
    "question_image", "title_image",      "analysis_image",      "image_path",    "icon_image",    "qr_image",
    "prompt_image",   "background_image", "raw_materials_folder", "reference_answer_path", "materials_dir",
    "full_answer_dir", "option_images",   "image_paths",          "image_references", "carousel_images"};

// Keys that hold prose or answers. Their values are skipped with everything nested in them, so an
// answer that happens to begin with "assets/" is not taken for a reference.
constexpr std::array<std::string_view, 18> TEXT_FIELDS = {
    "title",  "question", "stem",       "description", "analysis", "explanation", "text",    "source", "source_text",
    "provenance", "reference", "reference_answer", "answer", "answers", "correct", "candidate_folder", "stdin",
    "conditions"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view key) {
    return std::find(names.begin(), names.end(), key) != names.end();
}

// Declared ahead because the two functions call each other for nested maps.
void collect_resource(const Value& value, std::vector<std::string>& out);

void collect_resource_map(const Value& map, std::vector<std::string>& out) {
    bool has_path_member = false;
    for (const char* key : {"src", "path", "reference", "url"}) {
        if (const Value* member = map.get(key)) {
            has_path_member = true;
            collect_resource(*member, out);
        }
    }
    // With a known path member the other entries are ignored: {"src": "a.png", "alt": "x"} gives
    // only "a.png". Without one, each value must be a resource itself, so {"A": "a.png", "B":
    // "b.png"} gives both.
    if (!has_path_member) {
        for (const auto& entry : map.as_map()) {
            collect_resource(entry.value, out);
        }
    }
}

void collect_resource(const Value& value, std::vector<std::string>& out) {
    // Null and empty text mean that no resource is set, which is allowed.
    if (value.is_null() || (value.is_text() && value.as_text().empty())) {
        return;
    }
    if (value.is_text()) {
        require_canonical_content_path(value.as_text());
        out.push_back(value.as_text());
    } else if (value.is_sequence()) {
        for (const auto& item : value.items()) {
            collect_resource(item, out);
        }
    } else if (value.is_map()) {
        collect_resource_map(value, out);
    } else {
        throw ValueError("subject resource path must be a relative string");
    }
}

// Deliberately looser than the path check: "Assets\a.png" is recognised here too, so it reaches
// that check instead of passing unnoticed as plain text.
bool looks_like_asset(const std::string& text) {
    std::string unified = text;
    std::replace(unified.begin(), unified.end(), '\\', '/');
    return base::casefold(unified).starts_with("assets/");
}

// An icon may be a plain name or a symbol as well as a file: "star" is ignored, "star.png" is read
// strictly.
bool path_like_icon(const Value& value) {
    return value.is_text() && value.as_text().find_first_of("/\\:.") != std::string::npos;
}

void collect(const Value& value, std::vector<std::string>& out) {
    if (value.is_text()) {
        if (looks_like_asset(value.as_text())) {
            require_canonical_content_path(value.as_text());
            out.push_back(value.as_text());
        }
        return;
    }
    if (value.is_sequence()) {
        for (const auto& item : value.items()) {
            collect(item, out);
        }
        return;
    }
    if (!value.is_map()) {
        return;
    }
    const Value* type = value.get("type");
    // Keys such as "src" and "url" are strict only in a map whose type is "image"; elsewhere their
    // text is merely searched.
    const bool image_entry = type != nullptr && type->is_text() && type->as_text() == "image";
    for (const auto& entry : value.as_map()) {
        // A key that is not text becomes empty, matches none of the lists, and has its value
        // searched like that of an unknown key.
        const std::string key = entry.key.is_text() ? entry.key.as_text() : std::string();
        if (listed(RESOURCE_FIELDS, key) || (image_entry && (key == "src" || key == "path" || key == "url"))) {
            collect_resource(entry.value, out);
        } else if (key == "icon") {
            if (path_like_icon(entry.value)) {
                collect_resource(entry.value, out);
            }
        } else if (!listed(TEXT_FIELDS, key)) {
            collect(entry.value, out);
        }
    }
}

} // namespace

void require_canonical_content_path(const std::string& relative) {
    switch (base::canonical_relative_path_fault(relative)) {
    case base::CanonicalPathFault::None:
        return;
    case base::CanonicalPathFault::NotPosix:
        throw ValueError("subject content path must be a POSIX relative path");
    case base::CanonicalPathFault::NotRelative:
        throw ValueError("subject content path must be relative");
    case base::CanonicalPathFault::NotCanonical:
        throw ValueError("subject content path is not canonical");
    }
}

std::vector<std::string> subject_asset_references(const Value& value) {
    std::vector<std::string> references;
    collect(value, references);
    return references;
}

} // namespace zedo::shell
