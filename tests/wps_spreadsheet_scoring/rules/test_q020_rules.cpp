// Question 20's reviewed rule set: the rebuild from the native groups gives the fixed rule ids, assertion ids
// and condition bindings, and any drift of the stored rules, the native groups or the prompt layout is refused.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/value.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/q020_fixture.h"
#include "wps_spreadsheet_scoring/rules/q020_rules.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/rules/semantic_rules.h"
#include "wps_spreadsheet_scoring/spreadsheet_bank_fixture.h"

namespace {

using zedo::base::Value;
using zedo::testing::value_error_message;
using namespace zedo::wps_spreadsheet_scoring;

// Gives write access to a member inside the tree, so that a test can bend one spot in place. The
// key must exist, since the result of find is dereferenced unchecked.
Value& at(Value& value, const std::string& key) { return *value.as_map().find(key); }

// "A001,A002" for a list of assertion ids (their step prefix dropped).
std::string ids(const Value& list)
{
    std::string out;
    for (const Value& id : list.items()) {
        // A step prefix such as "Q020-S01-" is nine characters long, so "Q020-S01-A001" becomes
        // "A001". An id shorter than nine characters makes substr throw.
        out.append(out.empty() ? "" : ",").append(std::string_view(id.as_text()).substr(9));
    }
    return out;
}

// Rebuilds the rules from the native groups alone and holds them against a table written out by
// hand, so a change to the ids, bindings or weights of the rule set must be made here too.
TEST(Q020Rules, RebuildGivesTheFixedIdsBindingsAndWeights)
{
    struct Expected {
        const char* rule_id;
        const char* assertions;
        // One entry for each native condition, naming the assertions that check it. Several
        // conditions may share an assertion: R12 has four conditions that all bind to A013,
        // although the rule itself holds A013 to A016.
        std::vector<std::string> bindings;
        long units;
    };
    // The rows are in source order, and the units add up to the required 200: 60, 40, 30, 30 and
    // 40 for steps 1 to 5. The bindings add up to the 35 native conditions. Assertion numbers
    // start again at A001 in each step, while rule numbers run on.
    const Expected table[] = {
        {"Q020-S01-R01", "A001", {"A001", "A001"}, 10},
        {"Q020-S01-R02", "A002,A003", {"A002,A003"}, 5},
        {"Q020-S01-R03", "A004,A005", {"A004,A005"}, 5},
        {"Q020-S01-R04", "A006", {"A006"}, 10},
        {"Q020-S01-R05", "A007,A008", {"A007", "A008"}, 10},
        {"Q020-S01-R06", "A009,A010", {"A009,A010"}, 5},
        {"Q020-S01-R07", "A011", {"A011"}, 5},
        {"Q020-S01-R08", "A012", {"A012"}, 10},
        {"Q020-S02-R09", "A001,A002,A003,A004,A005,A006,A007,A008,A009,A010",
         {"A001", "A002,A003,A004,A005,A006,A007,A008,A009,A010"}, 10},
        {"Q020-S02-R10", "A011", {"A011"}, 10},
        {"Q020-S02-R11", "A012", {"A012"}, 10},
        {"Q020-S02-R12", "A013,A014,A015,A016", {"A013", "A013", "A013", "A013"}, 10},
        {"Q020-S03-R13", "A001,A002", {"A001", "A002"}, 10},
        {"Q020-S03-R14", "A003,A004,A005,A006", {"A003,A004,A005,A006"}, 10},
        {"Q020-S03-R15", "A007,A008,A009,A010,A011,A012", {"A007,A008", "A009,A010", "A011,A012"}, 10},
        {"Q020-S04-R16", "A001,A002,A003", {"A001,A002,A003", "A001"}, 10},
        {"Q020-S04-R17", "A004,A005", {"A004,A005"}, 5},
        {"Q020-S04-R18", "A006,A007,A008", {"A006,A007,A008"}, 5},
        {"Q020-S04-R19", "A009,A010,A011,A012,A013,A014", {"A009,A010,A011,A012,A013,A014"}, 10},
        {"Q020-S05-R20", "A001", {"A001"}, 10},
        {"Q020-S05-R21", "A002", {"A002"}, 10},
        {"Q020-S05-R22", "A003", {"A003"}, 10},
        {"Q020-S05-R23", "A004,A005,A006", {"A004", "A005", "A006"}, 10},
    };
    const Value rules = q020_reviewed_rules(zedo::testing::q020_native_groups());
    // Stops the test on a wrong count, because the loop below indexes both the rules and the table
    // up to 23.
    ASSERT_EQ(rules.items().size(), 23u);
    for (std::size_t k = 0; k < 23; ++k) {
        const Value& rule = rules.items()[k];
        SCOPED_TRACE(table[k].rule_id);
        EXPECT_EQ(rule.get("id")->as_text(), table[k].rule_id);
        // Ordinals count from 1 across the whole question and do not restart with a step: the
        // first rule of step 2 has ordinal 9.
        EXPECT_EQ(rule.get("source_ordinal")->as_int64(), static_cast<std::int64_t>(k + 1));
        EXPECT_EQ(rule.get("score_units")->as_int64(), table[k].units);
        Value assertion_ids = Value::list();
        for (const Value& assertion : rule.get("assertions")->items()) {
            assertion_ids.append(*assertion.get("assertion_id"));
        }
        EXPECT_EQ(ids(assertion_ids), table[k].assertions);
        std::vector<std::string> bindings;
        for (const Value& binding : rule.get("native_condition_assertion_ids")->items()) {
            bindings.push_back(ids(binding));
        }
        // Compares the whole nested list, so both the order of the conditions and the grouping
        // within each one count: "A007", "A008" differs from "A007,A008".
        EXPECT_EQ(bindings, table[k].bindings);
        EXPECT_TRUE(zedo::base::strict_equal(*rule.get("standard_answer"), *rule.get("assertions")));
        // The rule is a composite of the rule language; the group's own words stay with the group.
        EXPECT_EQ(rule.get("logic")->as_text(), "all");
        // The group's word depends on the number of conditions, not of assertions: R02 has two
        // assertions but one condition, so it stays "单一".
        EXPECT_EQ(rule.get("native_logic")->items().front().as_text(), table[k].bindings.size() > 1 ? "并且" : "单一");
    }
    // Texts: the first knowledge point and requirement of each condition; group 12 adds its format clause.
    EXPECT_EQ(rules.items()[4].get("knowledge_point")->as_text(), "知识点G5C1；知识点G5C2");
    EXPECT_EQ(rules.items()[11].get("requirement")->as_text(),
              "要求G12C1；要求G12C2；要求G12C3；要求G12C4；D2:F103设置为数值格式并显示一位小数（含D2:F2文本表头）");
    EXPECT_TRUE(zedo::base::strict_equal(*rules.items()[11].get("reference_answer_defect"), q020_header_format_defect()));
    // Rule 11 has no such key at all, which get reports as a null pointer; the defect belongs to
    // rule 12 with its text headers.
    EXPECT_EQ(rules.items()[10].get("reference_answer_defect"), nullptr);
    // Approximate checks carry the tolerance, source-bound checks the source id.
    const Value& lab = rules.items()[8].get("assertions")->items()[1];
    EXPECT_EQ(lab.get("operator")->as_text(), "approx");
    EXPECT_EQ(lab.get("tolerance")->as_float(), 0.05);
    // Rule 10 is bound to the source workbook by this id, while rule 1 must not carry the key.
    EXPECT_EQ(rules.items()[9].get("assertions")->items()[0].get("source_internal_id")->as_int64(), 37081);
    EXPECT_EQ(rules.items()[0].get("assertions")->items()[0].get("source_internal_id"), nullptr);
}

// Each case changes one aspect of a valid question and expects the refusal that belongs to it.
// Changes to the stored rules end in the mapping drift message, while changes to the groups, step
// weights or prompt have messages of their own.
TEST(Q020Rules, DriftOfStoredRulesNativeGroupsOrPromptIsRefused)
{
    const Value pristine = zedo::testing::q020_question();
    // The untouched question must pass first, or the refusals below would prove nothing about the
    // changes.
    ASSERT_EQ(q020_rules_for_question(pristine).items().size(), 23u);
    // The return type is spelled out because a lambda would otherwise return a copy, and the
    // change would be lost on a temporary.
    const auto rule = [](Value& q, std::size_t k) -> Value& { return at(q, "reviewed_scoring_rules").items()[k]; };
    const auto group = [](Value& q, std::size_t k) -> Value& { return at(q, "native_scoring_groups").items()[k]; };
    struct Case {
        const char* name;
        std::function<void(Value&)> bend;
        const char* message;
    };
    const Case cases[] = {
        {"tolerance 0.1", [&](Value& q) { at(at(rule(q, 8), "assertions").items()[1], "tolerance") = Value(0.1); },
         "Q020 reviewed native mapping drift"},
        {"swapped assertions", [&](Value& q) {
             // Both assertions remain present and unchanged, so this case shows that their order
             // is part of the mapping.
             Value& list = at(rule(q, 1), "assertions");
             std::swap(list.items()[0], list.items()[1]);
         }, "Q020 reviewed native mapping drift"},
        {"missing assertion id",
         [&](Value& q) { at(rule(q, 3), "assertions").items()[0].as_map().erase(Value("assertion_id")); },
         "Q020 reviewed native mapping drift"},
        {"changed formula", [&](Value& q) {
             // Reaches the first formula of rule 10, nested as assertion, expected, fields,
             // values.
             Value& field = at(at(at(rule(q, 9), "assertions").items()[0], "expected"), "fields").items()[0];
             at(field, "values").items()[0] = Value("VLOOKUP(A3,上机成绩!$A$2:$E$103,4,FALSE)");
         }, "Q020 reviewed native mapping drift"},
        {"single logic on two conditions", [&](Value& q) { at(group(q, 0), "logic") = Value::list({"单一"}); },
         "Q020 native group logic drift"},
        {"ordinal out of position", [&](Value& q) { at(group(q, 2), "source_ordinal") = Value(4); },
         "Q020 native condition order drift"},
        {"a condition missing", [&](Value& q) { at(group(q, 11), "rows").items().pop_back(); },
         "Q020 requires all 23 native groups and 35 conditions"},
        {"weights off", [&](Value& q) { at(group(q, 0), "points") = Value(2); },
         "Q020 native score weights must total 200 units"},
        {"step weights", [&](Value& q) {
             // The rules of steps 1 and 2 add up to 60 and 40 units, so 50 and 50 keep the sum of
             // 100 and only the split between the steps is off.
             at(at(q, "steps").items()[0], "score_units") = Value(50);
             at(at(q, "steps").items()[1], "score_units") = Value(50);
         }, "Q020 source step weights drift"},
        {"third segment", [&](Value& q) {
             // The prompt is changed to end with the same new text, so the two still agree on it
             // and the refusal concerns the wording itself.
             at(at(q, "prompt_segments").items()[2], "text") = Value("图2如下。");
             at(q, "prompt") = Value("按要求整理期评成绩。图2如下。");
         }, "Q020 prompt segments or inline image source drift"},
        {"image segment extra key",
         [&](Value& q) { at(q, "prompt_segments").items()[1].as_map().set(Value("size"), Value(3)); },
         "Q020 prompt segments or inline image source drift"},
        {"no native groups", [&](Value& q) { q.as_map().erase(Value("native_scoring_groups")); },
         "Q020 reviewed native mapping is missing"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh copy for each case keeps one change from reaching the next.
        Value question = pristine;
        item.bend(question);
        // "accepted" comes back when nothing is refused, so a change that slips through shows up
        // as that word against the expected message.
        EXPECT_EQ(value_error_message([&] { q020_rules_for_question(question); }, "accepted"), item.message);
    }
    // Numbers compare by value: a stored 10.0 equals the rebuilt 10.
    Value float_units = pristine;
    at(rule(float_units, 0), "score_units") = Value(10.0);
    EXPECT_EQ(value_error_message([&] { q020_rules_for_question(float_units); }, "accepted"), "accepted");
    // Points of 2.5 give 25 units.
    Value points = zedo::testing::q020_native_groups();
    // Group 1 goes from 10 to 25 units, so groups 4 and 8 drop from 10 to 0 and from 10 to 5 to
    // keep the total at 200. Points given as text, "0" and "0.5", count like numbers.
    at(points.items()[0], "points") = Value(2.5);
    at(points.items()[3], "points") = Value("0");
    at(points.items()[7], "points") = Value("0.5");
    EXPECT_EQ(q020_reviewed_rules(points).items()[0].get("score_units")->as_int64(), 25);
}

TEST(Q020Rules, TwentyQuestionBankBuildsQuestionTwentyFromItsReviewedRules)
{
    Value questions = *zedo::testing::DemoSpreadsheetBank().bank().get("questions");
    ASSERT_EQ(questions.items().size(), 20u);
    // The demo bank's own question 20 is replaced, since the reviewed rules fit only the fixture
    // question.
    questions.items()[19] = zedo::testing::q020_question();
    const Value built = apply_semantic_rules(questions);
    ASSERT_EQ(built.items().size(), 20u);
    // The reviewed rules must arrive in the built question unchanged, not derived anew in another
    // form.
    EXPECT_TRUE(zedo::base::strict_equal(*built.items()[19].get("scoring_rules"),
                                         *questions.items()[19].get("reviewed_scoring_rules")));
    // Without question 20 the bank builds questions 1 to 19 only.
    questions.items().pop_back();
    EXPECT_EQ(apply_semantic_rules(questions).items().size(), 19u);
}

TEST(Q020Rules, TitleWithoutItsLineFeedSatisfiesTheTitleTextGroupOnly)
{
    const Value rules = q020_reviewed_rules(zedo::testing::q020_native_groups());
    // Only the text of A1 is given, on one line. Rule 4 accepts it as it is, while rule 8 asks for
    // more than the joined text and reports wrong.
    const Value model = zedo::base::json::parse(R"({"sheets": {"期评成绩": {"cells": {"A1": {"value": "大学计算机期末考试成绩表"}}}}})");
    EXPECT_EQ(evaluate_rule(model, rules.items()[3]).get("status")->as_text(), "correct");
    EXPECT_EQ(evaluate_rule(model, rules.items()[7]).get("status")->as_text(), "wrong");
}

} // namespace
