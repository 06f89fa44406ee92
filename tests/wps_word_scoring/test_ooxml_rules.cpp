/*
 * Exercises rule scoring on a document model written as JSON: a selector picks a value, an
 * operator compares it with the expected one, and the outcome becomes a report row with units and
 * display words. The steps are tested alone with tables of JSON text and together through
 * evaluate_rule, whose rows carry the fields that summarize_rows adds up. Results are largely
 * compared as canonical JSON text, so a 3 and a 3.0, or a text and a number, cannot pass for one
 * another.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "base/errors.h"
#include "base/json.h"
#include "wps_word_scoring/ooxml_rules.h"
#include "wps_word_scoring/result.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
namespace json = zedo::base::json;

TEST(OoxmlRules, OperatorsCompareByTheirOwnRules)
{
    const char* const absent = "absent";
    // Candidate and expected are JSON text, so a quoted 12 is a string and a bare one a number;
    // equals still matches them, as it matches true with 1. The difference of 2.54 and 2.5 is
    // 0.04, which passes a tolerance of 0.05 but not an exact comparison. The tolerance widens a
    // range at both ends, inclusively: [10,12] with 0.5 admits 9.5 and 12.5 but not 12.6. Two
    // texts "nan" do not match, since a NaN is unequal even to itself.
    const std::tuple<const char*, const char*, const char*, const char*, bool> cases[] = {
        // operator, candidate, expected, tolerance (JSON), holds
        {"equals", "2.54", "2.5", "0.05", true},
        {"equals", "2.54", "2.5", absent, false},
        {"equals", "2.54", "2.5", "null", false},
        {"equals", "\"12\"", "12", absent, true},
        {"equals", "true", "1", absent, true},
        {"equals", "\"nan\"", "\"nan\"", absent, false},
        {"equals", "\"center\"", "\"center\"", absent, true},
        {"equals", "null", "null", absent, true},
        {"equals", "[1,2]", "[1.0,2]", absent, true},
        {"equals", "\"left\"", "\"Left\"", absent, false},
        {"one_of", "2.0", "[1,2]", absent, true},
        {"one_of", "3", "[1,2]", absent, false},
        {"one_of", "1", "[]", absent, false},
        {"one_of", "1", "null", absent, false},
        {"contains", "\"PAGE \\\\* MERGEFORMAT\"", "\"PAGE\"", absent, true},
        {"contains", "null", "\"PAGE\"", absent, false},
        {"contains", "12", "1", absent, false},
        {"contains", "\"12\"", "1", absent, false},
        {"contains", "[\"a\",1]", "1.0", absent, true},
        {"contains", "{\"a\":1}", "\"a\"", absent, true},
        {"range", "12.5", "[10,12]", "0.5", true},
        {"range", "9.5", "[10,12]", "0.5", true},
        {"range", "12.6", "[10,12]", "0.5", false},
        {"range", "\"11\"", "[10,12]", absent, true},
        {"range", "\"wide\"", "[10,12]", absent, false},
        {"range", "11", "[10]", absent, false},
        {"range", "11", "[10,12]", "\"x\"", false},
    };
    for (const auto& [name, candidate, expected, tolerance, holds] : cases) {
        // The word absent is not JSON, so it must be caught before parse. A JSON null goes through
        // parse and leads to the same exact comparison.
        const Value tolerance_value = std::string(tolerance) == absent ? Value() : json::parse(tolerance);
        // The result is an optional: false means that a known operator did not hold, nullopt that
        // the name is no operator. With the last argument false, a range over the text "wide"
        // simply does not hold.
        EXPECT_EQ(apply_operator(name, json::parse(candidate), json::parse(expected), tolerance_value, false),
                  std::optional<bool>(holds))
            << name << " " << candidate << " " << expected << " " << tolerance;
    }
    EXPECT_EQ(apply_operator("near", Value(1), Value(1), Value(), false), std::nullopt);
    // With the last argument true, a candidate that is no number raises an error instead of
    // counting as a mismatch.
    EXPECT_THROW(apply_operator("range", Value("wide"), json::parse("[1,2]"), Value(), true), zedo::base::ValueError);
}

TEST(OoxmlRules, SelectorsWalkMapsAndSingleIndexes)
{
    // The key a.b contains a dot, which a selector reads as a step between two keys, so that entry
    // cannot be reached.
    const Value model = json::parse(
        R"({"sections":[{"margin_top_cm":2.54}],"paragraphs":[{},{},{"alignment":null,"runs":[{"font_name":"宋体"}]}],
            "tables":[{"row_count":2,"rows":[[{"text":"a"}],[{"text":"b"}]]}],"a.b":1})");
    // A nullptr means that nothing is selected, the text null that a JSON null was found. The two
    // must stay apart, because a missing value makes a row incomplete while a null can be correct.
    // One step takes one index: tables[0].rows[1][0] selects nothing although that cell exists.
    // Malformed selectors give an empty result, not an exception.
    const std::pair<const char*, const char*> cases[] = {
        {"sections[0].margin_top_cm", "2.54"},
        {"paragraphs[2].runs[0].font_name", "\"宋体\""},
        {"paragraphs[2].alignment", "null"},
        {"tables[0].row_count", "2"},
        {"tables[0].rows[1][0]", nullptr},
        {"tables[0].rows[-1]", nullptr},
        {"paragraphs[3]", nullptr},
        {"paragraphs[]", nullptr},
        {"sections.margin_top_cm", nullptr},
        {"sections[0].margin_top_cm.x", nullptr},
        {"sections[0]..margin_top_cm", nullptr},
        {"", nullptr},
        {"a.b", nullptr},
    };
    for (const auto& [selector, expected] : cases) {
        const auto selected = select_value(model, selector);
        if (expected == nullptr) {
            EXPECT_FALSE(selected.has_value()) << selector;
        } else {
            // ASSERT leaves the test on failure, so the dereference below never meets an empty
            // optional.
            ASSERT_TRUE(selected.has_value()) << selector;
            EXPECT_EQ(json::dumps_canonical(*selected), expected) << selector;
        }
    }
}

// A row's standard answer, without one of the rule's own, is its expected value in the program's words.
TEST(OoxmlRules, RowsCarryTheRuleLabelsAndUnits)
{
    const Value model = json::parse(R"({"paragraphs":[{"alignment":null}]})");
    // Index 4 lies past the single paragraph, so the row is incomplete with 0 of 5 units. Labels
    // that the rule omits get defaults, but display_requirement does not fill requirement, which
    // stays empty.
    const Value missing = evaluate_rule(
        model, json::parse(R"({"id":"Q001-S01-R01","selector":"paragraphs[4].alignment","expected":"center",
                               "score_units":5,"source_ordinal":3,"display_requirement":"shown elsewhere"})"));
    EXPECT_EQ(json::dumps_canonical(missing),
              R"({"candidate_answer":null,"correct":false,"earned_units":0,"knowledge_point":"WPS文字操作",)"
              R"("logic":"单一","max_units":5,"ordinal":3,"requirement":"","rule_id":"Q001-S01-R01",)"
              R"("standard_answer":"居中","status":"incomplete"})");
    // The paragraph exists and its null alignment equals the expected null, which earns the full
    // 2.5 units. Labels given as null stay null: neither the translated expected value nor the
    // default logic replaces them.
    const Value null_alignment = evaluate_rule(
        model, json::parse(R"({"selector":"paragraphs[0].alignment","expected":null,"score_units":2.5,
                               "standard_answer":null,"logic":null})"));
    EXPECT_EQ(null_alignment.get("status")->as_text(), "correct");
    EXPECT_EQ(json::dumps_canonical(*null_alignment.get("earned_units")), "2.5");
    EXPECT_TRUE(null_alignment.get("standard_answer")->is_null());
    EXPECT_TRUE(null_alignment.get("logic")->is_null());
    EXPECT_TRUE(null_alignment.get("rule_id")->is_null());

    try {
        // The selector finds nothing here, yet the unknown operator still throws; otherwise a
        // mistyped rule would pass for an incomplete answer.
        evaluate_rule(model, json::parse(R"({"selector":"paragraphs[9]","operator":"near"})"));
        FAIL() << "an unknown operator is a configuration error";
    } catch (const zedo::base::ValueError& error) {
        EXPECT_STREQ(error.what(), "unknown OOXML rule operator: near");
    }
}

TEST(OoxmlRules, UnitsAreNonNegativeHalvesAndSumsStayExact)
{
    // The second text is either the canonical result or the error message. Input that cannot be
    // read as a number gets the shorter message; a number that is negative, infinite or no
    // multiple of 0.5, such as 2.25, gets the longer one.
    const std::pair<const char*, const char*> cases[] = {
        {"30", "30"}, {"30.0", "30"}, {"2.5", "2.5"}, {"\"7\"", "7"}, {"true", "1"}, {"0", "0"},
        {"2.25", "WPS Word score units must be finite nonnegative half-unit values"},
        {"-0.5", "WPS Word score units must be finite nonnegative half-unit values"},
        {"\"inf\"", "WPS Word score units must be finite nonnegative half-unit values"},
        {"\"many\"", "WPS Word score units must be finite half-unit values"},
        {"null", "WPS Word score units must be finite half-unit values"},
        {"[1]", "WPS Word score units must be finite half-unit values"},
    };
    for (const auto& [input, expected] : cases) {
        std::string outcome;
        try {
            outcome = json::dumps_canonical(score_units_value(json::parse(input)));
        } catch (const zedo::base::ValueError& error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, expected) << input;
    }
    // The third row has no earned_units and adds nothing to the earned sum: 2.5 + 0.5 = 3, against
    // a maximum of 2.5 + 0.5 + 4 = 7. Whole sums are written without a fraction even when their
    // parts are halves.
    const Value summary = summarize_rows(json::parse(
        R"([{"earned_units":2.5,"max_units":2.5,"status":"correct"},{"earned_units":0.5,"max_units":0.5,"status":"correct"},
            {"max_units":4,"status":"incomplete"}])"));
    EXPECT_EQ(json::dumps_canonical(*summary.get("earned_units")), "3");
    EXPECT_EQ(json::dumps_canonical(*summary.get("max_units")), "7");
    EXPECT_EQ(summary.get("incomplete_count")->as_int64(), 1);
}

// The report shows a selected value in the word processor's words and units, never the model's own value.
TEST(OoxmlRules, AnswersAreShownInTheWordsOfTheWordProcessor)
{
    // The selector decides the wording: true reads 加粗 under bold and 倾斜 under italic. Centimetres
    // are rounded, so 3.000375 shows as 3厘米. A word without a translation, a font name and a null
    // pass through unchanged.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"paragraphs[0].alignment", "\"center\"", "\"居中\""},
        {"paragraphs[0].alignment", "\"both\"", "\"两端对齐\""},
        {"paragraphs[0].alignment", "\"sideways\"", "\"sideways\""},
        {"paragraphs[0].runs[0].bold", "true", "\"加粗\""},
        {"paragraphs[0].runs[0].bold", "false", "\"未加粗\""},
        {"paragraphs[0].runs[0].italic", "true", "\"倾斜\""},
        {"tables[0].exists", "false", "\"否\""},
        {"paragraphs[0].runs[0].font_size_pt", "22", "\"22磅（二号）\""},
        {"sections[0].margin_top_cm", "3.000375", "\"3厘米\""},
        {"sections[0].margin_left_cm", "2.54", "\"2.54厘米\""},
        {"paragraphs[0].runs[0].font_name", "\"黑体\"", "\"黑体\""},
        {"paragraphs[0].runs[0].font_size_pt", "null", "null"},
    };
    for (const auto& [selector, value, shown] : cases) {
        EXPECT_EQ(json::dumps_canonical(ooxml_answer_in_words(selector, json::parse(value))), shown)
            << selector << " " << value;
    }
    const Value model = json::parse(R"({"paragraphs":[{"alignment":"center"}]})");
    // The rule still expects the model's word center, so the comparison has to use the raw value
    // and the translation may affect only what the row shows.
    const Value row = evaluate_rule(
        model, json::parse(R"({"selector":"paragraphs[0].alignment","expected":"center","score_units":2})"));
    EXPECT_EQ(row.get("candidate_answer")->as_text(), "居中");
    EXPECT_EQ(row.get("status")->as_text(), "correct");
}
