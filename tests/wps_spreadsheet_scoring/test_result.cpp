/*
 * Checks how one rule and its outcome become a fixed score row, and how a list of rows becomes a
 * summary. Valid rows are made with make_score_row; the refusal tests then bend a rule before that
 * call, or a finished row after it, and compare the exact error text. Because summarize_rows
 * checks the rows again, a row altered after it was built is still caught. The last test measures
 * the size limit on the JSON text of the whole summary.
 */
#include <gtest/gtest.h>

#include <functional>
#include "base/json.h"
#include "wps_spreadsheet_scoring/result.h"

namespace {

using zedo::base::Map;
using zedo::base::Value;
using namespace zedo::wps_spreadsheet_scoring;

// Starts from a rule that is valid by itself, with id r1 and 10 units, and sets the extra fields
// on top. A key that is already there is replaced, so {"score_units", 0} gives a rule of 0 units.
Value rule_with(std::initializer_list<std::pair<const char*, Value>> extra)
{
    Map map{{Value("id"), Value("r1")}, {Value("score_units"), Value(10)}};
    for (const auto& [key, value] : extra) {
        map.set(Value(key), value);
    }
    return Value(std::move(map));
}

// Returns an empty text when the call does not throw, so a refusal that fails to happen shows up
// as a mismatch with the expected message. An exception of another type is not caught here and
// fails the test.
std::string message_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const RuleConfigurationError& error) {
        return error.what();
    }
    return "";
}

TEST(ScoreRow, WritesTheTenKeysInOrderWithDefaultsAndSafeValues)
{
    // The 513-character answer is too long to be kept as plain text: the row holds a dictionary in
    // its place, whose "type" is "text".
    const Value row = make_score_row(rule_with({{"source_ordinal", Value(3)}}), "correct", Value(std::string(513, 'x')));
    std::vector<std::string> keys;
    for (const auto& entry : row.as_map()) {
        keys.push_back(entry.key.as_text());
    }
    // The order counts as well as the names, since the keys are compared as a sequence with
    // ROW_FIELDS.
    EXPECT_EQ(keys, std::vector<std::string>(ROW_FIELDS.begin(), ROW_FIELDS.end()));
    EXPECT_EQ(row.get("ordinal")->as_int(), 3);
    // No earned units were passed, so a correct row takes the rule's full 10.
    EXPECT_EQ(row.get("earned_units")->as_int(), 10);
    EXPECT_EQ(row.get("logic")->as_text(), "单一");
    EXPECT_EQ(row.get("knowledge_point")->as_text(), "WPS表格操作");
    EXPECT_EQ(row.get("requirement")->as_text(), "");
    EXPECT_TRUE(row.get("standard_answer")->is_null());
    EXPECT_EQ(row.get("candidate_answer")->get("type")->as_text(), "text");

    // A rule may be worth 0 units and still be correct. Its `expected` value is what appears as
    // the standard answer.
    const Value zero = make_score_row(rule_with({{"score_units", Value(0)}, {"expected", Value(1.5)}}), "correct", Value());
    EXPECT_EQ(zero.get("max_units")->as_int(), 0);
    EXPECT_EQ(zero.get("standard_answer")->as_float(), 1.5);
    EXPECT_TRUE(make_score_row(rule_with({}), "wrong", Value()).get("ordinal")->is_null());
}

TEST(ScoreRow, RefusesRulesThatBreakTheContract)
{
    // Each case breaks one rule of the contract, and some also fix the order of the checks.
    // Reserved fields are named in sorted order, not in the order of the rule. With a maximum of
    // 10, 5 earned units are in range and fail on the status, while 11 fail on the range first. A
    // boolean is no integer, and an ordinal that is present but null is refused, although a
    // missing one is allowed.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { make_score_row(Value::list(), "correct", Value()); }, "rule must be a dictionary"},
        {[] { make_score_row(rule_with({}), "partial", Value()); }, "invalid scoring status: partial"},
        {[] { make_score_row(rule_with({{"status", Value("x")}, {"earned_units", Value(1)}}), "wrong", Value()); },
         "rule contains reserved output field(s): earned_units, status"},
        {[] { make_score_row(rule_with({{"ordinal", Value(1)}, {"source_ordinal", Value(2)}}), "wrong", Value()); },
         "rule source_ordinal and ordinal fields are mutually exclusive"},
        {[] { make_score_row(rule_with({{"score_units", Value(true)}}), "wrong", Value()); },
         "max_units must be a non-negative integer"},
        {[] { make_score_row(rule_with({{"score_units", Value(2147483648LL)}}), "wrong", Value()); },
         "score units exceed the supported total"},
        {[] { make_score_row(rule_with({}), "correct", Value(), Value(5)); }, "correct rows must earn their full score"},
        {[] { make_score_row(rule_with({}), "wrong", Value(), Value(5)); }, "wrong and incomplete rows must earn zero"},
        {[] { make_score_row(rule_with({}), "wrong", Value(), Value(11)); },
         "earned_units must be an integer between zero and max_units"},
        {[] { make_score_row(rule_with({{"ordinal", Value()}}), "wrong", Value()); },
         "rule ordinal must be an integer from 1 through 1000000"},
        {[] { make_score_row(rule_with({{"id", Value("-r")}}), "wrong", Value()); },
         "rule id must use the bounded ASCII identifier format"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(message_of(call), expected);
    }
}

TEST(RuleIds, BoundTheLengthByKindAndTheCharacters)
{
    // The second argument selects the longer limit: 129 characters pass with true and fail with
    // false, and 257 fail even with true.
    const Value long_id(std::string(129, 'a'));
    EXPECT_EQ(validate_rule_id(long_id, true), long_id.as_text());
    EXPECT_THROW(validate_rule_id(long_id, false), RuleConfigurationError);
    EXPECT_THROW(validate_rule_id(Value(std::string(257, 'a')), true), RuleConfigurationError);
    for (const char* bad : {"-a", "a b", "a\nb", "", "é"}) {
        EXPECT_THROW(validate_rule_id(Value(bad), true), RuleConfigurationError) << bad;
    }
    EXPECT_EQ(validate_rule_id(Value("Q1.a_b:c#2/d-e"), false), "Q1.a_b:c#2/d-e");
    EXPECT_TRUE(validate_rule_ordinal(Value(), false).is_null());
    // One above the highest ordinal, 1000000.
    EXPECT_THROW(validate_rule_ordinal(Value(1000001), false), RuleConfigurationError);
    EXPECT_THROW(validate_rule_ordinal(Value(true), false), RuleConfigurationError);
    EXPECT_FALSE(is_strict_integer(Value(true)));
    EXPECT_TRUE(is_strict_integer(Value(0)));
}

TEST(Summary, SumsCountsAndChoosesTheWorstStatus)
{
    const Value::Items rows = {make_score_row(rule_with({}), "correct", Value()),
                               make_score_row(rule_with({{"id", Value("r2")}}), "wrong", Value()),
                               make_score_row(rule_with({{"id", Value("r3")}}), "incomplete", Value())};
    const Value result = summarize_rows(rows);
    // Incomplete outranks wrong, and wrong outranks correct, whatever the number of rows of each
    // status.
    EXPECT_EQ(result.get("status")->as_text(), "incomplete");
    EXPECT_EQ(result.get("earned_units")->as_int(), 10);
    EXPECT_EQ(result.get("total_units")->as_int(), 10);
    // The maximum counts every row, 3 x 10, while only the correct row adds to the earned units.
    EXPECT_EQ(result.get("max_units")->as_int(), 30);
    EXPECT_EQ(result.get("correct_count")->as_int(), 1);
    EXPECT_EQ(result.get("incomplete_count")->as_int(), 1);
    EXPECT_EQ(summarize_rows({rows[0], rows[1]}).get("status")->as_text(), "wrong");

    // With no rows there is nothing wrong or incomplete, so the status is correct with a maximum
    // of 0.
    const Value empty = summarize_rows({});
    EXPECT_EQ(empty.get("status")->as_text(), "correct");
    EXPECT_EQ(empty.get("max_units")->as_int(), 0);
}

TEST(Summary, RefusesInconsistentRowsOverflowAndTooManyRows)
{
    Value row = make_score_row(rule_with({}), "correct", Value());
    Value lying = row;
    // 3 of 10 units contradicts the status correct, which must earn all 10.
    lying.as_map().set(Value("earned_units"), Value(3));
    Value extra = row;
    extra.as_map().set(Value("note"), Value(1));
    Value unserialisable = row;
    // A set has no JSON form, so the row keeps its schema but cannot be written out.
    unserialisable.as_map().set(Value("candidate_answer"), Value::set({Value(1)}));
    // 2147483647 is the largest score a single rule may have, so this row is valid alone and only
    // the sum of two overflows.
    Value big = make_score_row(rule_with({{"score_units", Value(2147483647LL)}}), "correct", Value());
    const std::vector<std::pair<Value::Items, std::string>> cases = {
        {{lying}, "correct row score is inconsistent"},
        {{extra}, "scoring rows must use the fixed row schema"},
        {{big, big}, "score total overflow"},
        {Value::Items(257, row), "scoring result row count exceeds the supported limit"},
    };
    for (const auto& [rows, expected] : cases) {
        EXPECT_EQ(message_of([&] { summarize_rows(rows); }), expected);
    }
    // Only the start is compared, because the rest of the message carries the detail of the JSON
    // error.
    EXPECT_TRUE(message_of([&] { summarize_rows({unserialisable}); }).starts_with("scoring row is not JSON serializable: "));
    // 256 rows are the most allowed. They are all the same row, so repeated ids are no reason for
    // refusal.
    EXPECT_EQ(summarize_rows(Value::Items(256, row)).get("rows")->items().size(), 256u);
}

TEST(Summary, RefusesResultsAboveTheJsonSizeLimit)
{
    // Safe values keep real rows small, so only a forged row with a huge answer reaches the limit.
    Value row = make_score_row(rule_with({}), "correct", Value());
    row.as_map().set(Value("candidate_answer"), Value(std::string(4194304, 'x')));
    EXPECT_EQ(message_of([&] { summarize_rows({row}); }), "scoring result JSON exceeds the supported size");

    // The limit holds to the byte for results of several rows: a text exactly at it passes, one byte more fails.
    const auto rows_with = [](std::size_t length) {
        // Only the length of the first answer varies. Each "y" takes one byte in the JSON, so the
        // size of the summary grows by exactly one byte per character.
        Value first = make_score_row(rule_with({}), "correct", Value());
        first.as_map().set(Value("candidate_answer"), Value(std::string(length, 'y')));
        return Value::Items{first, make_score_row(rule_with({}), "wrong", Value()),
                            make_score_row(rule_with({}), "incomplete", Value())};
    };
    const std::size_t small = zedo::base::json::dumps_sorted_unicode(summarize_rows(rows_with(1))).size();
    // `small` already includes one character, so everything else takes small - 1 bytes. If small
    // were 901, the rest would be 900 and the answer could fill MAX_RESULT_JSON_BYTES - 900.
    const std::size_t exact = MAX_RESULT_JSON_BYTES - small + 1;
    EXPECT_EQ(zedo::base::json::dumps_sorted_unicode(summarize_rows(rows_with(exact))).size(), MAX_RESULT_JSON_BYTES);
    EXPECT_EQ(message_of([&] { summarize_rows(rows_with(exact + 1)); }),
              "scoring result JSON exceeds the supported size");
}

} // namespace
