/*
 * Overlays the declared sources of a content root on a catalogue that is already normalised. For
 * 66 and then 65, a listed subject is loaded raw, its row and level are merged, and its bank is
 * replaced by the normalised one. The first error ends the whole run, so no partly filled result
 * is returned.
 */
#include "base/errors.h"
#include "base/record_text.h"
#include "shell/catalog_store.h"
#include "shell/subject_sources.h"
#include "subjects/ms65/catalog.h"
#include "subjects/python/catalog66.h"

namespace zedo::shell {

namespace {

using base::member_text;

// Puts the source's subject row in place of the catalogue's row of the same code and adds a new level.
void replace_row(Value& catalog, const Value& source, const std::string& code) {
    // Taking the first row needs no test, because a loaded source has exactly one.
    const Value row = normalize_subject_row(source.get("subjects")->items().front());
    Value& rows = catalog.as_map()["subjects"];
    if (!rows.is_list()) {
        rows = Value::list();
    }
    // The scan goes on after a match so that a second row is noticed: codes 66, 65, 66 raise an
    // error for 66. The pointer stays valid because the list does not grow until the scan is over.
    Value* existing = nullptr;
    for (auto& candidate : rows.items()) {
        if (member_text(candidate, "code") == code) {
            if (existing != nullptr) {
                throw base::ValueError("duplicate subject in compatibility catalog");
            }
            existing = &candidate;
        }
    }
    // Assigning in place keeps the subject's position in the list.
    if (existing != nullptr) {
        *existing = row;
    } else {
        rows.append(row);
    }
    Value& levels = catalog.as_map()["levels"];
    if (!levels.is_list()) {
        levels = Value::list();
    }
    // Levels are compared as exact text and only added; the level of the replaced row stays in the
    // list.
    const std::string level = member_text(row, "level");
    for (const auto& item : levels.items()) {
        if (item.is_text() && item.as_text() == level) {
            return;
        }
    }
    levels.append(Value(level));
}

// Decides whether a source is loaded at all, so a declared subject that the catalogue does not
// list is not added.
bool lists_subject(const Value& catalog, const std::string& code) {
    const Value* rows = base::list_member(catalog, "subjects");
    for (const auto& row : rows != nullptr ? rows->items() : Value::Items{}) {
        if (member_text(row, "code") == code) {
            return true;
        }
    }
    return false;
}

// Home and bank come from the normalised projection, but the page template is taken from the
// source as it stands.
void project_python(Value& catalog, const Value& source) {
    const Value projection = subjects::normalize_python66_catalog(source);
    catalog.as_map().set(Value("python_home"), *projection.get("python_home"));
    catalog.as_map().set(Value("python_question_bank"), *projection.get("python_question_bank"));
    const std::string name = member_text(source.get("subjects")->items().front(), "template");
    const Value* templates = base::map_member(source, "page_templates");
    // Only the template named by the subject's row is merged, replacing one of the same name. An
    // empty or unknown name leaves the catalogue's templates alone.
    const Value* own = templates != nullptr && !name.empty() ? templates->get(name) : nullptr;
    if (own != nullptr) {
        Value& merged = catalog.as_map()["page_templates"];
        if (!merged.is_map()) {
            merged = Value::map();
        }
        merged.as_map().set(Value(name), *own);
    }
}

} // namespace

Value hydrate_subject_sources(const Value& catalog, const std::filesystem::path& root) {
    Value result = catalog;
    // Tested only for presence. If the declaration names just 65 and the catalogue also lists 66,
    // loading 66 raises an error.
    if (!read_source_declaration(root)) {
        return result;
    }
    for (const std::string code : {"66", "65"}) {
        if (!lists_subject(result, code)) {
            continue;
        }
        const Value source = load_subject_catalog(root, code);
        replace_row(result, source, code);
        if (code == "66") {
            project_python(result, source);
        } else {
            const Value normalized = subjects::normalize_ms65_catalog(source);
            result.as_map().set(Value("public_foundation_question_bank"),
                                *normalized.get("public_foundation_question_bank"));
        }
    }
    return result;
}

} // namespace zedo::shell
