// The rule language on models given as plain values: validation messages, selectors, comparison by kind,
// the general operators, composites and the work budget.
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/text.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/rules/rules.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;

// Drives the rule language end to end on hand-written values: JSON text is parsed into a model and
// a rule, one of the entry points runs on them, and the row's status, its candidate answer or the
// text of the refusal is compared. The operator, row and composite tests go through evaluate_rule,
// which needs no set-up. The validation and selector tests catch the thrown message and use "ok"
// for a value that is accepted. The budget tests instead pass one context through several calls,
// so there the order of calls decides which rows still get a real answer. Limits are mostly pinned
// from both sides or just past the edge, so changing one breaks a named case.
Value json(const std::string& text)
{
    return base::json::parse(text);
}

// A model with the shapes the rules read: sheets with settings, a chart list and an order of names.
Value sample_model()
{
    // The number spellings matter: 11.0 is read as a double and the flag is the integer 1, which
    // the comparison cases set against 11 and true. The names in sheet_order are independent of
    // the keys under "sheets", so an order rule can pass for a name that has no sheet entry.
    Value model = json(R"({
        "sheet_order": ["Sheet2", "Data", "Sheet1"],
        "sheets": {
            "成绩单": {"merged_cells": ["A1:J1", "B2:C2"], "charts": [],
                       "page_margins": {"left": 0.786805555555556, "top": 0.75},
                       "cells": {"A1": {"value": "姓名"}, "B7": {"value": 5}},
                       "font": {"size": 11.0}, "flag": 1},
            "Data": {"charts": [{"title": "销量"}, {"title": "利润"}]}
        }
    })");
    // A list of the integers 0 to 256. Selecting it with a wildcard has to end in the
    // comparison_limit state, so shortening it can turn the cases that use "big" into ordinary
    // comparisons.
    Value::Items many;
    for (int i = 0; i < 257; ++i) {
        many.push_back(i);
    }
    // Both lookups are dereferenced without a check, so "sheets" and "Data" must stay in the JSON
    // text above.
    model.as_map().find("sheets")->as_map().find("Data")->as_map().set("big", Value::list(std::move(many)));
    return model;
}

// Splices the given members into an object after the id and the score. The text must be JSON
// members without outer braces, and it must not be empty, as the comma before it is already
// written. Other tests rely on the fixed values: a correct row earns 10 units, and child ids start
// with R1.
Value rule(const std::string& fields)
{
    return json(R"({"id": "R1", "score_units": 10, )" + fields + "}");
}

// The `state` of a row's candidate answer {"state": ...}, read through its bounded summary.
std::string state_of(const Value& row)
{
    // The summary of a map is itself a map whose "items" list holds key and value pairs, so the
    // state is found by position and not by name. The expectations pin that it is the sole entry.
    const Value& items = *row.get("candidate_answer")->get("items");
    EXPECT_EQ(items.items().size(), 1U);
    EXPECT_EQ(items.items()[0].get("key")->as_text(), "state");
    return items.items()[0].get("value")->as_text();
}

std::string status_of(const Value& model, const Value& rule_value)
{
    return evaluate_rule(model, rule_value).get("status")->as_text();
}

// Equality looks at the kind first: 11.0 does not match 11, the flag 1 does not match true, and
// one_of over [5.0] does not find 5. A rule without an operator is treated as equals. What
// contains means follows from the selected value: membership for a list, a key for a map, a
// substring for text. That is why "A1" is not found in a list holding "A1:J1", while "姓" is found
// in "姓名".
TEST(RuleOperators, MatchByKindAndValue)
{
    const Value model = sample_model();
    // The fields are the inner members that rule() wraps. Inside the raw strings, \" is an escape
    // for the JSON parser and not for C++, so it reaches the selector as a plain quote.
    struct Case {
        const char* fields;
        const char* status;
    };
    // Range tolerance widens the bounds and the edge counts as inside: 0.7 + 0.05 = 0.75 takes the
    // top margin of 0.75, while 0.7 + 0.0499 = 0.7499 does not. Steps after a filter or wildcard
    // apply to the picked items, not to the list of them, so {"index": 0} after a filter asks a
    // chart map for an index and the rule is incomplete. A wildcard over an empty list selects [],
    // which equals an expected []. A missing sheet stays incomplete even when [] is expected.
    const Case cases[] = {
        // A double never equals an integer; the shortest text decides between doubles.
        {R"("selector": "sheets[\"成绩单\"].font.size", "expected": 11)", "wrong"},
        {R"("selector": "sheets[\"成绩单\"].font.size", "expected": 11.0)", "correct"},
        {R"("selector": "sheets[\"成绩单\"].flag", "expected": true)", "wrong"},
        {R"("selector": "sheets[\"成绩单\"].cells[\"B7\"].value", "expected": 5)", "correct"},
        {R"("operator": "one_of", "selector": "sheets[\"成绩单\"].cells.B7.value", "expected": [4, 5])", "correct"},
        {R"("operator": "one_of", "selector": "sheets[\"成绩单\"].cells.B7.value", "expected": [5.0])", "wrong"},
        {R"("operator": "contains", "selector": "sheets[\"成绩单\"].merged_cells", "expected": "A1:J1")", "correct"},
        {R"("operator": "contains", "selector": "sheets[\"成绩单\"].merged_cells", "expected": "A1")", "wrong"},
        {R"("operator": "contains", "selector": "sheets[\"成绩单\"].cells", "expected": "B7")", "correct"},
        {R"("operator": "contains", "selector": "sheets[\"成绩单\"].cells.A1.value", "expected": "姓")", "correct"},
        {R"("operator": "relative_order", "selector": "sheet_order", "expected": ["Sheet2", "Sheet1"])", "correct"},
        {R"("operator": "relative_order", "selector": "sheet_order", "expected": ["Sheet1", "Sheet2"])", "wrong"},
        {R"("operator": "relative_order", "selector": "sheet_order", "expected": ["Sheet2", "Nope"])", "wrong"},
        {R"("operator": "set_equals", "selector": "sheets[\"成绩单\"].merged_cells", "expected": ["B2:C2", "A1:J1"])",
         "correct"},
        {R"("operator": "set_equals", "selector": "sheets[\"成绩单\"].merged_cells", "expected": ["B2:C2"])", "wrong"},
        {R"("operator": "range", "selector": "sheets[\"成绩单\"].page_margins.top", "expected": [0.5, 0.7],
            "tolerance": 0.05)",
         "correct"},
        {R"("operator": "range", "selector": "sheets[\"成绩单\"].page_margins.top", "expected": [0.5, 0.7],
            "tolerance": 0.0499)",
         "wrong"},
        {R"("operator": "range", "selector": "sheets[\"成绩单\"].cells.A1.value", "expected": [0, 9])", "wrong"},
        {R"("operator": "approx", "selector": "sheets[\"成绩单\"].page_margins.left",
            "expected": 0.786805555555556)",
         "correct"},
        {R"("operator": "approx", "selector": "sheets[\"成绩单\"].page_margins.left",
            "expected": 0.786805555555557)",
         "wrong"},
        {R"("selector": "sheets[\"Data\"].charts[*].title", "expected": ["销量", "利润"])", "correct"},
        {R"("selector": "sheets[\"成绩单\"].charts[*].title", "expected": [])", "correct"},
        {R"("selector": [ "sheets", "Data", "charts", {"filter": {"key": "title", "operator": "one_of",
            "expected": ["利润"]}}, {"wildcard": true}], "expected": [])",
         "incomplete"},
        {R"("selector": ["sheets", "Data", "charts", {"filter": {"key": "title", "operator": "equals",
            "expected": "利润"}}, {"index": 0}], "expected": [{"title": "利润"}])",
         "incomplete"},
        {R"("selector": ["sheets", "Data", "charts", {"filter": {"key": "title", "operator": "equals",
            "expected": "利润"}}], "expected": [{"title": "利润"}])",
         "correct"},
        {R"("selector": "sheets[\"缺\"].merged_cells", "expected": [])", "incomplete"},
        {R"("selector": "sheets.Data.big[*]", "expected": [])", "wrong"},
    };
    // A failed expectation does not stop the loop, and the printed fields tell which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(status_of(model, rule(c.fields)), c.status) << c.fields;
    }
}

// Checks the edge of a widened range: with bounds 1 to 2 and tolerance 0.5, the upper edge is 2.5,
// so 2.5 passes and 2.51 fails.
TEST(RuleOperators, RangeBoundsAreExactDecimals)
{
    const Value model = json(R"({"a": 2.5, "b": 2.51, "c": "2"})");
    // Keeps the bounds and tolerance the same for the three keys, so the results differ by the
    // selected value alone.
    const auto status = [&](const char* key) {
        return status_of(model, rule(std::string(R"("operator": "range", "selector": ")") + key +
                                     R"(", "expected": [1, 2], "tolerance": 0.5)"));
    };
    EXPECT_EQ(status("a"), "correct");
    EXPECT_EQ(status("b"), "wrong");
    // A number stored as text is not a number.
    EXPECT_EQ(status("c"), "wrong");
    // The decimal is put into the map directly instead of being parsed from JSON. It compares by
    // numeric value, so 5.000 equals the integer 5, which a double 5.0 would not.
    base::Map decimals;
    decimals.set("d", base::Decimal::parse("5.000"));
    EXPECT_EQ(status_of(Value(decimals), rule(R"("selector": "d", "expected": 5)")), "correct");
}

// Follows what a row holds besides its status: a selection that fails leaves a small map with its
// state as the candidate, while one that succeeds leaves the selected value.
TEST(RuleRows, CarryTheSelectionStateAndTheCandidate)
{
    const Value model = sample_model();
    // "sheets" exists and "nope" does not, so the path breaks at its last step. The row is still
    // produced, with zero units.
    const Value missing = evaluate_rule(model, rule(R"("selector": "sheets.nope", "expected": 1)"));
    EXPECT_EQ(state_of(missing), "missing");
    EXPECT_EQ(missing.get("earned_units")->as_int64(), 0);
    // The path is valid here, but the selection is too large to compare. The state tells this
    // apart from a missing path, and the same selector gives the status wrong and not incomplete.
    const Value limited = evaluate_rule(model, rule(R"("selector": "sheets.Data.big[*]", "expected": 1)"));
    EXPECT_EQ(state_of(limited), "comparison_limit");
    // A short text is carried as it is, without the key and value summary that state_of reads, so
    // it is compared directly. All 10 units of the rule are earned.
    const Value found = evaluate_rule(model, rule(R"("selector": "sheet_order[0]", "expected": "Sheet2")"));
    EXPECT_EQ(found.get("earned_units")->as_int64(), 10);
    EXPECT_EQ(found.get("candidate_answer")->as_text(), "Sheet2");
}

// In "all" a wrong child decides, in "any" a correct one does. An incomplete child decides
// neither: it is remembered, and makes the whole incomplete if no later child settles the matter.
TEST(Composites, DecideByTheFirstDecidingChild)
{
    const Value model = json(R"({"a": 1})");
    const char* incomplete = R"({"selector": "missing", "expected": 1})";
    const char* wrong = R"({"selector": "a", "expected": 2})";
    const char* correct = R"({"selector": "a", "expected": 1})";
    // Joins the child bodies with commas into an assertions list. The comma depends on the list
    // being empty so far, so the first child gets none.
    const auto composite = [&](const char* op, const std::vector<const char*>& children) {
        std::string list;
        for (const char* child : children) {
            list.append(list.empty() ? "" : ",").append(child);
        }
        return rule(std::string(R"("operator": ")") + op + R"(", "assertions": [)" + list + "]");
    };
    // The incomplete child stands first on purpose: stopping at it would give incomplete here, but
    // the later wrong child has to win.
    EXPECT_EQ(status_of(model, composite("all", {incomplete, wrong})), "wrong");
    EXPECT_EQ(status_of(model, composite("all", {incomplete, correct})), "incomplete");
    EXPECT_EQ(status_of(model, composite("all", {correct, correct})), "correct");
    // With no correct child, one incomplete child is enough to keep the result open. Only when
    // both children are wrong, as two lines below, is the composite wrong.
    EXPECT_EQ(status_of(model, composite("any", {incomplete, wrong})), "incomplete");
    EXPECT_EQ(status_of(model, composite("any", {wrong, correct, incomplete})), "correct");
    EXPECT_EQ(status_of(model, composite("any", {wrong, wrong})), "wrong");
    // Children after the deciding one are not evaluated.
    const Value row = evaluate_rule(model, composite("any", {correct, incomplete}));
    // The candidate answer of a composite is the list of its evaluated children. The first child
    // is correct and settles "any", so the missing selector behind it leaves no entry.
    const Value& children = *row.get("candidate_answer");
    // This must stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(children.items().size(), 1U);
    // The canonical text has its keys in sorted order, so the comparison does not depend on the
    // order in which the child's summary was filled.
    EXPECT_EQ(base::json::dumps_canonical(*children.items()[0].get("items")),
              R"([{"key":"candidate_answer","value":1},{"key":"status","value":"correct"}])");
}

// The parent's knowledge point and source ordinal pass down, and a value the child sets itself
// wins, so step_id is S2 and not S1. The operator, the assertions and the standard answer stay
// behind. The child scores 0 units, leaving the score to the parent.
TEST(Composites, ChildRulesInheritMetadataButNotStructure)
{
    const Value parent = rule(R"("operator": "all", "standard_answer": "x", "knowledge_point": "K", "step_id": "S1",
                                  "source_ordinal": 3, "assertions": [])");
    // The last argument is the child's number and ends up in its id: R1 with 2 gives R1#2.
    const Value child = _child_rule(parent, json(R"({"selector": "a", "expected": 1, "step_id": "S2"})"), 2);
    EXPECT_EQ(base::json::dumps_canonical(child),
              R"({"expected":1,"id":"R1#2","knowledge_point":"K","score_units":0,"selector":"a",)"
              R"("source_ordinal":3,"step_id":"S2"})");
}

// A rule tree whose innermost rule is `levels` below the top rule.
Value nested(std::size_t levels)
{
    // Starts from the innermost rule and wraps it once per level, so zero levels give the plain
    // rule and 16 levels give 16 "all" rules around it.
    Value node = json(R"({"selector": "a", "expected": 1})");
    for (std::size_t i = 0; i < levels; ++i) {
        base::Map parent;
        parent.set("operator", "all");
        // The list is built from the current node before the node is replaced by its parent, so
        // the tree grows outwards.
        parent.set("assertions", Value::list({node}));
        node = Value(parent);
    }
    // Set after the loop, when the node is the outermost one. The inner rules carry neither an id
    // nor a score, and validation accepts that for children.
    node.as_map().set("id", "R1");
    node.as_map().set("score_units", 1);
    return node;
}

// Turns validation into a text that can be compared: the message of the error thrown, or "ok" if
// nothing is thrown. With require_ordinal set, a rule without an ordinal is refused as well.
std::string refusal(const Value& rule_value, bool require_ordinal = false)
{
    return testing::value_error_message([&] { validate_rule(rule_value, require_ordinal); }, "ok");
}

// Pins both sides of the depth limit: 16 levels pass and 17 are refused.
TEST(RuleValidation, TreeLimits)
{
    EXPECT_EQ(refusal(nested(16)), "ok");
    EXPECT_EQ(refusal(nested(17)), "composite rule exceeds the supported depth");
    // A wide and shallow tree: each of the 128 children is an "any" with one rule inside. It is
    // just two levels deep, so the count is what refuses it and not the depth.
    std::string children;
    for (int i = 0; i < 128; ++i) {
        children +=
            std::string(i == 0 ? "" : ",") + R"({"operator": "any", "assertions": [{"selector": "a", "expected": 1}]})";
    }
    // 1 + 128 × 2 rules = 257.
    EXPECT_EQ(refusal(rule(R"("operator": "all", "assertions": [)" + children + "]")),
              "composite rule exceeds the supported node count");
}

// The texts are compared whole, so rewording a message breaks its row. Where a rule breaks two
// demands, the row also fixes which is reported: two empty lists under "assertions" and "rules"
// are refused for being two, not for being empty.
TEST(RuleValidation, Messages)
{
    // The rule is a std::string here and not a literal, because one row is put together at run
    // time from the long text below.
    struct Case {
        std::string rule;
        const char* message;
    };
    // 70000 characters are more than the text budget for an expected value allows.
    const std::string big(70000, 'x');
    // A few rows rest on how values are read. A bool does not count as a number, so true is
    // refused as a score and as a tolerance. 1e400 is beyond the range of a double and fails as
    // not finite. NaN gets through the parser and is stopped by the filter's own comparison check.
    // "rules" is accepted as another name for "assertions", as the rows for empty and non-map
    // children show.
    const Case cases[] = {
        {"[]", "rule must be a dictionary"},
        {R"({"id": "R1", "score_units": 1, "status": "x", "selector": "a", "expected": 1})",
         "rule contains reserved output field(s): status"},
        {R"({"id": "-R", "score_units": 1, "selector": "a", "expected": 1})",
         "rule id must use the bounded ASCII identifier format"},
        {R"({"id": "R1", "score_units": true, "selector": "a", "expected": 1})",
         "rule score_units must be a non-negative integer"},
        {R"({"id": "R1", "score_units": 1, "ordinal": 0, "selector": "a", "expected": 1})",
         "rule ordinal must be an integer from 1 through 1000000"},
        {R"({"id": "R1", "score_units": 1, "operator": "regex", "selector": "a", "expected": 1})",
         "unknown rule operator: regex"},
        {R"({"id": "R1", "score_units": 1, "selector": "a", "expected": 1, "tolerance": 1, "rules": []})",
         "equals rule contains conflicting structural field(s): rules, tolerance"},
        {R"({"id": "R1", "score_units": 1, "operator": "all", "assertions": [], "rules": []})",
         "composite rule must contain exactly one assertions list"},
        {R"({"id": "R1", "score_units": 1, "operator": "any", "rules": []})",
         "composite rule assertions must be a non-empty list"},
        {R"({"id": "R1", "score_units": 1, "operator": "any", "rules": [1]})",
         "composite rule assertions must be dictionaries"},
        {R"({"id": "R1", "score_units": 1, "expected": 1})", "rule selector is required"},
        {R"({"id": "R1", "score_units": 1, "selector": "a"})", "rule expected value is required"},
        {R"({"id": "R1", "score_units": 1, "operator": "one_of", "selector": "a", "expected": 1})",
         "one_of expected value must be a list"},
        {R"({"id": "R1", "score_units": 1, "selector": "a", "expected": [[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]})",
         "equals expected value exceeds the supported comparison depth budget"},
        {R"({"id": "R1", "score_units": 1, "operator": "contains", "selector": "a", "expected": ")" + big + R"("})",
         "contains expected value exceeds the supported comparison text budget"},
        {R"({"id": "R1", "score_units": 1, "operator": "range", "selector": "a", "expected": [1]})",
         "range expected value must contain lower and upper bounds"},
        {R"({"id": "R1", "score_units": 1, "operator": "range", "selector": "a", "expected": [2, 1]})",
         "range lower bound cannot exceed upper bound"},
        {R"({"id": "R1", "score_units": 1, "operator": "range", "selector": "a", "expected": ["1", 2]})",
         "range lower bound must be numeric and must not be bool"},
        {R"({"id": "R1", "score_units": 1, "operator": "range", "selector": "a", "expected": [1, 1e400]})",
         "range upper bound must be finite"},
        {R"({"id": "R1", "score_units": 1, "operator": "range", "selector": "a", "expected": [1, 2],
            "tolerance": -1})",
         "range tolerance cannot be negative"},
        {R"({"id": "R1", "score_units": 1, "operator": "approx", "selector": "a", "expected": 1, "tolerance": true})",
         "approx tolerance must be numeric and must not be bool"},
        {R"({"id": "R1", "score_units": 1, "operator": "set_equals", "selector": "a", "expected": "ab"})",
         "set_equals expected value must be a collection"},
        {R"({"id": "R1", "score_units": 1, "operator": "set_equals", "selector": "a", "expected": [1, 1.0, 1]})",
         "set_equals expected value cannot contain duplicates"},
        {R"({"id": "R1", "score_units": 1, "operator": "relative_order", "selector": "a", "expected": ["a", "a"]})",
         "relative_order expected value must contain 2 to 256 unique text items"},
        {R"({"id": "R1", "score_units": 1, "selector": [{"filter": {"key": "k", "operator": "equals",
            "expected": NaN}}], "expected": 1})",
         "comparison numeric value must be finite"},
    };
    // The JSON is parsed before refusal() is entered, so a typing mistake in a row shows up as a
    // parse error and not as a wrong message.
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(json(c.rule)), c.message) << c.rule;
    }
    // Numbers beyond the exponent, digit and bit bounds.
    struct Bound {
        // Holds a finished value and not text, as these numbers are built straight from the
        // decimal and integer types.
        Value expected;
        const char* message;
    };
    // Magnitude and precision are bounded apart. 1E+10000 passes because it has a single digit,
    // while 1 followed by 10000 zeros and E-10000 is equal to 1 but carries 10001 digits. For
    // integers, 1 << 40000 needs 40001 bits and fails on magnitude. 1 << 39999 needs 40000 bits
    // and gets past that check, but its roughly 12000 decimal digits fail on precision.
    const Bound bounds[] = {
        {base::Decimal::parse("1E-10001"), "approx expected value numeric magnitude exceeds the supported range"},
        {base::Decimal::parse("1E+10000"), "ok"},
        {base::Decimal::parse(base::concat("1", std::string(10000, '0'), "E-10000")),
         "approx expected value numeric precision exceeds the supported range"},
        {base::Decimal::parse("NaN"), "approx expected value must be finite"},
        {Value(base::Integer(1) << 40000), "approx expected value numeric magnitude exceeds the supported range"},
        // Within the bit bound an integer is still held to the digit bound.
        {Value(base::Integer((base::Integer(1) << 39999) + 0)),
         "approx expected value numeric precision exceeds the supported range"},
    };
    // The 0 is a valid placeholder, replaced on the next line, so the number under test is the
    // sole difference between the rules.
    for (const Bound& b : bounds) {
        Value approx = rule(R"("operator": "approx", "selector": "a", "expected": 0)");
        approx.as_map().set("expected", b.expected);
        EXPECT_EQ(refusal(approx), b.message);
    }
    // The rule is otherwise valid and has no ordinal. With the ordinal required, its absence gives
    // the same message as one out of range.
    EXPECT_EQ(refusal(rule(R"("selector": "a", "expected": 1)"), true),
              "rule ordinal must be an integer from 1 through 1000000");
}

// Covers selectors written as text, where dots separate keys and brackets hold an index, a quoted
// key or the wildcard.
TEST(Selectors, TextGrammarRefusals)
{
    // A null message marks a row whose error text is checked by its beginning alone.
    struct Case {
        const char* selector;
        const char* message;
    };
    // Offsets count characters from zero, not bytes: in 表[0]b the stray b is at 4, although 表
    // takes three bytes in UTF-8. The index limit is pinned on both sides, with 1000000 accepted
    // and 1000001 refused. A leading zero is refused too, so an index has one spelling. The
    // whitespace check also covers the ideographic space U+3000.
    const Case cases[] = {
        {"", "selector must be a non-empty string or token list"},
        {"sheets.[0]", "selector cannot begin a segment with an index"},
        {"a..b", "selector dictionary key must be a non-empty string"},
        {"a.", "selector cannot end with ."},
        {"_x", "selector key is not allowed: _x"},
        {"a.constructor", "selector key is not allowed: constructor"},
        {"sheets[01]", "selector list indexes must be non-negative integers"},
        {"sheets[-1]", "selector list indexes must be non-negative integers"},
        {"sheets[1000001]", "selector list index exceeds the supported maximum"},
        {"sheets[1000000]", "ok"},
        {"a b", "bare selector keys cannot contain whitespace"},
        {"a\u3000b", "bare selector keys cannot contain whitespace"},
        {"a[*", "wildcard selector must be [*]"},
        {"a[", "unterminated selector bracket"},
        {"a[3", "unterminated selector bracket"},
        {"a[\"x\"", "quoted selector key must end with ]"},
        {"a[\"x\"]b", "invalid selector syntax at offset 6"},
        {"表[0]b", "invalid selector syntax at offset 4"},
        {"a[\"\\q\"]", nullptr},
        {"a[\"x\\u0041\"].b", "ok"},
    };
    for (const Case& c : cases) {
        // The selector goes in as a text value without JSON parsing, so its backslashes reach the
        // selector parser unchanged.
        const std::string message =
            testing::value_error_message([&] { parse_selector(Value(std::string(c.selector))); }, "ok");
        if (c.message == nullptr) {
            // rfind with position 0 tests for a prefix. What follows the prefix is left open and
            // printed on failure.
            EXPECT_EQ(message.rfind("invalid quoted selector key: ", 0), 0U) << message;
        } else {
            EXPECT_EQ(message, c.message) << c.selector;
        }
    }
    EXPECT_EQ(parse_selector(Value("a[\"x\\u0041\"].b"))[1].key, "xA");
    std::string long_key(1025, 'k');
    EXPECT_EQ(testing::value_error_message([&] { parse_selector(Value(long_key)); }, "ok"),
              "selector dictionary key exceeds the supported length");
    // One a and 128 more make 129 tokens in 257 characters, far below the length limit, so the
    // token count is what refuses it.
    std::string many = "a";
    for (int i = 0; i < 128; ++i) {
        many += ".a";
    }
    EXPECT_EQ(testing::value_error_message([&] { parse_selector(Value(many)); }, "ok"),
              "selector exceeds the supported token count");
    // This text is also a single key longer than 1024 characters. The message shows that the
    // length of the whole selector is checked before the keys.
    EXPECT_EQ(testing::value_error_message([&] { parse_selector(Value(std::string(4097, 'a'))); }, "ok"),
              "selector exceeds the supported length");
}

// Covers selectors given as a list of tokens, where text is a key, an integer is an index, and a
// map names one kind of step.
TEST(Selectors, TokenFormRefusals)
{
    struct Case {
        const char* selector;
        const char* message;
    };
    // A map token must hold exactly one recognised step, so a key together with an index is
    // refused, and so is a wildcard that is false. A negative index in a map gets the message
    // about the maximum, unlike the text form, which has its own wording. The key ban applies here
    // as well, so __proto__ cannot enter by this route.
    const Case cases[] = {
        {"[]", "selector token form must be a non-empty list"},
        {"7", "selector token form must be a non-empty list"},
        {"[1000001]", "selector list index exceeds the supported maximum"},
        {R"([{"index": -1}])", "selector token index exceeds the supported maximum"},
        {R"([{"wildcard": false}])", "selector token is not recognized"},
        {R"([{"key": "a", "index": 1}])", "selector token is not recognized"},
        {R"([{"filter": {"key": "a", "operator": "equals"}}])",
         "selector filter must contain key, operator and expected"},
        {R"([{"filter": {"key": "a", "operator": "contains", "expected": 1}}])",
         "selector filter operator must be equals or one_of"},
        {R"([{"filter": {"key": "a", "operator": "one_of", "expected": 1}}])",
         "selector one_of filter expected value must be a list"},
        {"[true]", "selector token is not a supported data token"},
        {"[1.5]", "selector token is not a supported data token"},
        {R"([{"key": "__proto__"}])", "selector key is not allowed: __proto__"},
        {R"(["a", {"key": "b"}, {"index": 0}, {"wildcard": true}])", "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::value_error_message([&] { parse_selector(json(c.selector)); }, "ok"), c.message)
            << c.selector;
    }
    // A well-formed filter with 129 expected values, so the number of values is what is refused.
    std::string items;
    for (int i = 0; i < 129; ++i) {
        items += std::string(i == 0 ? "" : ",") + "1";
    }
    EXPECT_EQ(testing::value_error_message(
                  [&] {
                      parse_selector(
                          json(R"([{"filter": {"key": "a", "operator": "one_of", "expected": [)" + items + "]}}]"));
                  },
                  "ok"),
              "selector one_of filter exceeds the supported expected value count");
}

// The three calls share one context, and their order is the test: the first fits the limit of 3,
// the second crosses it, and the third finds the budget already spent.
TEST(WorkBudget, StopsTheCrossingRuleAndEveryLaterOne)
{
    const Value model = json(R"({"a": 1})");
    EvaluationContext context = create_evaluation_context();
    context.limit = 3;
    const Value single = rule(R"("selector": "a", "expected": 1)");
    const Value pair = rule(R"("operator": "all", "assertions": [{"selector": "a", "expected": 1},
                                                                 {"selector": "a", "expected": 1}])");
    EXPECT_EQ(evaluate_validated_rule(model, single, &context).get("status")->as_text(), "correct");
    // A rule that crosses the limit keeps no partial answer: its row is wrong with the state
    // work_limit, although both of its assertions hold for the model.
    const Value crossed = evaluate_validated_rule(model, pair, &context);
    EXPECT_EQ(state_of(crossed), "work_limit");
    EXPECT_EQ(crossed.get("status")->as_text(), "wrong");
    // The same rule was correct two calls earlier, so the context alone makes the difference.
    EXPECT_EQ(state_of(evaluate_validated_rule(model, single, &context)), "work_limit");
    // A fresh context has its whole budget again.
    EXPECT_EQ(evaluate_validated_rule(model, single).get("status")->as_text(), "correct");
}

// Rules evaluated on threads give exactly the rows and leave exactly the work of one evaluation after another,
// wherever the limit falls among them.
TEST(WorkBudget, RulesOnThreadsSettleTheBudgetInOrder)
{
    const Value model = json(R"({"a": 1, "b": [1, 2, 3], "sqref": "A1:C3"})");
    Value::Items rules;
    // Rules that compare ranges are started first, whatever their place.
    for (const char* body : {R"("selector": "a", "expected": 1)",
                             R"("operator": "cell_range_covers", "selector": "sqref", "expected": "B2:C2")",
                             R"("operator": "all", "assertions": [{"selector": "a", "expected": 1},
                                                                  {"selector": "b", "expected": [1, 2, 3]}])",
                             R"("selector": "missing", "expected": 1)",
                             R"("operator": "any", "assertions": [{"selector": "a", "expected": 2},
                                                                  {"selector": "a", "expected": 3},
                                                                  {"selector": "a", "expected": 1}])",
                             R"("selector": "b", "operator": "contains", "expected": 2)",
                             R"J("operator": "all", "assertions": [
                                 {"operator": "cell_range_covers", "selector": "sqref", "expected": "C3:D4"}])J"}) {
        // rule() gives all of them the id R1, so rows can be matched to rules by position alone.
        rules.push_back(rule(body));
    }
    // Moves the limit up one step at a time from 0, so that it falls before, inside and between
    // rules of different cost.
    for (long limit = 0; limit <= 18; ++limit) {
        // The reference run: one context handed from rule to rule in list order, so the work of
        // earlier rules counts against later ones.
        EvaluationContext sequential = create_evaluation_context();
        sequential.limit = limit;
        Value::Items expected;
        for (const Value& each : rules) {
            expected.push_back(evaluate_validated_rule(model, each, &sequential));
        }
        // One worker, fewer workers than the seven rules, and more workers than rules.
        for (const unsigned workers : {1U, 3U, 8U}) {
            EvaluationContext parallel = create_evaluation_context();
            parallel.limit = limit;
            const Value::Items rows = evaluate_validated_rules(model, rules, parallel, workers);
            // Must stop the test on failure, because the loop below indexes both lists by the same
            // position.
            ASSERT_EQ(rows.size(), expected.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_TRUE(base::strict_equal(rows[i], expected[i])) << "limit " << limit << " rule " << i;
            }
            // The work left in the context has to agree as well, or a caller that goes on using
            // the context would reach the limit at another place than in a sequential run.
            EXPECT_EQ(parallel.work, sequential.work) << "limit " << limit;
        }
    }
}

// Runs validation, preparation and evaluation in that order on one rule and then compares it with
// a copy taken before the first of them.
TEST(RuleValues, RulesAreNotChanged)
{
    const Value model = sample_model();
    const Value original = rule(R"("operator": "any", "assertions": [{"selector": "sheets.Data.charts[*].title",
                                    "operator": "contains", "expected": "利润"}])");
    const Value copy = original;
    EvaluationContext context;
    validate_rule(original);
    // Preparation gets the same context that evaluation uses next, so whatever it stores there is
    // in place during the evaluation.
    prepare_evaluation_rule(original, context);
    // The wildcard yields the two chart titles, and contains finds 利润 among them, so the single
    // child makes "any" correct.
    EXPECT_EQ(evaluate_validated_rule(model, original, &context).get("status")->as_text(), "correct");
    EXPECT_TRUE(base::strict_equal(original, copy));
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
