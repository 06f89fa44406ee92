/*
 * Loads the bank of file-operation questions and accepts it only as a whole. The loader picks the
 * given path or the default one, parses the JSON and hands the result to the validator, which
 * looks at the list first (count, internal ids, ordinals) and then at each record. A failed check
 * throws ValueError, so a list is returned only when the complete bank has passed.
 */
#include "internet_tools/wps_basic_operation_bank.h"

#include <string>

#include "base/errors.h"
#include "base/paths.h"
#include "internet_tools/bank_checks.h"
#include "internet_tools/record_values.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

constexpr std::size_t kQuestionCount = 10;
constexpr std::size_t kTaskCount = 5;
constexpr std::int64_t kQuestionPoints = 10;

void check_record(const Value& record)
{
    const std::string ordinal = text_of(record.get("ordinal"));
    if (items_of(record.get("tasks")).size() != kTaskCount) {
        throw ValueError("question " + ordinal + " must contain five tasks");
    }
    const Value::Items& rules = items_of(record.get("scoring_rules"));
    std::int64_t total = 0;
    for (const Value& rule : rules) {
        total += int_points(rule.get("points"));
    }
    // Five rules of 2 points give a count of 5 and a total of 10 and pass; four rules of 2 and one
    // of 3 total 11 and are refused.
    if (rules.size() != kTaskCount || total != kQuestionPoints) {
        throw ValueError("question " + ordinal + " must contain five two-point rules");
    }
}

} // namespace

fs::path basic_operation_bank_path()
{
    return base::content_path(content_root(), "wps_basic_operation_bank.json");
}

Value load_wps_basic_operation_bank(const std::optional<fs::path>& path)
{
    return validate_wps_basic_operation_bank(
        read_json_file(base::content_file(path ? *path : basic_operation_bank_path())));
}

Value validate_wps_basic_operation_bank(const Value& bank)
{
    const Value::Items& records = items_of(bank.get("basic_operation_questions"));
    if (records.size() != kQuestionCount) {
        throw ValueError("WPS basic-operation bank must contain 10 questions");
    }
    if (!identities_distinct(records)) {
        throw ValueError("WPS basic-operation internal ids must be unique");
    }
    if (!ordinals_in_order(records)) {
        throw ValueError("WPS basic-operation ordinals must be 1 through 10");
    }
    for (const Value& record : records) {
        check_record(record);
    }
    return Value::list(records);
}

} // namespace zedo::internet_tools
