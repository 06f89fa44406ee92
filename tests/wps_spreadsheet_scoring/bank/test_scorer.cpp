// The spreadsheet scorer on real packages: rule-list checks before the workbook is read, the order of rows,
// and a session that scores its candidate workbook with it.
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/safe_json.h"
#include "base/text.h"
#include "support/temp_dir.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/bank/engine.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/session_fixture.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::XlsxFixture;

Value json(const std::string& text)
{
    return base::json::parse(text);
}

// Builds the workbook most tests here share. B7 is stored as 5.0 to show that it equals an
// expected 5, C7 has a formula with its stored result, and the second sheet exists so that sheet
// order can be tested.
XlsxFixture grade_book()
{
    XlsxFixture fixture;
    fixture.sheet("成绩单", R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>姓名</t></is></c></row>)"
                            R"(<row r="7"><c r="B7"><v>5.0</v></c><c r="C7"><f>B7*2</f><v>10</v></c></row>)"
                            R"(</sheetData><mergeCells count="1"><mergeCell ref="A1:J1"/></mergeCells>)");
    fixture.sheet("Data", "<sheetData/>");
    return fixture;
}

// A factory that counts how often the workbook is opened.
PackageFactory counting_factory(int& opened)
{
    // The lambda keeps a reference to the caller's counter, so opened must live as long as the
    // scorer that holds this factory.
    return [&opened](const std::string& path) {
        ++opened;
        return std::make_unique<XlsxPackage>(path);
    };
}

TEST(Scorer, ScoresTheModelOfARealPackageInOrdinalOrder)
{
    testing::TempDir temp;
    const auto path = grade_book().write(temp.path());
    int opened = 0;
    const WpsSpreadsheetScorer scorer(counting_factory(opened));
    // The rules are listed out of order on purpose: R3 has ordinal 2, R2 has 1, R1 has 3 and R0
    // has 4. R1 gives its number as source_ordinal, which takes the place of ordinal. R0 expects
    // Data before the other sheet, the reverse of the workbook, so it is the one wrong row.
    const Value rules = json(R"([
        {"id": "R3", "ordinal": 2, "score_units": 50, "selector": "sheets[\"成绩单\"].cells[\"B7\"].value",
         "expected": 5},
        {"id": "R2", "ordinal": 1, "score_units": 50, "operator": "contains",
         "selector": "sheets[\"成绩单\"].merged_cells", "expected": "A1:J1"},
        {"id": "R1", "source_ordinal": 3, "score_units": 50, "operator": "contains",
         "selector": "sheets[\"成绩单\"].cells[\"C7\"].formula", "expected": "B7"},
        {"id": "R0", "ordinal": 4, "score_units": 50, "operator": "relative_order", "selector": "sheet_order",
         "expected": ["Data", "成绩单"]}
    ])");
    // Kept to show at the end that scoring sorts its rows without reordering or changing the
    // caller's list.
    const Value copy = rules;
    const Value result = scorer.score(path.string(), rules);
    // One opening serves the four rules: the model is not read again for each of them.
    EXPECT_EQ(opened, 1);
    std::vector<std::string> order;
    std::vector<std::string> statuses;
    for (const Value& row : result.get("rows")->items()) {
        order.push_back(row.get("rule_id")->as_text());
        statuses.push_back(row.get("status")->as_text());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"R2", "R3", "R1", "R0"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"correct", "correct", "correct", "wrong"}));
    // Three correct rows of 50 units give 150; the wrong one still counts in the maximum of 200.
    EXPECT_EQ(result.get("earned_units")->as_int64(), 150);
    EXPECT_EQ(result.get("max_units")->as_int64(), 200);
    EXPECT_TRUE(base::strict_equal(rules, copy));
}

// The scorer makes its rows' standard answers while the workbook is read; they are the rows' own: a given
// standard answer, else the expected value (a long one summarised), and a composite's from its own fields.
TEST(Scorer, RowsCarryTheStandardAnswersOfTheirRules)
{
    testing::TempDir temp;
    const auto path = grade_book().write(temp.path());
    std::string values;
    // Makes 99 sum formulas, from C2:I2 to C100:I100, one for each cell of C2:C100. The length is
    // the point: it makes the expected value of R2 long enough to be summarised.
    for (int row = 2; row <= 100; ++row) {
        values += (row == 2 ? "" : ", ") + std::string(R"({"operation": "sum", "range": "C)") + std::to_string(row) +
                  ":I" + std::to_string(row) + "\"}";
    }
    const Value rules = json(R"([
        {"id": "R1", "ordinal": 1, "score_units": 10, "selector": "sheets[\"成绩单\"].cells[\"B7\"].value",
         "expected": 5, "standard_answer": "B7 为 5"},
        {"id": "R2", "ordinal": 2, "score_units": 10, "operator": "cell_range_equals",
         "selector": "sheets[\"成绩单\"].cells", "expected": {"range": "C2:C100",
         "fields": [{"path": "formula", "operator": "formula_semantic", "values": [)" + values + R"(]}]}},
        {"id": "R3", "ordinal": 3, "score_units": 10, "operator": "all", "assertions": [
         {"selector": "sheets[\"成绩单\"].cells[\"B7\"].value", "expected": 5},
         {"selector": "sheet_names", "expected": ["成绩单"]}]},
        {"id": "R4", "ordinal": 4, "score_units": 10, "selector": "sheets[\"缺\"].name", "expected": "缺"}
    ])");
    // The ordinals run in list order here, so row i belongs to rule i in the loop below.
    const Value result = WpsSpreadsheetScorer().score(path.string(), rules);
    const auto& rows = result.get("rows")->items();
    ASSERT_EQ(rows.size(), 4U);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Value& rule = rules.items()[i];
        // A given standard answer wins over the expected value. R3 has neither at its top level,
        // only inside its assertions, so its row is compared with a null value. R4 names a sheet
        // that does not exist and still has to carry its standard answer.
        const Value* given = rule.get("standard_answer") != nullptr ? rule.get("standard_answer") : rule.get("expected");
        const Value expected = base::safe_json_value(given != nullptr ? *given : Value());
        EXPECT_TRUE(base::strict_equal(*rows[i].get("standard_answer"), expected)) << i;
    }
    EXPECT_EQ(rows[0].get("standard_answer")->as_text(), "B7 为 5");
    // A summarised value is a map with a digest in place of the long list, so the row stays small.
    EXPECT_TRUE(rows[1].get("standard_answer")->get("sha256") != nullptr);
}

TEST(Scorer, RefusesABadRuleListBeforeOpeningTheWorkbook)
{
    // Builds a rule that is valid in itself, so that a list made of these can be refused just for
    // its count, its duplicates or its total.
    const auto rule = [](const char* id, int ordinal, long units) {
        return std::string(R"({"id": ")") + id + R"(", "ordinal": )" + std::to_string(ordinal) +
               R"(, "score_units": )" + std::to_string(units) + R"(, "selector": "a", "expected": 1})";
    };
    std::string many;
    // The 257 rules have distinct ids and ordinals and one unit each, which leaves their number as
    // the single fault.
    for (int i = 1; i <= 257; ++i) {
        many.append(i == 1 ? "" : ",").append(rule(base::concat("R", std::to_string(i)).c_str(), i, 1));
    }
    struct Case {
        std::string rules;
        const char* message;
    };
    // Most lists here break one rule of the list check. The overflow case adds 1 to 2147483647,
    // the largest signed 32-bit number, so each score is acceptable alone and the sum is not. The
    // selector a..b has an empty key between its dots, which shows that selectors are parsed
    // before scoring starts.
    const Case cases[] = {
        {"{}", "rules must be a list or tuple"},
        {"[]", "rules must contain at least one scoring rule"},
        {"[" + many + "]", "scoring rule count exceeds the supported limit"},
        {"[" + rule("A", 1, 1) + "," + rule("A", 2, 1) + "]", "duplicate scoring rule id: A"},
        {"[" + rule("A", 1, 1) + "," + rule("B", 1, 1) + "]", "duplicate scoring rule ordinal: 1"},
        {"[" + rule("A", 1, 2147483647) + "," + rule("B", 2, 1) + "]", "score total overflow"},
        {R"([{"id": "A", "score_units": 1, "selector": "a", "expected": 1}])",
         "rule ordinal must be an integer from 1 through 1000000"},
        {R"([{"id": "A", "ordinal": 1, "score_units": 1, "selector": "a..b", "expected": 1}])",
         "selector dictionary key must be a non-empty string"},
    };
    int opened = 0;
    const WpsSpreadsheetScorer scorer(counting_factory(opened));
    for (const Case& c : cases) {
        // The path does not exist, so a check that came after opening the workbook would fail with
        // another error than the one expected.
        EXPECT_EQ(testing::value_error_message([&] { scorer.score("/nonexistent/book.xlsx", json(c.rules)); }, "ok"),
                  c.message);
    }
    // The factory was not called for any of the cases.
    EXPECT_EQ(opened, 0);
}

TEST(Scorer, PackageErrorsPassThrough)
{
    testing::TempDir temp;
    const auto path = temp.path() / "bad.xlsx";
    // The rule list below is valid, so the file is what fails. The package error must reach the
    // caller with its own type, and not turn into a row that scores nothing.
    testing::write_file(path, "not a zip");
    const WpsSpreadsheetScorer scorer;
    EXPECT_THROW(scorer.score(path.string(), json(R"([{"id": "A", "ordinal": 1, "score_units": 1,
                                                       "selector": "a", "expected": 1}])")),
                 XlsxPackageError);
}

TEST(Scorer, ASessionScoresItsCandidateWorkbook)
{
    testing::QuestionAssets assets;
    // The rules must be in the question before the session is made from it below.
    assets.question.as_map().set("scoring_rules", json(R"([
            {"id": "r1", "step_id": "s1", "ordinal": 1, "score_units": 100,
             "selector": "sheets[\"成绩单\"].cells.B7.value", "expected": 5},
            {"id": "r2", "step_id": "s2", "ordinal": 2, "score_units": 100,
             "selector": "sheets[\"成绩单\"].cells.B8.value", "expected": 5}
        ])"));
    SessionOptions options;
    options.asset_root = assets.asset_root;
    options.scorer = wps_spreadsheet_workbook_scorer();
    const auto session = make_session<WpsSpreadsheetSession>(assets.work_root, assets.question, std::move(options));
    // Extraction comes first because it puts the candidate workbook in place; the test then swaps
    // that file.
    session->extract_resources();
    const auto candidate = session->candidate_workbook_path();
    std::filesystem::remove(candidate);
    // The replacement takes the folder and file name of the removed workbook, since the session
    // looks for its candidate under that path.
    XlsxFixture::write(grade_book().builder(), candidate.parent_path(), candidate.filename().string());
    const Value result = session->score();
    // B7 holds 5 and earns its 100 units. B8 is not in the sheet, so r2 earns nothing and is
    // counted as incomplete.
    EXPECT_EQ(result.get("earned_units")->as_int64(), 100);
    EXPECT_EQ(result.get("incomplete_count")->as_int64(), 1);
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
