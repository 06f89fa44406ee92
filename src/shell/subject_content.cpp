/*
 * Loads the resources of one subject from a content root and validates unpacked subject packages.
 * Ordinary loads and package validation share load_subject_resources, which reads the catalogue
 * first because some banks are cut out of it, then loads the banks and checks who owns the assets
 * they reference. Validation surrounds that step with checks of the entrypoints, the required
 * files and links, and turns on the bank audits. Codes without content get empty placeholder
 * resources.
 */
#include "shell/subject_content.h"

#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "shell/catalog_store.h"
#include "shell/shipped_content_cache.h"
#include "shell/subject_asset_checks.h"
#include "shell/subject_bank_loaders.h"
#include "shell/subject_sources.h"
#include "subjects/json_file.h"
#include "subjects/ms65/catalog.h"
#include "subjects/python/catalog66.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

using base::ValueError;

constexpr const char* CATALOG_FILE = "subject_catalog.json";

// The absolute, lexically normal root without a trailing separator, so that one folder has one spelling.
fs::path absolute_root(const fs::path& root) {
    // A trailing separator leaves an empty file name, which parent_path removes:
    // "/data/x/../content/" becomes "/data/content/" and then "/data/content". A bare "/" has no
    // relative part and is kept as it is.
    fs::path normal = fs::absolute(root).lexically_normal();
    return normal.has_relative_path() && normal.filename().empty() ? normal.parent_path() : normal;
}

Value read_entry_catalog(const fs::path& root) {
    Value catalog = subjects::read_json_document(_root_path(root, CATALOG_FILE));
    if (!catalog.is_map()) {
        throw ValueError("subject JSON entrypoint must contain an object");
    }
    return catalog;
}

// Collects every missing section before raising, so that one message names them all, separated by
// commas.
void check_sections(const Value& raw, const Value& declaration) {
    std::string missing;
    for (const auto& section : declaration.get("catalog_sections")->items()) {
        if (!raw.as_map().contains(section.as_text())) {
            missing += (missing.empty() ? "" : ", ") + section.as_text();
        }
    }
    if (!missing.empty()) {
        throw ValueError("subject catalog is missing sections: " + missing);
    }
}

// Refuses both an absent and a repeated subject: no list or no matching row gives 0, a duplicate
// gives 2, and only 1 passes. Rows for other codes are not counted.
void check_single_row(const Value& raw, const std::string& code) {
    std::size_t rows = 0;
    const Value* subjects = base::list_member(raw, "subjects");
    for (const auto& row : subjects != nullptr ? subjects->items() : Value::Items{}) {
        rows += row.is_map() && base::member_text(row, "code") == code ? 1 : 0;
    }
    if (rows != 1) {
        throw ValueError("subject catalog must contain exactly the selected subject");
    }
}

// The catalogue of one subject: the projections of the subject-65 and subject-66 normalisers, else the
// catalogue store's load of this root with its side banks and without the synchronised copy.
Value subject_catalog(const std::string& code, const fs::path& root, const Value& declaration) {
    // Subjects 65 and 66 read through load_subject_catalog, and the result is normalised below.
    // For the others the raw document serves only the two checks, and the returned catalogue comes
    // from a second load.
    const bool own_source = code == "65" || code == "66";
    const Value raw = own_source ? load_subject_catalog(root, code) : read_entry_catalog(root);
    check_sections(raw, declaration);
    check_single_row(raw, code);
    if (code == "66") {
        return subjects::normalize_python66_catalog(raw);
    }
    if (code == "65") {
        return subjects::normalize_ms65_catalog(raw);
    }
    return load_catalog_from(_root_path(root, CATALOG_FILE), {}, root).catalog;
}

// An empty source list gives an empty map, as for the operation banks of subject 18, so the
// resources have the same keys for every subject.
Value load_banks(const std::vector<BankSource>& sources, const std::string& code, const fs::path& root,
                 const Value& catalog, bool verify_assets) {
    Value banks = Value::map();
    for (const auto& source : sources) {
        banks.as_map().set(Value(source.key), load_bank(source, code, root, catalog, verify_assets));
    }
    return banks;
}

// Expects a validated release map, since "subjects" is used without a null test. The result points
// into that map and must not outlive it.
const Value& declaration_of(const Value& release_map, const std::string& code) {
    const Value* declaration = release_map.get("subjects")->get(code);
    if (declaration == nullptr) {
        throw ValueError("subject release map does not cover implemented subjects");
    }
    return *declaration;
}

// Compares spellings only, so the argument must already have passed through absolute_root. The
// shipped folder reached by another spelling, such as through a link, does not match and is loaded
// without the cache.
bool is_shipped_root(const fs::path& root) {
    return root == absolute_root(bundled_subject_content_root());
}

} // namespace

// An adapter is also returned for placeholder codes, so callers must test `implemented`
// themselves. They should go on with the adapter's code, which is trimmed, rather than with their
// input.
std::optional<SubjectContentAdapter> subject_content_adapter(std::string_view code) {
    const std::string trimmed = base::strip(code);
    for (const auto& adapter : SUBJECT_CONTENT_ADAPTERS) {
        if (adapter.subject_code == trimmed) {
            return adapter;
        }
    }
    return std::nullopt;
}

fs::path bundled_subject_content_root() {
    return absolute_root(catalog_location().resource_dir);
}

// Has the five keys of loaded resources, so readers can treat both alike, plus the subject code,
// which loaded resources carry inside the choice bank. The folder need not exist.
Value placeholder_subject_resources(std::string_view subject_code, const fs::path& content_root) {
    return Value(base::Map{{Value("content_root"), Value(base::path_utf8(absolute_root(content_root)))},
                           {Value("catalog"), Value::map()},
                           {Value("choice_bank"), Value::map()},
                           {Value("operation_banks"), Value::map()},
                           {Value("chapter_banks"), Value::map()},
                           {Value("subject_code"), Value(std::string(subject_code))}});
}

// Expects a code without surrounding spaces, because the layout lookup is exact.
Value load_subject_resources(std::string_view subject_code, const fs::path& content_root, const Value& release_map,
                             bool verify_assets) {
    const std::string code(subject_code);
    const SubjectBankLayout* layout = subject_bank_layout(code);
    if (layout == nullptr) {
        throw ValueError("unknown subject content code: " + code);
    }
    const fs::path root = absolute_root(content_root);
    Value catalog = subject_catalog(code, root, declaration_of(release_map, code));
    Value choice_bank = load_bank(layout->choice, code, root, catalog, verify_assets);
    if (choice_bank.is_map()) {
        choice_bank.as_map().set(Value("subject_code"), Value(code));
    }
    Value operation_banks = load_banks(layout->operations, code, root, catalog, verify_assets);
    Value chapter_banks = load_banks(layout->chapters, code, root, catalog, verify_assets);
    // The catalogue is moved only now because every bank load above reads it by reference.
    Value resources(base::Map{{Value("content_root"), Value(base::path_utf8(root))},
                              {Value("catalog"), std::move(catalog)},
                              {Value("choice_bank"), std::move(choice_bank)},
                              {Value("operation_banks"), std::move(operation_banks)},
                              {Value("chapter_banks"), std::move(chapter_banks)}});
    // Runs on the finished map, since the check uses the bank entries without testing for null.
    check_subject_references(code, root, resources);
    return resources;
}

Value load_subject_content(std::string_view subject_code, const fs::path& content_root) {
    const auto adapter = subject_content_adapter(subject_code);
    if (!adapter) {
        throw ValueError("unknown subject content code: " + base::strip(subject_code));
    }
    const std::string code(adapter->subject_code);
    if (!adapter->implemented) {
        return placeholder_subject_resources(code, content_root);
    }
    const fs::path root = absolute_root(content_root);
    // The release map is read inside the closure, so only when a load really runs. The closure
    // refers to locals of this call and must not be kept beyond it.
    const auto load = [&] { return load_subject_resources(code, root, load_subject_release_map(), false); };
    // Subjects 65 and 66 select their own sources inside the root, which may change during a run.
    if (code != "65" && code != "66" && is_shipped_root(root)) {
        return shipped_content_cache().get(code, load);
    }
    return load();
}

// The installed release map is read before the other checks, so a fault in it is reported ahead of
// an unsupported subject.
Value validate_subject_package(std::string_view subject_code, const fs::path& content_root, const Value& entrypoints) {
    return validate_subject_package(subject_code, content_root, entrypoints, load_subject_release_map());
}

Value validate_subject_package(std::string_view subject_code, const fs::path& content_root, const Value& entrypoints,
                               const Value& release_map) {
    const auto adapter = subject_content_adapter(subject_code);
    if (!adapter || !adapter->implemented) {
        throw ValueError("subject does not support update packages");
    }
    const std::string code(adapter->subject_code);
    const Value& declaration = declaration_of(release_map, code);
    // The entrypoints are compared before the package folder is touched.
    if (!entrypoints.is_map() || !base::strict_equal(entrypoints, *declaration.get("entrypoints"))) {
        throw ValueError("subject package entrypoints do not match the release map");
    }
    const fs::path root = absolute_root(content_root);
    // Checking the files before loading gives a missing one its own message with its name, instead
    // of an error from whichever loader needs it first.
    for (const auto& file : declaration.get("required_files")->items()) {
        std::error_code error;
        // A required file reached through a link is refused here with base::ContentLinkError (content_path).
        if (!fs::is_regular_file(_root_path(root, file.as_text()), error)) {
            throw ValueError("subject package required file is missing: " + file.as_text());
        }
    }
    Value resources = load_subject_resources(code, root, release_map, true);
    // The link check comes last because the paths it follows are collected from the loaded banks
    // and catalogue.
    check_subject_asset_links(code, root, resources);
    return resources;
}

} // namespace zedo::shell
