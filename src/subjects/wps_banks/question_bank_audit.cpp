/*
 * Checks the raw content of a question bank and reports what keeps it from being complete, without
 * changing it. One walk over the records feeds two collectors: a tally of categories, ids and rule
 * errors, and a set of image paths tried on disk. The verdict is computed after the walk, because
 * duplicates and category totals are known only then.
 */
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "base/paths.h"
#include "base/record_text.h"
#include "subjects/wps_banks/question_bank.h"
#include "subjects/wps_banks/record_rules.h"

namespace zedo::subjects {

namespace {

using namespace wps_rules;

// The error names of one raw record, in the order the audit reports them.
Value record_errors(const Value& raw) {
    Value errors = Value::list();
    if (!is_category(member_text(raw, "knowledge_point"))) {
        errors.append(Value("knowledge_point"));
    }
    if (record_title(raw).empty()) {
        errors.append(Value("title"));
    }
    if (member_text(raw, "analysis").empty()) {
        errors.append(Value("analysis"));
    }
    // Only options with text count, and the same set serves the answer test below: with A and B
    // filled, the answer C is reported as correct_answers.
    const Value options = text_options(raw);
    if (options.as_map().size() < 2) {
        errors.append(Value("options"));
    }
    if (!answers_are_options(answers(raw), options)) {
        errors.append(Value("correct_answers"));
    }
    if (!record_id(raw)) {
        errors.append(Value("internal_id"));
    }
    return errors;
}

// Collects the image paths of a record that are not files below the base folder, each once.
class MissingImages {
public:
    explicit MissingImages(std::filesystem::path base) : m_base(std::move(base)) {}

    void check(const Value* raw_path) {
        const std::string path = text_of(raw_path);
        // The path is recorded before the disk is asked, so a repeated path is neither tested nor
        // reported twice. An empty path means no image.
        if (path.empty() || !m_seen.insert(path).second) {
            return;
        }
        // With an error code the call returns false instead of throwing, so a path that cannot be
        // examined is listed as missing.
        std::error_code error;
        if (!std::filesystem::is_regular_file(m_base / base::utf8_path(path), error)) {
            m_missing.append(Value(path));
        }
    }
    void check_record(const Value& raw) {
        check(raw.get("question_image"));
        if (const Value* images = map_member(raw, "option_images")) {
            for (const auto& entry : images->as_map()) {
                check(&entry.value);
            }
        }
    }
    // Moves the list out, so call it once, after the last check.
    Value take() { return std::move(m_missing); }

private:
    std::filesystem::path m_base;
    std::set<std::string> m_seen;
    Value m_missing = Value::list();
};

Value expected_counts() {
    Value counts = Value::map();
    for (std::size_t i = 0; i < WPS_CATEGORIES.size(); ++i) {
        counts.as_map().set(Value(WPS_CATEGORIES[i]), Value(EXPECTED_CATEGORY_COUNTS[i]));
    }
    return counts;
}

// What the walk over the raw records collects.
struct AuditTally {
    std::map<std::string, long long> counts;
    std::map<long long, int> ids;
    Value invalid = Value::list();
};

// Counts the category even when other rules fail, so category totals can match while invalid
// records remain. An unusable id stays out of the id count and is null in the error entry.
void tally_record(const Value& record, std::size_t ordinal, AuditTally& tally) {
    const std::string point = member_text(record, "knowledge_point");
    if (is_category(point)) {
        ++tally.counts[point];
    }
    const auto id = record_id(record);
    if (id) {
        ++tally.ids[*id];
    }
    Value errors = record_errors(record);
    if (!errors.items().empty()) {
        tally.invalid.append(Value(base::Map{{Value("ordinal"), Value(static_cast<long long>(ordinal))},
                                             {Value("internal_id"), id ? Value(*id) : Value()},
                                             {Value("errors"), std::move(errors)}}));
    }
}

// Lists an id once however often it repeats, in the ascending order of the map: 9, 7, 7, 7 gives
// only 7.
Value duplicate_ids(const std::map<long long, int>& ids) {
    Value duplicates = Value::list();
    for (const auto& [id, seen] : ids) {
        if (seen > 1) {
            duplicates.append(Value(id));
        }
    }
    return duplicates;
}

} // namespace

Value audit_wps_question_bank(const Value& data, const std::filesystem::path& base_folder) {
    const Value* raw = list_member(data, "choice_questions");
    const Value::Items no_records;
    const auto& records = raw != nullptr ? raw->items() : no_records;
    AuditTally tally;
    MissingImages missing(base_folder);
    const Value empty_record = Value::map();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // An entry that is not a mapping is judged as an empty record instead of being skipped, so
        // it still counts in the total and ordinals keep matching the raw list.
        const Value& record = records[i].is_map() ? records[i] : empty_record;
        tally_record(record, i + 1, tally);
        missing.check_record(record);
    }
    Value category_counts = Value::map();
    for (const auto category : WPS_CATEGORIES) {
        category_counts.as_map().set(Value(category), Value(tally.counts[std::string(category)]));
    }
    Value duplicates = duplicate_ids(tally.ids);
    Value missing_images = missing.take();
    // Matching category counts are not enough: one extra record of an unknown category leaves them
    // at 120, 120, 80 and 80, but the total is then 401.
    const bool valid = base::strict_equal(category_counts, expected_counts()) && records.size() == WPS_EXPECTED_TOTAL &&
                       duplicates.items().empty() && tally.invalid.items().empty() && missing_images.items().empty();
    return Value(base::Map{{Value("valid"), Value(valid)},
                           {Value("total"), Value(static_cast<long long>(records.size()))},
                           {Value("category_counts"), std::move(category_counts)},
                           {Value("expected_category_counts"), expected_counts()},
                           {Value("duplicate_internal_ids"), std::move(duplicates)},
                           {Value("invalid_records"), std::move(tally.invalid)},
                           {Value("missing_images"), std::move(missing_images)}});
}

} // namespace zedo::subjects
