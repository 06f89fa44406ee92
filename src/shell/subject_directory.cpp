/*
 * Builds the selector's subject list by laying an installed catalogue over the built-in one, and
 * works out the version badge of a subject. The list is driven by the built-in rows, so the
 * installed catalogue can change a row but cannot add one or alter the order. The badge takes two
 * steps: selector_version chooses a tag, and short_version_text recognises that tag by its exact
 * text, so the words in both must stay the same.
 */
#include "shell/subject_directory.h"

#include <algorithm>

#include "base/text.h"
#include "shell/catalog_store.h"
#include "shell/subject_content.h"
#include "shell/subject_isolation.h"

namespace zedo::shell {

using base::Value;

namespace {

// Returns the first row whose stripped code equals the argument, or null when the catalogue is not
// a map, has no subjects sequence or has no match. The argument itself is not stripped here. The
// pointer leads into the catalogue, so it is good only while that catalogue lives unchanged.
const Value* installed_row(const Value& catalog, std::string_view code)
{
    const Value* rows = catalog.is_map() ? catalog.get("subjects") : nullptr;
    if (rows == nullptr || !rows->is_sequence()) {
        return nullptr;
    }
    for (const Value& row : rows->items()) {
        const Value* row_code = row.is_map() ? row.get("code") : nullptr;
        if (row_code != nullptr && row_code->is_text() && base::strip(row_code->as_text()) == code) {
            return &row;
        }
    }
    return nullptr;
}

/// The default row with the installed row's members laid over it.
Value merged_row(const Value& default_row, const Value* installed)
{
    Value row = default_row;
    if (installed == nullptr) {
        return row;
    }
    for (const char* member : {"code", "name", "level", "featured", "template"}) {
        if (const Value* value = installed->get(member)) {
            row.as_map()[member] = *value;
        }
    }
    return row;
}

} // namespace

SelectorCatalog build_selector_catalog(const Value& catalog)
{
    // Held in a local because the loops below walk references into it.
    const Value defaults = default_catalog();
    std::vector<std::string> default_levels;
    for (const Value& level : defaults.get("levels")->items()) {
        default_levels.push_back(level.as_text());
    }
    SelectorCatalog result;
    std::vector<std::string> used_levels;
    for (const Value& default_row : defaults.get("subjects")->items()) {
        const std::string code = default_row.get("code")->as_text();
        if (!is_registered_subject(code)) {
            continue;
        }
        const SubjectIdentity identity = SubjectIdentity::from_record(merged_row(default_row, installed_row(catalog, code)));
        // The merged level is tested, so an installed row that moves a subject to an unknown level
        // hides that subject.
        if (std::find(default_levels.begin(), default_levels.end(), identity.level) == default_levels.end()) {
            continue;
        }
        result.subjects.push_back(
            {identity.code, identity.name, identity.level, identity.featured, identity.template_name});
        used_levels.push_back(identity.level);
    }
    // Walking the built-in levels keeps their order and lists a level once, however many subjects
    // use it.
    for (const std::string& level : default_levels) {
        if (std::find(used_levels.begin(), used_levels.end(), level) != used_levels.end()) {
            result.levels.push_back(level);
        }
    }
    return result;
}

Value subject_record(const Subject& subject)
{
    Value record = Value::map();
    record.as_map()["code"] = Value(subject.code);
    record.as_map()["name"] = Value(subject.name);
    record.as_map()["level"] = Value(subject.level);
    record.as_map()["featured"] = Value(subject.featured);
    record.as_map()["template"] = Value(subject.template_name);
    return record;
}

bool catalog_lists_subject(const Value& catalog, std::string_view code)
{
    return installed_row(catalog, base::strip(code)) != nullptr;
}

SelectorVersion selector_version(std::string_view code, std::int64_t installed_version, const std::string& installed_tag,
                                 bool listed_in_catalog)
{
    const std::string text(code);
    if (installed_version > 0) {
        return {installed_version, installed_tag, {}};
    }
    // This test comes before the catalogue test, so a code without content is never announced as
    // downloadable.
    if (!is_implemented_subject(code)) {
        return {0, text + "-待开放", "该科目资源尚未开放"};
    }
    if (!listed_in_catalog) {
        return {0, text + "-待下载", "首次进入时自动下载该科目的题库与资源"};
    }
    return {0, text + "-内置版", {}};
}

std::string short_version_text(std::string_view code, std::int64_t version, std::string_view tag)
{
    if (version > 0) {
        return base::concat("v", std::to_string(version));
    }
    // For code "65" the tag "65-待下载" gives "待下载", while "65-内置版" matches neither word and falls
    // through to "内置".
    for (const char* word : {"待下载", "待开放"}) {
        if (tag == std::string(code) + "-" + word) {
            return word;
        }
    }
    return "内置";
}

} // namespace zedo::shell
