/*
 * Measures a raw bank against the composition in AI_CATEGORIES and reports the differences along
 * with one overall verdict. It works on the raw records because normalisation would already have
 * dropped the faulty ones. audit_collection runs once per collection, returning that collection's
 * category counts and adding ids, invalid records, missing images and blank totals to one shared
 * AuditState. The verdict can be formed only after all three collections have passed through that
 * state.
 */
#include <map>
#include <set>
#include <system_error>

#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "subjects/ai_bank/question_bank.h"

namespace zedo::subjects {

namespace {

using base::text_of;

// Categories with a count of 0 are left out because the tally has no key for a category that never
// occurs. The fill map thus holds four entries, without "基本概念" and "安全：人工智能的赋能与影响".
Value expected_counts(int AiCategory::*count) {
    Value counts = Value::map();
    for (const auto& category : AI_CATEGORIES) {
        if (category.*count > 0) {
            counts.as_map().set(Value(category.name), Value(category.*count));
        }
    }
    return counts;
}

// The error_code overload makes a file-system error read as "not there" instead of throwing. A
// folder at that path does not count as an image either.
bool image_exists(const std::filesystem::path& base, std::string path) {
    for (auto& c : path) {
        c = c == '\\' ? '/' : c;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(base / zedo::base::utf8_path(path), error);
}

// Shared across the collections, so an id used once in single choice and once in fill counts as a
// duplicate. `missing_seen` keeps each path in `missing` once, in order of first appearance.
struct AuditState {
    std::map<long long, int> ids;
    Value invalid = Value::list();
    Value missing = Value::list();
    std::set<std::string> missing_seen;
    long long fill_blanks = 0;
};

Value audit_collection(std::string_view collection, const Value::Items& records, const std::filesystem::path& base,
                       AuditState& state) {
    Value counts = Value::map();
    const Value empty = Value::map();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // An entry that is not a map is audited as an empty one: it still counts towards the tally
        // and is reported with the fields it lacks, not with the single name "record".
        const Value& record = records[i].is_map() ? records[i] : empty;
        const Value key(text_of(record.get("knowledge_point")));
        Value* count = counts.as_map().find(key);
        counts.as_map().set(key, Value(count != nullptr ? count->as_int64() + 1 : 1));
        const auto id = base::whole_number_of(Value(text_of(record.get("internal_id"))));
        // A record without a usable id stays out of the duplicate count and appears among the
        // invalid records with a null id.
        if (id) {
            ++state.ids[*id];
        }
        Value errors = ai_record_errors(collection, record);
        if (!errors.items().empty()) {
            state.invalid.append(Value(base::Map{{Value("collection"), Value(collection)},
                                                 {Value("ordinal"), Value(static_cast<long long>(i + 1))},
                                                 {Value("internal_id"), id ? Value(*id) : Value()},
                                                 {Value("errors"), std::move(errors)}}));
        }
        if (collection != AI_COLLECTIONS[2]) {
            continue;
        }
        if (const Value* blanks = record.get("blanks"); blanks != nullptr && blanks->is_list()) {
            state.fill_blanks += static_cast<long long>(blanks->items().size());
        }
        const std::string image = text_of(record.get("question_image"));
        // The insert comes last so that only absent images enter the set. Paths are compared as
        // written, so "a\b.png" and "a/b.png" are listed separately although both lead to the same
        // look-up.
        if (!image.empty() && !image_exists(base, image) && state.missing_seen.insert(image).second) {
            state.missing.append(Value(image));
        }
    }
    return counts;
}

} // namespace

Value audit_ai_question_bank(const Value& raw, const std::filesystem::path& base_folder) {
    // A non-map value is audited as an empty bank, so the report keeps its full shape and `valid`
    // comes out false.
    const Value data = raw.is_map() ? raw : Value::map();
    AuditState state;
    Value totals = Value::map();
    Value category_counts = Value::map();
    long long all = 0;
    for (const auto collection : AI_COLLECTIONS) {
        const Value* records = data.get(collection);
        const Value::Items none;
        const auto& items = records != nullptr && records->is_list() ? records->items() : none;
        category_counts.as_map().set(Value(collection), audit_collection(collection, items, base_folder, state));
        totals.as_map().set(Value(collection), Value(static_cast<long long>(items.size())));
        all += static_cast<long long>(items.size());
    }
    totals.as_map().set(Value("all_questions"), Value(all));
    totals.as_map().set(Value("fill_blanks"), Value(state.fill_blanks));

    Value duplicates = Value::list();
    // The map is ordered, so duplicates come out ascending, each id once however often it was
    // seen.
    for (const auto& [id, seen] : state.ids) {
        if (seen > 1) {
            duplicates.append(Value(id));
        }
    }
    const Value* schema = data.get("schema_version");
    // The schema version must be stored as an integer; the text "1" fails.
    const bool identity = schema != nullptr && schema->is_int() && schema->as_int() == 1 &&
                          text_of(data.get("subject_code")) == "18" && text_of(data.get("subject_name")) == AI_SUBJECT_NAME;
    const bool counts_match =
        base::strict_equal(*category_counts.get(AI_COLLECTIONS[0]), expected_counts(&AiCategory::single)) &&
        base::strict_equal(*category_counts.get(AI_COLLECTIONS[1]), expected_counts(&AiCategory::multiple)) &&
        base::strict_equal(*category_counts.get(AI_COLLECTIONS[2]), expected_counts(&AiCategory::fill));
    // These figures restate the category table: single 60+28+36+24+28+24 = 200, multiple
    // 4+8+12+12+4 = 40, fill 4×4 = 16, and 16 records of five blanks give 80. A changed count in
    // AI_CATEGORIES needs a matching change here.
    const bool totals_match = totals.get(AI_COLLECTIONS[0])->as_int64() == 200 &&
                              totals.get(AI_COLLECTIONS[1])->as_int64() == 40 &&
                              totals.get(AI_COLLECTIONS[2])->as_int64() == 16 && all == 256 && state.fill_blanks == 80;
    const bool valid = identity && totals_match && counts_match && duplicates.items().empty() &&
                       state.invalid.items().empty() && state.missing.items().empty();
    return Value(base::Map{{Value("valid"), Value(valid)},
                           {Value("schema_version"), schema != nullptr ? *schema : Value()},
                           {Value("totals"), std::move(totals)},
                           {Value("category_counts"), std::move(category_counts)},
                           {Value("duplicate_internal_ids"), std::move(duplicates)},
                           {Value("invalid_records"), std::move(state.invalid)},
                           {Value("missing_images"), std::move(state.missing)}});
}

} // namespace zedo::subjects
