// The release map of the installed program: which catalogue sections, files and sources each implemented subject
// declares, and which entrypoints its update packages must name.

#include <set>

#include "base/errors.h"
#include "base/paths.h"
#include "shell/asset_references.h"
#include "shell/catalog_store.h"
#include "shell/subject_content.h"
#include "subjects/json_file.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

using base::ValueError;

// Runs before the other checks, which use the subjects map without testing its type again.
void check_schema(const Value& data) {
    const Value* schema = data.get("schema_version");
    const Value* subjects = data.get("subjects");
    const bool valid = data.is_map() && schema != nullptr && schema->is_int() && schema->as_int() == 1 &&
                       subjects != nullptr && subjects->is_map();
    if (!valid) {
        throw ValueError("subject release map schema is invalid");
    }
}

// The key set must equal the implemented codes exactly, so a missing subject and an extra one both
// fail.
void check_coverage(const Value& subjects) {
    std::set<std::string> keys;
    for (const auto& entry : subjects.as_map()) {
        // The placeholder is no subject code, so a key that is not text makes the sets differ
        // instead of being skipped.
        keys.insert(entry.key.is_text() ? entry.key.as_text() : std::string("\x01"));
    }
    const std::set<std::string> expected(IMPLEMENTED_SUBJECT_CODES.begin(), IMPLEMENTED_SUBJECT_CODES.end());
    if (keys != expected) {
        throw ValueError("subject release map does not cover implemented subjects");
    }
}

// A non-empty list of texts; anything else counts as the list not being given.
const Value::Items& required_texts(const Value& declaration, const char* member) {
    const Value* list = declaration.get(member);
    bool valid = list != nullptr && list->is_list() && !list->items().empty();
    // The empty list stands in when the member is missing or no list, so the loop never reads
    // through a null pointer.
    for (const auto& item : valid ? list->items() : Value::Items{}) {
        valid = valid && item.is_text();
    }
    if (!valid) {
        throw ValueError(std::string("subject release ") + member + " is required");
    }
    // The reference leads into the declaration and must not outlive it.
    return list->items();
}

// "assets/x/**" and "assets/x/" both name the folder "assets/x".
std::string source_folder(std::string source) {
    if (source.ends_with("/**")) {
        source.resize(source.size() - 3);
    }
    while (source.ends_with('/')) {
        source.pop_back();
    }
    return source;
}

// Each entrypoint value must be text and occur among the required files. As the catalog entry has
// to be "subject_catalog.json", that file must be a required file too.
void check_entrypoints(const Value& declaration, const Value::Items& required_files) {
    const Value* entrypoints = declaration.get("entrypoints");
    bool valid = entrypoints != nullptr && entrypoints->is_map();
    for (const auto& entry : valid ? entrypoints->as_map().entries() : base::Map::Entries()) {
        valid = valid && entry.key.is_text() && entry.value.is_text();
    }
    // A failed type check leaves this null, so the one test below covers a bad map, a missing
    // catalog entry and a wrong name, and as_text is reached only for a value known to be text.
    const Value* catalog = valid ? entrypoints->get("catalog") : nullptr;
    if (catalog == nullptr || catalog->as_text() != "subject_catalog.json") {
        throw ValueError("subject release entrypoints are invalid");
    }
    for (const auto& entry : entrypoints->as_map()) {
        bool listed = false;
        for (const auto& file : required_files) {
            listed = listed || file.as_text() == entry.value.as_text();
        }
        if (!listed) {
            throw ValueError("subject entrypoint is not a required file");
        }
    }
}

void check_declaration(std::string_view code, const Value& declaration) {
    if (!declaration.is_map()) {
        throw ValueError("subject release declaration must be an object");
    }
    const Value* adapter = declaration.get("adapter");
    if (adapter == nullptr || !adapter->is_text() || adapter->as_text() != subject_content_adapter(code)->name) {
        throw ValueError("subject release adapter does not match registry");
    }
    // Called only for its check; the list it returns is not needed here.
    required_texts(declaration, "catalog_sections");
    const auto& required_files = required_texts(declaration, "required_files");
    const auto& allowed_sources = required_texts(declaration, "allowed_sources");
    for (const auto& file : required_files) {
        require_canonical_content_path(file.as_text());
    }
    for (const auto& source : allowed_sources) {
        const std::string folder = source_folder(source.as_text());
        require_canonical_content_path(folder);
        assert_subject_asset_ownership(code, folder);
    }
    // Comes after required_texts has shown that the files are texts, since it calls as_text on
    // them.
    check_entrypoints(declaration, required_files);
}

} // namespace

fs::path release_map_path() {
    return base::content_path(catalog_location().resource_dir, RELEASE_MAP_NAME);
}

// Returns the very reference it was given, so the caller must keep the data alive. The first check
// that fails throws, and the later ones do not run.
const Value& validate_subject_release_map(const Value& data) {
    check_schema(data);
    const Value& subjects = *data.get("subjects");
    check_coverage(subjects);
    for (const auto code : IMPLEMENTED_SUBJECT_CODES) {
        // check_coverage has already shown that each implemented code is a key, so the lookup can
        // be dereferenced directly.
        check_declaration(code, *subjects.get(code));
    }
    return data;
}

Value load_subject_release_map(const std::optional<fs::path>& path) {
    // The returned reference is copied into the result within this statement, while a document
    // parsed into a temporary is still alive.
    return validate_subject_release_map(
        subjects::read_json_document(base::content_file(path ? *path : release_map_path())));
}

} // namespace zedo::shell
