/*
 * Pins how rule results are built and added up: value equality decides the status, compared and
 * collection_compared turn it into a RuleResult, incomplete records a failed selection, and
 * aggregate_rows sums rows into a score. Many checks go through canonical JSON text, which sorts
 * map keys, so expected strings must list their keys in that order.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/json.h"
#include "wps_presentation_scoring/rules/result.h"

using namespace zedo::wps_presentation_scoring;
using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;

TEST(RuleResult, EqualityComparesNumbersByValueButNeverBooleansWithNumbers)
{
    // The pairs sit on the borders between types: 100 equals 100.0, also inside lists and maps,
    // but true is not 1 and "1" is not 1. List order counts, map key order does not, and an extra
    // key breaks equality.
    const struct {
        const char* expected;
        const char* actual;
        bool equal;
    } cases[] = {
        {"true", "1", false},          {"1", "true", false},          {"100", "100.0", true},
        {"0", "false", false},         {R"("Arial")", R"("arial")", false}, {"[1,2]", "[2,1]", false},
        {"[1,2]", "[1,2.0]", true},    {R"({"a":1,"b":[true]})", R"({"b":[true],"a":1.0})", true},
        {R"({"a":1})", R"({"a":1,"b":2})", false}, {"null", "null", true}, {"null", "0", false},
        {R"("1")", "1", false},        {"[]", "{}", false},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(rule_equal(parse(item.actual), parse(item.expected)), item.equal) << item.expected << " vs " << item.actual;
    }
}

TEST(RuleResult, CandidateIssuesEqualNothingAndAreWrittenAsObjects)
{
    // An issue is unequal even to itself, so it cannot pass by matching. Its written form is the
    // same as the spelled-out map, which is why equality must look at the issue itself and not at
    // its text.
    const Value missing = candidate_issue("missing", "shape.media.sha256");
    EXPECT_FALSE(rule_equal(missing, missing));
    // An expected value that spells out an issue object still does not match a real issue.
    const Value spelled = parse(R"({"candidate_issue":"missing","path":"shape.media.sha256"})");
    EXPECT_EQ(dumps_canonical(json_safe(missing)), dumps_canonical(spelled));
    const RuleResult outcome = compared("R", "picture_media", missing, spelled);
    EXPECT_EQ(outcome.status, "wrong");
    EXPECT_EQ(outcome.diagnostic, "picture_media did not match");
    EXPECT_EQ(dumps_canonical(json_safe(candidate_issue("invalid", "shape", "TableModel"))),
              R"({"candidate_issue":"invalid","path":"shape","type":"TableModel"})");
}

TEST(RuleResult, OutcomesCarryCanonicalValues)
{
    const RuleResult same = compared("R", "text", Value("Hi"), Value("Hi"));
    EXPECT_TRUE(same.passed());
    EXPECT_EQ(same.diagnostic, "text matched");
    // The one expected value is checked against each item, and the single false makes the
    // collection wrong.
    const RuleResult set = collection_compared("R", "footer", {Value(true), Value(false)}, Value(true));
    EXPECT_EQ(set.status, "wrong");
    EXPECT_EQ(dumps_canonical(set.actual), "[true,false]");
    const RuleResult none = incomplete("R", "slide_hidden", parse(R"({"b":1,"a":2})"), "selected slide does not exist");
    EXPECT_EQ(none.status, "incomplete");
    EXPECT_TRUE(none.actual.is_null());
    EXPECT_EQ(dumps_canonical(none.as_dict()),
              R"({"actual":null,"diagnostic":"selected slide does not exist","expected":{"a":2,"b":1},"rule_id":"R","rule_type":"slide_hidden","status":"incomplete"})");
}

TEST(RuleResult, AggregateRowsKeepsOrderAndExactlyTheRowFields)
{
    auto row = [](const char* id, const char* status, int earned, int max) {
        zedo::base::Map map;
        map.set("rule_id", id);
        map.set("step_id", "Q001-S01");
        map.set("knowledge_point", Value());
        map.set("requirement", "r");
        map.set("expected", 1);
        map.set("actual", 2);
        map.set("status", status);
        map.set("earned_units", earned);
        map.set("max_units", max);
        map.set("extra", "dropped");
        return Value(std::move(map));
    };
    const PresentationScoreResult result =
        aggregate_rows({row("B", "correct", 30, 30), row("A", "wrong", 0, 20), row("C", "incomplete", 0, 5)});
    EXPECT_EQ(result.earned_units, 30);
    EXPECT_EQ(result.max_units, 55);
    // One row of each status gives 1 + 10 + 100 = 111, and no other split of three rows does.
    EXPECT_EQ(result.correct_count + result.wrong_count * 10 + result.incomplete_count * 100, 111);
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[0].as_map().at("rule_id").as_text(), "B");
    std::vector<std::string> keys;
    for (const auto& entry : result.rows[1].as_map()) {
        keys.push_back(entry.key.as_text());
    }
    EXPECT_EQ(keys, std::vector<std::string>(ROW_FIELDS.begin(), ROW_FIELDS.end()));

    // A row without max_units throws instead of counting as zero, although its status is correct.
    Value incomplete_row = row("D", "correct", 1, 1);
    incomplete_row.as_map().erase(Value("max_units"));
    EXPECT_THROW(aggregate_rows({incomplete_row}), zedo::base::KeyError);
}

TEST(RuleResult, ConfigurationErrorNamesTheRule)
{
    const RuleConfigurationError error("Q001-R002", "unsupported rule type: blink");
    EXPECT_STREQ(error.what(), "Q001-R002: unsupported rule type: blink");
    EXPECT_EQ(error.rule_id(), "Q001-R002");
    EXPECT_EQ(error.message(), "unsupported rule type: blink");
}
