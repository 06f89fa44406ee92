/*
 * Checks the scoring contract of chapters that carry their own scoring block. A record is
 * validated first, then a provider registered for its kind supplies the rules and a scorer, and
 * the scorer's raw result is projected into chapter rows. The tests follow that path with a fake
 * scorer and a fixed result, then break one field at a time and compare the message. Providers
 * stay registered after a test ends, so each test that depends on one registers it again at its
 * start.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "subjects/office_chapters/scoring.h"
#include "support/value_error.h"

using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using namespace zedo::subjects;

namespace {

// A valid record in which the amounts agree: one unit is 10 hundredths, so two rules of 2.5 units
// give 25 + 25 = 50, the score of the chapter. The cases below change this text one field at a
// time.
const char* RECORD = R"({"id": "WPSWORD-CH233", "section_code": "wps_word", "internal_id": 37524,
  "source_question_id": "WORD-Q1", "score_tenths": 5, "score_hundredths": 50,
  "scoring_rules": [{"id": "r1", "score_units": 2.5}, {"id": "r2", "score_units": 2.5}],
  "chapter_scoring": {"schema_version": 1, "kind": "word_chapter_rules", "source_question_id": "WORD-Q1",
                      "rule_ids": ["r1", "r2"]}})";

// A raw result that fits the record: r1 earns its full 25 hundredths and r2 earns none, so the
// total is 25 of 50. The second row leaves out the ordinal, the correct flag and the details to
// show that these are optional.
const char* RAW_RESULT = R"({"rows": [
   {"rule_id": "r1", "ordinal": 4, "status": "correct", "max_hundredths": 25, "earned_hundredths": 25,
    "max_units": 2.5, "earned_units": 2.5, "logic": "单一", "knowledge_point": "k", "requirement": "q",
    "standard_answer": "s", "candidate_answer": "c", "correct": true,
    "details": [{"knowledge_point": "", "requirement": "", "standard_answer": "", "candidate_answer": "",
                 "status": "correct", "result": "正确"}]},
   {"rule_id": "r2", "status": "wrong", "max_hundredths": 25, "earned_hundredths": 0, "max_units": 2.5,
    "earned_units": 0, "logic": "", "knowledge_point": "", "requirement": "", "standard_answer": "",
    "candidate_answer": ""}],
  "max_hundredths": 50, "earned_hundredths": 25, "max_units": 5, "earned_units": 2.5, "incomplete_count": 0,
  "reference_snapshot_calibrated": true, "engine": "word"})";

using Change = std::function<void(Value&)>;

// Parses anew on every call, so a change never reaches the shared text or another case.
Value changed(const char* json, const Change& change) {
    Value value = parse(json);
    change(value);
    return value;
}

// Returns a reference into the map, so nested calls edit the inner value in place. Assigning to a
// key that is absent adds it.
Value& member(Value& map, const char* key) {
    return map.as_map()[key];
}

// The second argument is the text returned when nothing is thrown, so a missing error appears as a
// readable mismatch.
std::string failure_of(const std::function<void()>& call) {
    return zedo::testing::value_error_message(call, "no error");
}

// Ignores both the document and the rules, so the tests need no file on disk.
class PassThroughScorer : public ChapterRuleScorer {
public:
    Value score(const std::filesystem::path&, const Value&) override { return parse(RAW_RESULT); }
};

// Registers a provider that hands back the record's own rules. With the flag set it alters one
// weight slightly, to imitate a provider that departs from what the record declares. A later call
// takes the place of an earlier one for the same kind.
void register_pass_through(bool change_rules = false) {
    register_chapter_scoring_provider(
        WORD_CHAPTER_RULES,
        {[change_rules](const Value& record, const std::optional<std::filesystem::path>&) {
             Value rules = *record.get("scoring_rules");
             if (change_rules) {
                 // The difference is far below one hundredth, so a comparison of rounded scores
                 // would miss it.
                 member(rules.items()[0], "score_units") = Value(2.5000001);
             }
             return rules;
         },
         [](const Value&, const std::optional<std::filesystem::path>&) { return std::make_unique<PassThroughScorer>(); }});
}

} // namespace

TEST(ChapterScoringUnits, ExactHundredthsOnly) {
    // Units are multiplied by 10 and the result must be whole: 12.5 gives 125.
    const std::vector<std::pair<const char*, std::int64_t>> exact = {{"12", 120}, {"12.5", 125}, {"2.5", 25}, {"0", 0}};
    for (const auto& [units, hundredths] : exact) {
        EXPECT_EQ(chapter_units_to_hundredths(parse(units)), hundredths) << units;
    }
    // 2.55 would give 25.5 and 0.05 would give 0.5, so both are refused and not rounded. Negative
    // and infinite numbers get the same message, while a boolean or a quoted number already fails
    // as a type.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"2.55", "chapter rule units must preserve exact hundredths"},
        {"0.05", "chapter rule units must preserve exact hundredths"},
        {"-1", "chapter rule units must preserve exact hundredths"},
        {"Infinity", "chapter rule units must preserve exact hundredths"},
        {"true", "chapter rule units must be a finite number"},
        {R"("12")", "chapter rule units must be a finite number"},
    };
    for (const auto& [units, message] : refused) {
        EXPECT_EQ(failure_of([&] { chapter_units_to_hundredths(parse(units)); }), message) << units;
    }
    // The way back divides by 10, and a whole result is written without a decimal point.
    EXPECT_EQ(dumps_canonical(chapter_hundredths_to_units(120)), "12");
    EXPECT_EQ(dumps_canonical(chapter_hundredths_to_units(125)), "12.5");
}

TEST(ChapterScoringProfile, RecordsMustHonourTheirBlock) {
    register_pass_through();
    // Some cases look right at first sight. Weights of 5 and 0 add up to the chapter score, yet a
    // rule without weight is refused. Weights of 2.55 and 2.45 also add up to 5, but neither is a
    // whole number of hundredths. A version of true is not taken for 1, and a trailing space makes
    // the source identity differ.
    const std::vector<std::pair<Change, const char*>> cases = {
        {[](Value& r) { r.as_map().erase(Value("chapter_scoring")); },
         "updated chapter requires its explicit reviewed scoring profile"},
        {[](Value& r) {
             // Moves the record to the spreadsheet section under another id, to show that the
             // block is also required there.
             r.as_map().erase(Value("chapter_scoring"));
             member(r, "id") = Value("WPSSHEET-CH100");
             member(r, "section_code") = Value("wps_spreadsheet");
             member(r, "internal_id") = Value(37520);
         },
         "updated chapter requires its explicit reviewed scoring profile"},
        {[](Value& r) { member(member(r, "chapter_scoring"), "schema_version") = Value(true); },
         "unsupported explicit chapter scoring schema"},
        {[](Value& r) { member(member(r, "chapter_scoring"), "kind") = Value(SPREADSHEET_SOURCE_RULES); },
         "explicit chapter scoring kind does not match its section"},
        {[](Value& r) { member(member(r, "chapter_scoring"), "source_question_id") = Value("WORD-Q1 "); },
         "explicit chapter scoring source identity differs"},
        {[](Value& r) { member(member(r, "chapter_scoring"), "rule_ids") = parse(R"(["r1", "r1"])"); },
         "explicit chapter rule ids must be unique and ordered"},
        {[](Value& r) { member(member(r, "chapter_scoring"), "rule_ids") = parse(R"(["r2", "r1"])"); },
         "explicit chapter rules differ from their declared order"},
        {[](Value& r) { member(r, "scoring_rules") = parse(R"([{"id": "r1", "score_units": 5}, {"id": "r2", "score_units": 0}])"); },
         "explicit chapter rule weights differ from the chapter score"},
        {[](Value& r) { member(r, "score_hundredths") = Value(60); },
         "explicit chapter rule weights differ from the chapter score"},
        {[](Value& r) { member(r, "scoring_rules") = parse(R"([{"id": "r1", "score_units": 2.55}, {"id": "r2", "score_units": 2.45}])"); },
         "chapter rule units must preserve exact hundredths"},
    };
    for (const auto& [change, message] : cases) {
        EXPECT_EQ(failure_of([&] { validate_chapter_scoring(changed(RECORD, change)); }), message) << message;
    }
    // An accepted record returns its scoring kind.
    EXPECT_EQ(validate_chapter_scoring(parse(RECORD)), std::optional<std::string>(WORD_CHAPTER_RULES));
    // A chapter outside this scheme is not an error: validation returns no value and the factory
    // returns null, so callers must test for both.
    const Value generic = parse(R"({"id": "WPSWORD-CH001", "section_code": "wps_word", "internal_id": 1})");
    EXPECT_FALSE(validate_chapter_scoring(generic).has_value());
    EXPECT_EQ(create_chapter_scorer(generic), nullptr);
}

TEST(ChapterScoringProfile, ProvidersMustKeepTheReviewedRules) {
    // The record itself is valid here; the altered weight comes from the provider alone.
    register_pass_through(true);
    EXPECT_EQ(failure_of([] { validate_chapter_scoring(parse(RECORD)); }),
              "chapter rule provider changed the reviewed source rules");
    // Puts the faithful provider back for the word kind. The spreadsheet kind is left as it was.
    register_pass_through();
    // Section and kind are changed together so that the check that they match passes and the
    // provider is reached.
    const Value spreadsheet = changed(RECORD, [](Value& r) {
        member(r, "section_code") = Value("wps_spreadsheet");
        member(member(r, "chapter_scoring"), "kind") = Value(SPREADSHEET_SOURCE_RULES);
    });
    // The spreadsheet kind's built-in provider checks the record against its own approved identities.
    EXPECT_EQ(failure_of([&] { validate_chapter_scoring(spreadsheet); }),
              "spreadsheet chapter scoring identity is not approved");
}

TEST(ChapterScoringProjection, ProviderRowsBecomeChapterRows) {
    register_pass_through();
    const Value record = parse(RECORD);
    const std::unique_ptr<ChapterRuleScorer> scorer = create_chapter_scorer(record);
    ASSERT_NE(scorer, nullptr);
    // The path does not have to exist, because this scorer never opens it. The raw result goes
    // through the projection before anyone reads it.
    const Value result = project_chapter_rule_result(record, scorer->score("WPS.docx", *record.get("scoring_rules")));
    const Value& first = result.get("rows")->items()[0];
    // The new id is built from the chapter id and the row's position. The provider's id and
    // ordinal 4 move to the source fields, and the row is numbered again from 1.
    EXPECT_EQ(first.get("rule_id")->as_text(), "WPSWORD-CH233-R01");
    EXPECT_EQ(first.get("source_rule_id")->as_text(), "r1");
    EXPECT_EQ(first.get("source_ordinal")->as_int64(), 4);
    EXPECT_EQ(first.get("ordinal")->as_int64(), 1);
    EXPECT_EQ(dumps_canonical(*first.get("max_units")), "2.5");
    // This text follows from the status: correct becomes 正确 here, and the wrong row below gets 错误.
    EXPECT_EQ(first.get("reference_result")->as_text(), "正确");
    EXPECT_TRUE(first.get("correct")->as_bool());
    // The second raw row had no ordinal. The field is still present and holds null, so readers can
    // rely on the key.
    EXPECT_TRUE(result.get("rows")->items()[1].get("source_ordinal")->is_null());
    EXPECT_EQ(result.get("rows")->items()[1].get("reference_result")->as_text(), "错误");
    EXPECT_EQ(dumps_canonical(*result.get("max_units")), "5");
    // Earned units come from 25 hundredths, that is 25 / 10 = 2.5, against a maximum of 5.
    EXPECT_EQ(dumps_canonical(*result.get("total_units")), "2.5");
    EXPECT_EQ(result.get("correct_count")->as_int64(), 1);
    EXPECT_EQ(result.get("wrong_count")->as_int64(), 1);
    EXPECT_EQ(result.get("chapter_scoring_kind")->as_text(), WORD_CHAPTER_RULES);
    EXPECT_TRUE(result.get("chapter_exact_rules")->as_bool());
    EXPECT_EQ(result.get("engine")->as_text(), "word");
    // The engine name is carried over but this flag is not, although the raw result had it set.
    EXPECT_EQ(result.get("reference_snapshot_calibrated"), nullptr);
}

TEST(ChapterScoringProjection, RawResultsAreCheckedGroupByGroup) {
    register_pass_through();
    const Value record = parse(RECORD);
    // The explicit return type matters: without it the lambda would return a copy and the edits
    // would never reach the result under test.
    const auto row = [](Value& raw, std::size_t index) -> Value& { return member(raw, "rows").items()[index]; };
    // The cases go from row identity over scores and text fields to the totals. Earning 30 of 25
    // is refused, and so is a maximum of 12 units beside 25 hundredths. In the case with 30
    // hundredths and 3 units the totals agree with each other, yet the rows add up to 25.
    const std::vector<std::pair<Change, const char*>> cases = {
        {[&](Value& raw) { std::swap(row(raw, 0), row(raw, 1)); }, "chapter result group identity or order differs"},
        {[&](Value& raw) { member(raw, "rows").items().pop_back(); }, "chapter result group identity or order differs"},
        {[&](Value& raw) { member(row(raw, 0), "earned_hundredths") = Value(30); }, "chapter result needs valid exact group scores"},
        {[&](Value& raw) { member(row(raw, 0), "max_units") = Value(12); }, "chapter result units differ from exact group scores"},
        {[&](Value& raw) {
             // Hundredths and units are changed together so that they still agree. What remains
             // wrong is a status of "wrong" on a row that earned something.
             member(row(raw, 1), "earned_hundredths") = Value(5);
             member(row(raw, 1), "earned_units") = Value(0.5);
         },
         "chapter group status differs from its earned score"},
        {[&](Value& raw) { member(row(raw, 1), "status") = Value("partial"); }, "chapter group status differs from its earned score"},
        {[&](Value& raw) { member(row(raw, 1), "logic") = Value(); }, "chapter score table fields must be readable text"},
        {[&](Value& raw) { member(row(raw, 0), "details") = Value("x"); }, "chapter condition rows must be a list"},
        {[&](Value& raw) { member(member(row(raw, 0), "details").items()[0], "result") = Value("错误"); },
         "chapter condition result differs from its status"},
        {[&](Value& raw) { member(raw, "earned_hundredths") = Value(30); member(raw, "earned_units") = Value(3); },
         "chapter result totals differ from actual group scores"},
        {[&](Value& raw) { member(raw, "max_units") = Value(50); }, "chapter result units differ from exact group scores"},
    };
    for (const auto& [change, message] : cases) {
        EXPECT_EQ(failure_of([&] { project_chapter_rule_result(record, changed(RAW_RESULT, change)); }), message) << message;
    }
    // Without a scoring block there is nothing to check the rows against, so a well-formed result
    // is refused as well.
    const Value generic = parse(R"({"id": "WPSWORD-CH001", "section_code": "wps_word"})");
    EXPECT_EQ(failure_of([&] { project_chapter_rule_result(generic, parse(RAW_RESULT)); }),
              "explicit chapter result requires its reviewed scoring contract");
}
