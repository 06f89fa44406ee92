// The chapter spreadsheet scorer: chapter records are proved equal to question 20's reviewed rules in the bank
// file, scored by the spreadsheet scorer (two groups narrowed) and shown as one readable detail per native
// condition; the spreadsheet_source_rules provider of the chapter scoring contract runs it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/value.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/bank/wps_chapter_spreadsheet_scoring.h"
#include "wps_spreadsheet_scoring/q020_fixture.h"
#include "wps_spreadsheet_scoring/spreadsheet_bank_fixture.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace {

namespace fs = std::filesystem;
using zedo::base::Value;
using zedo::testing::value_error_message;
using namespace zedo::wps_spreadsheet_scoring;

// Gives writable access to an existing map entry, so nested calls edit a value in place. The
// result of find is dereferenced without a test: a missing key must be added with as_map().set, as
// the extra block key case does.
Value& at(Value& value, const std::string& key) { return *value.as_map().find(key); }

// A content root whose bank file holds question 20 (read raw by the chapter scorer).
class ChapterSpreadsheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_question = zedo::testing::q020_question();
        write_bank(m_question);
    }

    // Replaces m_question but leaves the bank file in m_root as SetUp wrote it. A test that calls
    // this must therefore validate against the demo content root, or its records are compared with
    // another question's rules.
    void use_demo_question()
    {
        const Value bank = zedo::testing::DemoSpreadsheetBank().bank();
        // The list counts from 0, so entry 19 is question 20.
        m_question = bank.get("questions")->items().at(19);
    }

    // Overwrites the bank file with a bank holding just the given question; m_question is not
    // touched. Tests use this to change the reviewed source while records built from m_question
    // stay as they were. The stream is a temporary, closed at the end of the statement, so the
    // file is complete before the next read.
    void write_bank(const Value& question)
    {
        std::ofstream(m_root / "wps_spreadsheet_bank.json")
            << zedo::base::json::dumps_canonical(Value::map({{"questions", Value::list({question})}}));
    }

    // Builds a chapter record from the rules of m_question as it stands at the call. The maximum
    // is summed from the chosen rules: the title rule's 10 units give score_tenths 10 and
    // score_hundredths 100.
    Value record(const std::string& id, std::int64_t internal_id, const std::vector<std::string>& rule_ids) const
    {
        Value rules = Value::list();
        Value ids = Value::list();
        std::int64_t units = 0;
        for (const std::string& rule_id : rule_ids) {
            // Rules are picked by id, so they follow the order of rule_ids and not that of the
            // bank. An id without a match is still listed in the block but adds no rule and no
            // units.
            for (const Value& rule : m_question.get("reviewed_scoring_rules")->items()) {
                if (rule.get("id")->as_text() == rule_id) {
                    rules.append(rule);
                    units += rule.get("score_units")->as_int64();
                }
            }
            ids.append(Value(rule_id));
        }
        return Value::map({{"id", id},
                           {"internal_id", internal_id},
                           {"section_code", "wps_spreadsheet"},
                           {"source_internal_id", 37081},
                           {"chapter_scoring", Value::map({{"kind", "spreadsheet_source_rules"},
                                                           {"schema_version", 1},
                                                           {"source_question_id", "WPSSHEET-Q020"},
                                                           {"profile", "reviewed_native_groups_37081"},
                                                           {"rule_ids", ids}})},
                           {"scoring_rules", rules},
                           {"score_tenths", units},
                           {"score_hundredths", units * 10}});
    }

    Value title_record() const { return record("WPSSHEET-CH237", 37519, {"Q020-S01-R08"}); }
    Value lookup_record() const { return record("WPSSHEET-CH239", 37520, {"Q020-S02-R10"}); }

    // The workbooks of a test share m_root, so a test that writes several passes a different name
    // for each.
    fs::path workbook(const std::string& cells, const std::string& name = "book.xlsx") const
    {
        zedo::testing::XlsxFixture fixture;
        fixture.sheet("期评成绩", "<sheetData>" + cells + "</sheetData>");
        return fixture.write(m_root.path(), name);
    }

    // Makes a new scorer for each call, which reads the bank file as it is then, and hands it the
    // record's own rules. The scorer compares those with its source profile, so a caller cannot
    // score with other rules.
    Value score(const Value& chapter, const fs::path& book) const
    {
        return WpsChapterSpreadsheetScorer(chapter, m_root.path()).score(book.string(), *chapter.get("scoring_rules"));
    }

    zedo::testing::TempDir m_root;
    Value m_question;
};

// Returns the first row by reference into result, so result must outlive it; at(0) throws when
// there are no rows. It does not check that the row is alone.
const Value& only_row(const Value& result) { return result.get("rows")->items().at(0); }

TEST_F(ChapterSpreadsheet, TitleGroupShowsTheCandidatesTitleAndExactHundredths)
{
    // The line break inside the raw string belongs to the cell text and is part of the expected
    // title. Reindenting this literal would change the candidate's answer.
    const Value right = score(title_record(), workbook(
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">大学计算机期末考试
成绩表</t></is></c></row>)"));
    const Value& row = only_row(right);
    EXPECT_EQ(row.get("status")->as_text(), "correct");
    // The rule's 10 units are shown as hundredths of a point, ten to a unit: 10 * 10 = 100.
    EXPECT_EQ(row.get("max_hundredths")->as_int64(), 100);
    EXPECT_EQ(row.get("earned_hundredths")->as_int64(), 100);
    EXPECT_EQ(right.get("earned_hundredths")->as_int64(), 100);
    EXPECT_EQ(row.get("reference_result")->as_text(), "正确");
    EXPECT_EQ(row.get("logic")->as_text(), "单一");
    EXPECT_EQ(row.get("knowledge_point")->as_text(), "知识点G8C1；其他");
    ASSERT_EQ(row.get("details")->items().size(), 1u);
    EXPECT_EQ(row.get("details")->items()[0].get("candidate_answer")->as_text(), "大学计算机期末考试\n成绩表");

    // The same characters without the line break: the title then scores 0, and the detail shows
    // the candidate's text as it was written.
    const Value wrong = score(title_record(), workbook(
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>大学计算机期末考试成绩表</t></is></c></row>)", "wrong.xlsx"));
    const Value& detail = only_row(wrong).get("details")->items()[0];
    EXPECT_EQ(detail.get("status")->as_text(), "wrong");
    EXPECT_EQ(detail.get("result")->as_text(), "错误");
    EXPECT_EQ(detail.get("candidate_answer")->as_text(), "大学计算机期末考试成绩表");
    EXPECT_EQ(only_row(wrong).get("earned_hundredths")->as_int64(), 0);
}

// Numeric cells are read as decimals: a detail shows the number itself, never "无法显示".
TEST_F(ChapterSpreadsheet, NumericCellsShowTheirNumber)
{
    // The first text is what the file stores, the second what the detail shows: 69.90 loses its
    // last zero and 1E-7 gets a small e and a two-digit exponent. No number is the title, so the
    // status stays wrong in these cases.
    for (const auto& [stored, shown] : std::vector<std::pair<std::string, std::string>>{
             {"12.5", "12.5"}, {"40", "40"}, {"69.90", "69.9"}, {"1E-7", "1e-07"}}) {
        const Value result = score(title_record(), workbook(R"(<row r="1"><c r="A1"><v>)" + stored + "</v></c></row>",
                                                            "n" + shown + ".xlsx"));
        const Value& detail = only_row(result).get("details")->items()[0];
        EXPECT_EQ(detail.get("candidate_answer")->as_text(), shown) << stored;
        EXPECT_EQ(detail.get("status")->as_text(), "wrong") << stored;
    }
}

TEST_F(ChapterSpreadsheet, NarrowedLookupGroupShowsTheD3FormulaWithItsEqualsSign)
{
    // The f element stores a formula without the leading equals sign; the scorer adds it for
    // display, as the expected answer below shows.
    const Value found = score(lookup_record(), workbook(
        R"(<row r="3"><c r="D3"><f>VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)</f><v>1</v></c></row>)"));
    const Value& row = only_row(found);
    EXPECT_EQ(row.get("status")->as_text(), "correct");
    ASSERT_EQ(row.get("details")->items().size(), 1u);
    EXPECT_EQ(row.get("candidate_answer")->as_text(), "=VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)");
    // Scoring the same workbook again gives the same result.
    EXPECT_TRUE(zedo::base::strict_equal(found, score(lookup_record(), workbook(
        R"(<row r="3"><c r="D3"><f>VLOOKUP(A3,上机成绩!$A$2:$E$103,5,FALSE)</f><v>1</v></c></row>)", "again.xlsx"))));

    // D3 holds the value 1 but no formula. The condition is about the formula, so the answer is
    // shown as not set although the cell is filled.
    const Value missing = score(lookup_record(), workbook(R"(<row r="3"><c r="D3"><v>1</v></c></row>)", "none.xlsx"));
    EXPECT_EQ(only_row(missing).get("candidate_answer")->as_text(), "未设置");
    EXPECT_NE(only_row(missing).get("status")->as_text(), "correct");
}

TEST_F(ChapterSpreadsheet, RecordsThatDriftFromTheReviewedSourceAreRefused)
{
    // Returns the message of the refusal, or "valid" when the record is accepted, so that both
    // outcomes can be compared as text.
    const auto refusal = [&](const Value& chapter) {
        return value_error_message([&] { validate_spreadsheet_chapter_scoring(chapter, m_root.path()); }, "valid");
    };
    EXPECT_EQ(refusal(title_record()), "valid");
    struct Case {
        const char* name;
        std::function<void(Value&)> bend;
        const char* message;
    };
    // Each case spoils one thing in a good title record. CH238 is an approved id, but it belongs
    // to internal id 37521 and not to this record's 37519. The units 10.0 equal 10 as numbers, yet
    // the comparison also tells a float from an integer. A score_tenths of 20 no longer matches
    // the 10 units of the single rule.
    const Case cases[] = {
        {"not approved internal id", [](Value& r) {
             at(r, "id") = Value("WPSSHEET-CH238");
         }, "spreadsheet chapter scoring identity is not approved"},
        {"extra block key", [](Value& r) { at(r, "chapter_scoring").as_map().set(Value("note"), Value("x")); },
         "spreadsheet chapter scoring profile is not approved"},
        {"source identity", [](Value& r) { at(r, "source_internal_id") = Value(37082); },
         "spreadsheet chapter source identity drift"},
        {"float units", [](Value& r) { at(at(r, "scoring_rules").items()[0], "score_units") = Value(10.0); },
         "spreadsheet chapter rule deep values differ from reviewed source"},
        {"score tenths", [](Value& r) { at(r, "score_tenths") = Value(20); },
         "spreadsheet chapter source rule weights differ from its maximum"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh record for each case, so that the faults do not add up and the message belongs
        // to this one alone.
        Value chapter = title_record();
        item.bend(chapter);
        EXPECT_EQ(refusal(chapter), item.message);
    }
    // A source rule bound to an assertion it does not hold.
    Value drifted = m_question;
    // Entry 7 is the title record's rule R08. The record still carries the unspoiled rule, so the
    // two differ as well, but the binding of the source rule is checked before the deep comparison
    // and gives the message.
    at(at(drifted, "reviewed_scoring_rules").items()[7], "native_condition_assertion_ids") =
        Value::list({Value::list({"Q020-S01-A099"})});
    write_bank(drifted);
    EXPECT_EQ(refusal(title_record()), "spreadsheet chapter native assertion binding drift");
    // The reviewed rule's logic is the rule language's "all"; the words a report shows are no stored value.
    for (const char* logic : {"并且", "单一", "any"}) {
        SCOPED_TRACE(logic);
        // Starts again from m_question and not from drifted, so the logic word is the single
        // difference.
        Value worded = m_question;
        at(at(worded, "reviewed_scoring_rules").items()[7], "logic") = Value(logic);
        write_bank(worded);
        EXPECT_EQ(refusal(title_record()), "spreadsheet chapter native condition mapping is incomplete");
    }
    // The bank now has no entry with question 20's id, which is the missing half of the message.
    write_bank(Value::map({{"id", "WPSSHEET-Q019"}}));
    EXPECT_EQ(refusal(title_record()), "spreadsheet chapter source question is missing or ambiguous");
    // Rules handed to the scorer must be the reviewed ones.
    write_bank(m_question);
    // The good bank has to be back before this, since the record is checked against it. The path
    // names a workbook this test never writes: the empty rule list is refused before the file
    // would matter.
    const WpsChapterSpreadsheetScorer scorer(title_record(), m_root.path());
    EXPECT_EQ(value_error_message([&] { scorer.score((m_root / "x.xlsx").string(), Value::list()); }, "scored"),
              "spreadsheet chapter supplied rules differ from its source profile");
}

TEST_F(ChapterSpreadsheet, DemoBankValidatesTheFourChapterRecords)
{
    // Without this the records would carry the rules of the fixture question, while the validation
    // below reads the demo bank.
    use_demo_question();
    // The internal ids do not rise with the chapter numbers: CH238 has 37521 and CH239 has 37520.
    // Entry k here belongs to entry k of rules.
    const std::pair<const char*, std::int64_t> records[] = {
        {"WPSSHEET-CH237", 37519}, {"WPSSHEET-CH238", 37521}, {"WPSSHEET-CH239", 37520}, {"WPSSHEET-CH240", 37522}};
    const std::vector<std::vector<std::string>> rules = {
        {"Q020-S01-R08"},
        {"Q020-S04-R16", "Q020-S04-R17", "Q020-S04-R18", "Q020-S04-R19"},
        {"Q020-S02-R10"},
        {"Q020-S05-R20", "Q020-S05-R21", "Q020-S05-R22", "Q020-S05-R23"}};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(records[k].first);
        const Value chapter = record(records[k].first, records[k].second, rules[k]);
        // The validator returns a list with one entry for each rule of the record, so the sizes
        // are 1, 4, 1 and 4.
        EXPECT_EQ(validate_spreadsheet_chapter_scoring(chapter, zedo::testing::demo_content_root()).items().size(),
                  rules[k].size());
    }
}

} // namespace
