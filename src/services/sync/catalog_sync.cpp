/*
 * Builds a question catalogue by laying the subjects, classes and topics of the sync cache over a
 * base JSON file, then writes it out in one atomic step. A CatalogBuild carries the base, the
 * growing result, the delivered subject codes and the classes from step to step. The subjects come
 * first because they fill the set of delivered codes that the bank step depends on; topics are
 * placed once the banks are emptied, and normalisation follows. A final count compares the topics
 * that survived with the number appended. A check that fails throws before the destination is
 * touched.
 */
#include "services/sync/catalog_sync.h"

#include "base/atomic_file.h"
#include "base/file_read.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/text.h"
#include "services/sync/catalog_sync_detail.h"
#include "services/sync/sync_cache.h"

namespace zedo::services::sync {
namespace detail {

// An empty result means the subject has no bank of its own; callers test for that and skip it.
std::string bank_of_subject(const std::string& code)
{
    if (code == "66") return PYTHON_BANK;
    if (code == "35") return "network_question_bank";
    if (code == "65") return PUBLIC_FOUNDATION_BANK;
    return {};
}

// Integers come back as decimal text, so a code stored as 66 matches one stored as "66". A missing
// key, a record that is not a map or a value of another type gives an empty string.
std::string member_text(const base::Value& record, const char* key)
{
    const base::Value* value = record.is_map() ? record.get(key) : nullptr;
    if (value != nullptr && value->is_text()) {
        return base::strip(value->as_text());
    }
    return value != nullptr && value->is_int() ? value->as_int().get_str() : std::string();
}

// Always throws, so callers carry on after it without an else branch.
void fail(const std::string& message)
{
    throw CatalogMaterializationError(message);
}

} // namespace detail

namespace {

namespace fs = std::filesystem;
using base::Value;
using namespace detail;

// Generous for a catalogue file; a larger one is refused rather than read whole.
constexpr std::size_t kMaxBaseCatalogBytes = 256u << 20;

Value read_base(const fs::path& path)
{
    Value base;
    try {
        // Read errors, an oversized file and bad JSON all leave here as the same materialization
        // error.
        base = base::json::parse(base::read_file_limited(path, kMaxBaseCatalogBytes));
    } catch (const std::exception& error) {
        fail(std::string("base catalog is invalid: ") + error.what());
    }
    if (!base.is_map()) {
        fail("base catalog must be an object");
    }
    return base;
}

std::map<std::string, Value> base_subjects(const Value& base)
{
    std::map<std::string, Value> subjects;
    const Value* list = base.get("subjects");
    for (const Value& row : list != nullptr && list->is_list() ? list->items() : Value::Items{}) {
        if (row.is_map()) {
            // emplace keeps the first row when a code appears twice. A row without a code is
            // stored under the empty key, which subject_row never looks up because it rejects
            // empty codes.
            subjects.emplace(member_text(row, "code"), row);
        }
    }
    return subjects;
}

// Tries the row's own level, then a level at the start of the name, then the first digit of the
// code. With neither of the first two, "35" gives index '3' - '1' = 2, so 三级, while "66" is
// outside 1 to 4 and gets the default 二级.
std::string level_of(const Value& base_row, const std::string& name, const std::string& code)
{
    static constexpr const char* kLevels[] = {"一级", "二级", "三级", "四级"};
    if (std::string level = member_text(base_row, "level"); !level.empty()) {
        return level;
    }
    for (const char* level : kLevels) {
        if (name.starts_with(level)) return level;
    }
    if (!code.empty() && code[0] >= '1' && code[0] <= '4') {
        return kLevels[code[0] - '1'];
    }
    return "二级";
}

// Reads a loosely typed value as yes or no: missing, null, zero and empty values are false.
bool flag(const Value* value)
{
    if (value == nullptr || value->is_null()) return false;
    if (value->is_bool()) return value->as_bool();
    if (value->is_int()) return value->as_int() != 0;
    if (value->is_float()) return value->as_float() != 0.0;
    return value->size() > 0;
}

// One delivered subject on top of the base's row with the same code.
Value subject_row(const Value& entity, const std::map<std::string, Value>& base_rows)
{
    std::string code = member_text(entity, "id");
    // The code is the first non-empty one of id, source_id and _entity_id.
    code = code.empty() ? member_text(entity, "source_id") : code;
    code = code.empty() ? member_text(entity, "_entity_id") : code;
    if (code.empty()) {
        fail("subject is missing a code");
    }
    const auto found = base_rows.find(code);
    // Starts from a copy of the base row, so fields the delivery does not set are carried over; a
    // new subject starts empty.
    Value row = found != base_rows.end() ? found->second : Value(base::Map{});
    std::string name = member_text(entity, "name");
    name = name.empty() ? member_text(row, "name") : name;
    if (name.empty()) {
        fail("subject " + code + " is missing a name");
    }
    std::string templ = member_text(row, "template");
    // The base's template wins; without one, only 66 and 35 get the standard page and other
    // subjects get an empty string.
    templ = !templ.empty() ? templ : (code == "66" || code == "35") ? "standard_choice_bank" : "";
    base::Map& fields = row.as_map();
    fields.set("code", code);
    fields.set("name", name);
    // Level and featured are read from the copied base row, not from the entity, before being
    // overwritten in their final form.
    fields.set("level", level_of(row, name, code));
    fields.set("featured", flag(row.get("featured")));
    fields.set("template", templ);
    return row;
}

void build_subjects(CatalogBuild& build, const SyncCache& cache)
{
    const std::map<std::string, Value> base_rows = base_subjects(build.base);
    Value subjects = Value::list();
    Value levels = Value::list();
    for (const Value& entity : cache.entities("subject")) {
        Value row = subject_row(entity, base_rows);
        // The code has to be read before the row is moved into the list on the next line.
        build.delivered.insert(row.get("code")->as_text());
        subjects.append(std::move(row));
    }
    // Tested before the base's row for 66 is added, so that row alone cannot make an empty
    // snapshot pass.
    if (subjects.items().empty()) {
        fail("snapshot contains no visible subjects");
    }
    // An undelivered 66 stays in the list but not in `delivered`, so rebuild_banks leaves its
    // questions alone.
    if (!build.delivered.contains("66") && base_rows.contains("66")) {
        subjects.append(base_rows.at("66"));
    }
    for (const Value& row : subjects.items()) {
        const Value level(member_text(row, "level"));
        // Keeps each level once, in the order the subjects first bring it up.
        if (std::none_of(levels.items().begin(), levels.items().end(),
                         [&](const Value& seen) { return base::strict_equal(seen, level); })) {
            levels.append(level);
        }
    }
    build.result.as_map().set("subjects", std::move(subjects));
    build.result.as_map().set("levels", std::move(levels));
}

// Empties the bank of every delivered subject that has one and fills its knowledge points from the classes.
void rebuild_banks(CatalogBuild& build, const SyncCache& cache)
{
    for (const std::string& code : build.delivered) {
        const std::string name = bank_of_subject(code);
        if (name.empty()) continue;
        const Value* given = build.base.get(name);
        // Other fields of the base's bank survive in the copy; a missing or malformed bank starts
        // as an empty map.
        Value bank = given != nullptr && given->is_map() ? *given : Value(base::Map{});
        base::Map& fields = bank.as_map();
        fields.set("choice_questions", Value::list());
        for (const char* collection : COLLECTIONS) {
            if (std::string_view(collection) == "choice_questions") continue;
            // The foundation bank loses its collections other than choice_questions. The Python
            // bank gets every collection as an empty list, and the remaining bank only those it
            // already had.
            if (name == PUBLIC_FOUNDATION_BANK) {
                fields.erase(Value(collection));
            } else if (fields.contains(collection) || name == PYTHON_BANK) {
                fields.set(collection, Value::list());
            }
        }
        fields.set("knowledge_points", Value::list());
        build.result.as_map().set(name, std::move(bank));
    }
    for (const Value& entity : cache.entities("class")) {
        std::string id = member_text(entity, "id");
        // Recorded before the filter below, so classes of undelivered subjects or without a name
        // are kept too. The first class with a given id wins.
        build.classes.emplace(id.empty() ? member_text(entity, "_entity_id") : id, entity);
        const std::string subject = member_text(entity, "subject_id");
        const std::string bank = bank_of_subject(subject);
        const std::string point = member_text(entity, "name");
        if (!build.delivered.contains(subject) || bank.empty() || point.empty()) continue;
        // The lookup relies on the loop above: a delivered subject with a bank has had that bank
        // and its knowledge_points list set there.
        Value& points = build.result.as_map().find(bank)->as_map()["knowledge_points"];
        if (std::none_of(points.items().begin(), points.items().end(),
                         [&](const Value& seen) { return seen.is_text() && seen.as_text() == point; })) {
            points.append(Value(point));
        }
    }
}

// Without a delivered subject 66 the normalised catalogue takes the base's Python sections, row and template.
void keep_base_python(const CatalogBuild& build, Value& catalog)
{
    base::Map& fields = catalog.as_map();
    for (const char* key : {PYTHON_BANK, "python_home"}) {
        const Value* given = build.base.get(key);
        // A section the base lacks is removed, so nothing normalisation put there remains.
        given != nullptr ? static_cast<void>(fields.set(key, *given)) : static_cast<void>(fields.erase(Value(key)));
    }
    const std::map<std::string, Value> base_rows = base_subjects(build.base);
    const auto row = base_rows.find("66");
    if (row == base_rows.end()) return;
    for (Value& subject : fields["subjects"].items()) {
        // Replaces the whole row, which undoes any change normalisation made to it.
        if (member_text(subject, "code") == "66") subject = row->second;
    }
    std::string templ = member_text(row->second, "template");
    templ = templ.empty() ? "standard_choice_bank" : templ;
    const Value* templates = build.base.get("page_templates");
    const Value* page = templates != nullptr && templates->is_map() ? templates->get(templ) : nullptr;
    // Only the template that 66 uses is restored, and only if the base defines it; the other page
    // templates stay as normalised.
    if (page != nullptr) {
        fields["page_templates"].as_map().set(templ, *page);
    }
}

// Adds up the list sizes in the banks of delivered subjects: lists of 3 and 2 topics give 5. A
// subject without a bank, or a collection that is not a list, adds nothing.
std::int64_t normalised_count(const Value& catalog, const std::set<std::string>& delivered)
{
    std::int64_t count = 0;
    for (const std::string& code : delivered) {
        const std::string name = bank_of_subject(code);
        const Value* bank = name.empty() ? nullptr : catalog.get(name);
        for (const char* collection : COLLECTIONS) {
            const Value* list = bank != nullptr && bank->is_map() ? bank->get(collection) : nullptr;
            if (list != nullptr && list->is_list()) count += static_cast<std::int64_t>(list->items().size());
            // For this bank only the first entry of COLLECTIONS is counted.
            if (name == PUBLIC_FOUNDATION_BANK) break;
        }
    }
    return count;
}

} // namespace

Value build_catalog(const SyncCache& cache, const CatalogInputs& inputs)
{
    CatalogBuild build;
    build.base = read_base(inputs.base_catalog_path);
    // Begins as a full copy of the base, so sections that no step touches pass through to
    // normalisation.
    build.result = build.base;
    build_subjects(build, cache);
    rebuild_banks(build, cache);
    place_topics(build, cache, inputs.asset_root);
    Value catalog = inputs.normalize(build.result);
    if (!build.delivered.contains("66")) {
        keep_base_python(build, catalog);
    }
    // A delivered 65 takes its bank as it was before normalisation. This must precede the count,
    // which then sees that version.
    if (const Value* foundation = build.result.get(PUBLIC_FOUNDATION_BANK); foundation && build.delivered.contains("65")) {
        catalog.as_map().set(PUBLIC_FOUNDATION_BANK, *foundation);
    }
    // A difference in either direction is refused, so topics dropped by normalisation cannot
    // vanish unnoticed.
    if (normalised_count(catalog, build.delivered) != build.appended) {
        fail("catalog validation discarded synchronized topics");
    }
    return catalog;
}

std::string materialize_catalog(const SyncCache& cache, const fs::path& destination, const CatalogInputs& inputs)
{
    // The newline is part of the bytes that are both written and hashed, so the returned digest
    // matches the file exactly.
    const std::string bytes = base::json::dumps_canonical(build_catalog(cache, inputs)) + "\n";
    // The text must read back as a catalogue before it may replace the previous one.
    if (!base::json::parse(bytes).is_map()) {
        fail("synchronized catalog did not read back as an object");
    }
    base::atomic_write_bytes(destination, bytes);
    return base::sha256_hex(bytes);
}

} // namespace zedo::services::sync
