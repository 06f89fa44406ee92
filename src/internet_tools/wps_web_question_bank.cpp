/*
 * Loads the bank of internet questions and accepts it only as a whole. The parsed JSON goes
 * through list-wide checks for count, ordinals and distinct ids, then through check_record one
 * question at a time. The first violation throws ValueError; check_record quotes the ordinal in
 * its messages, and the ordinals have been verified by then.
 */
#include "internet_tools/wps_web_question_bank.h"

#include "base/errors.h"
#include "base/paths.h"
#include "internet_tools/bank_checks.h"
#include "internet_tools/record_values.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;
using base::Decimal;
using base::Value;
using base::ValueError;

namespace {

constexpr std::size_t kQuestionCount = 10;
constexpr std::size_t kTaskCount = 2;

// The website lookup is checked first because home_url and pages are read through it; the false
// passed to truthy is its result for a missing field.
bool has_pages(const Value& record)
{
    const Value* website = record.get("website");
    return website != nullptr && truthy(website->get("home_url"), false) && truthy(website->get("pages"), false);
}

/// True when the rule points add up to 10 within 0.0001, computed exactly.
bool points_total_ten(const Value& record)
{
    Decimal total;
    for (const Value& rule : items_of(record.get("scoring_rules"))) {
        total = decimal_add(total, decimal_points(rule.get("points")));
    }
    const base::Rational difference = total.to_rational() - 10;
    // Three rules of 3.3333 total 9.9999, which differs from 10 by exactly 0.0001 and passes;
    // three of 3.333 total 9.999 and fail. Exact fractions keep that boundary from depending on
    // floating-point rounding.
    return abs(difference) <= base::Rational(1, 10000);
}

void check_record(const Value& record)
{
    const std::string ordinal = text_of(record.get("ordinal"));
    if (items_of(record.get("tasks")).size() != kTaskCount) {
        throw ValueError("question " + ordinal + " must contain two tasks");
    }
    if (!has_pages(record)) {
        throw ValueError("question " + ordinal + " must contain website pages");
    }
    for (const char* key : {"initial_files", "initial_messages", "source_text"}) {
        // Only presence is asked for, so an empty list of files or messages passes.
        if (record.get(key) == nullptr) {
            throw ValueError("question " + ordinal + " is missing simulation data");
        }
    }
    if (!points_total_ten(record)) {
        throw ValueError("question " + ordinal + " scoring rules must total 10 points");
    }
}

} // namespace

fs::path web_question_bank_path()
{
    return base::content_path(content_root(), "wps_web_question_bank.json");
}

Value load_wps_web_question_bank(const std::optional<fs::path>& path)
{
    // Values copy deeply on change, so the returned list is the callers' own.
    return validate_wps_web_question_bank(read_json_file(base::content_file(path ? *path : web_question_bank_path())));
}

Value validate_wps_web_question_bank(const Value& bank)
{
    const Value::Items& records = items_of(bank.get("web_questions"));
    if (records.size() != kQuestionCount) {
        throw ValueError("WPS web bank must contain 10 questions");
    }
    if (!ordinals_in_order(records)) {
        throw ValueError("WPS web ordinals must be 1 through 10");
    }
    if (!identities_distinct(records)) {
        throw ValueError("WPS web internal ids must be unique");
    }
    for (const Value& record : records) {
        check_record(record);
    }
    return Value::list(records);
}

} // namespace zedo::internet_tools
