// Rules evaluated on workbooks saved by LibreOffice Calc (data/make_fixtures.sh):
// formulas, merged cells, number formats, header and footer, conditional formats, page settings and tables,
// read through the workbook model.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/json.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/rules/rules.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;

// Runs rules against real spreadsheet packages, to check that the paths and value kinds offered by
// the workbook model fit what the rule language expects. Two tests open a stored workbook and walk
// a table of rule fields and statuses. The other two compare two ways of getting the same data:
// cell records fetched together against one by one, and a cell map summarised from the model's
// view against the map built whole. That last test writes its own small workbooks to a temporary
// folder, since it needs cells with and without styles.
std::string data_file(const char* name)
{
    return (zedo::testing::source_path("tests/wps_spreadsheet_scoring/data") / name).string();
}

// The fields are JSON members without braces. expect_statuses puts them behind an id and a score,
// so they must not be empty or begin with a comma.
struct Case {
    const char* fields;
    const char* status;
};

// Evaluates each case's rule fields on the workbook's model and checks the row status.
template <std::size_t N> void expect_statuses(const char* workbook, const Case (&cases)[N])
{
    // Opened once and used for all the cases, so they are evaluated on the same package.
    const XlsxPackage package(data_file(workbook));
    for (const Case& c : cases) {
        const Value rule = base::json::parse(std::string(R"({"id": "R1", "score_units": 1, )") + c.fields + "}");
        EXPECT_EQ(evaluate_rule(package.model(), rule).get("status")->as_text(), c.status) << c.fields;
    }
}

// Covers cell values, formulas, number formats, page settings and conditional formats of one
// workbook.
TEST(RulesOnWorkbooks, LibreOfficeGrades)
{
    // Equals does not match the cell number with the JSON number 85.5, while approx does, so rules
    // on fractional cell values need approx or range. The top margin does match 1.0 by equals. A
    // logical cell is true and not 1. The path with a wildcard yields a list, so its single colour
    // is expected as ["FFFFC7CE"]. An absent cell such as Z99 is incomplete even when null is
    // expected: missing is not the same as null.
    const Case cases[] = {
        {R"x("selector": "sheets[\"成绩单\"].cells.B3.value", "expected": 85.5)x", "wrong"},
        {R"x("operator": "approx", "selector": "sheets[\"成绩单\"].cells.B3.value", "expected": 85.5)x", "correct"},
        {R"x("operator": "range", "selector": "sheets[\"成绩单\"].cells.C4.value", "expected": [88, 88.25])x",
         "correct"},
        {R"x("selector": "sheets[\"成绩单\"].cells.D3.formula", "expected": "SUM(B3:C3)")x", "correct"},
        {R"x("operator": "contains", "selector": "sheets[\"成绩单\"].cells.D8.formula", "expected": "IF(")x",
         "correct"},
        {R"x("selector": "sheets[\"成绩单\"].cells.D8.value", "expected": "良")x", "correct"},
        {R"x("selector": "sheets[\"统计\"].cells.A3.value", "expected": true)x", "correct"},
        {R"x("selector": "sheets[\"统计\"].cells.A3.value", "expected": 1)x", "wrong"},
        {R"x("operator": "contains", "selector": "sheets[\"成绩单\"].merged_cells", "expected": "A1:F1")x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].cells.E3.style.number_format.is_percent", "expected": true)x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].cells.E3.style.number_format.decimal_places", "expected": 2)x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].cells.B9.style.number_format.currency_symbol", "expected": "CNY")x",
         "correct"},
        {R"x("selector": "sheets[\"成绩单\"].header_footer.odd_header", "expected": "&C成绩单")x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].page_setup.orientation", "expected": "landscape")x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].page_margins.top", "expected": 1.0)x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].conditional_formatting[0].raw_attributes.sqref", "expected": "B3:C6")x",
         "correct"},
        {R"x("selector": ["sheets", "成绩单", "conditional_formatting", {"wildcard": true}, "rules", {"index": 0},
            "differential_format", "fill", "background_color", "rgb"], "expected": ["FFFFC7CE"])x",
         "correct"},
        {R"x("operator": "contains", "selector": "sheets[\"成绩单\"].cells", "expected": "F8")x", "correct"},
        {R"x("operator": "relative_order", "selector": "sheet_order", "expected": ["成绩单", "统计"])x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].charts[*].title", "expected": [])x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].cells.Z99.value", "expected": null)x", "incomplete"},
        {R"x("selector": "sheets[\"不存在\"].merged_cells", "expected": [])x", "incomplete"},
    };
    expect_statuses("libreoffice_grades.xlsx", cases);
}

// Covers tables and the operators that work on cell ranges. For those the selector names the cell
// map, and the range sits inside the expected value.
TEST(RulesOnWorkbooks, LibreOfficeTable)
{
    // formula_equals accepts a formula typed in lower case with a leading equals sign. The table
    // is A1:C5 with its header in row 1, so the record rules take A2:C5, which is 4 rows and gives
    // the record count of 4. The same rows are in ascending order by column B but not by C, so the
    // sort rule is seen to answer both ways. B2:C5 lies within A1:C5, so the table covers it.
    const Case cases[] = {
        {R"x("selector": "sheets[\"销售表\"].tables[0].ref", "expected": "A1:C5")x", "correct"},
        {R"x("selector": "sheets[\"销售表\"].tables[0].columns[*].name", "expected": ["地区", "季度", "销售额"])x",
         "correct"},
        {R"x("operator": "contains", "selector": "sheets[\"销售表\"].tables[*].display_name", "expected": "销售明细")x",
         "correct"},
        {R"x("operator": "formula_equals", "selector": "sheets[\"销售表\"].cells.E2.formula",
            "expected": "=sum(c2:c5)")x",
         "correct"},
        {R"x("operator": "cell_range_equals", "selector": "sheets[\"销售表\"].cells", "expected": {"range": "E2:E2",
            "fields": [{"path": "formula", "operator": "formula_semantic",
                        "value": {"operation": "sum", "range": "C2:C5"}}]})x",
         "correct"},
        {R"x("operator": "cell_range_unique_records", "selector": "sheets[\"销售表\"].cells",
            "expected": {"range": "A2:C5", "record_count": 4})x",
         "correct"},
        {R"x("operator": "cell_range_sorted_by", "selector": "sheets[\"销售表\"].cells",
            "expected": {"range": "A2:C5", "keys": [{"column": "B", "direction": "ascending"}]})x",
         "correct"},
        {R"x("operator": "cell_range_sorted_by", "selector": "sheets[\"销售表\"].cells",
            "expected": {"range": "A2:C5", "keys": [{"column": "C", "direction": "ascending"}]})x",
         "wrong"},
        {R"x("operator": "cell_range_covers", "selector": "sheets[\"销售表\"].tables[0].ref", "expected": "B2:C5")x",
         "correct"},
    };
    expect_statuses("libreoffice_tables.xlsx", cases);
}

// Guards the batch call against the single call, both in what a record holds and in where it
// stands in the result.
TEST(RulesOnWorkbooks, BatchedCellRecordsAreTheSingleRecords)
{
    const XlsxPackage package(data_file("libreoffice_grades.xlsx"));
    const SheetModel& sheet = *package.model().sheet("成绩单");
    // The references are out of sheet order, with D3 twice and Z99 absent. A batch that sorted its
    // input, merged duplicates or dropped missing cells would return records at the wrong places.
    const std::vector<std::string> references = {"D3", "A1", "Z99", "B3", "D3"};
    const auto records = sheet.cells(references);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(records.size(), references.size());
    for (std::size_t i = 0; i < references.size(); ++i) {
        const auto single = sheet.cell(references[i]);
        // Stops the test if one side has a record and the other has none, so the comparison below
        // never dereferences an empty result.
        ASSERT_EQ(records[i].has_value(), single.has_value()) << references[i];
        if (single) {
            EXPECT_TRUE(base::strict_equal(*records[i], *single)) << references[i];
        }
    }
    // Index 2 is Z99: an absent cell keeps its place as an empty entry.
    EXPECT_FALSE(records[2].has_value());
}

// A rule that answers with a whole cell map summarises it from the model's view without making every record;
// the summary is the one of the map made whole: cut after a first cell that cannot be fingerprinted (a styled
// cell), a fingerprint of every cell (shared formulas included) when all can, and the full form of a small map.
TEST(RulesOnWorkbooks, CellMapAnswersFromTheViewAreThoseOfTheWholeMap)
{
    // Builds 12 rows of 6 columns, 72 cells in all. Columns A to E of a row hold the same digit,
    // row * 7 % 10, so row 3 holds 1.
    std::string rows;
    for (int row = 1; row <= 12; ++row) {
        rows += "<row r=\"" + std::to_string(row) + "\">";
        for (const char column : std::string("ABCDEF")) {
            const std::string ref = column + std::to_string(row);
            // Column F shares one formula: F1 carries its text and the range F1:F12, and the rows
            // below refer to it by the index 0 alone. Their formulas therefore have to be derived
            // before a record or a fingerprint can be right.
            rows += column == 'F' ? (row == 1 ? "<c r=\"F1\"><f t=\"shared\" ref=\"F1:F12\" si=\"0\">A1+B1</f><v>3</v></c>"
                                             : "<c r=\"" + ref + "\"><f t=\"shared\" si=\"0\"/><v>3</v></c>")
                                  : "<c r=\"" + ref + "\"><v>" + std::to_string(row * 7 % 10) + "</v></c>";
        }
        rows += "</row>";
    }
    // Large is meant to be summarised, while Small has just two cells, one number and one text,
    // and stays in full form.
    const std::pair<const char*, std::string> sheets[] = {
        {"Large", "<sheetData>" + rows + "</sheetData>"},
        {"Small", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"str\"><v>x</v></c></row></sheetData>"},
    };
    // Both sheets are checked without and with a styles part, as styled cells change how the
    // summary of the large map ends.
    for (const bool styled : {false, true}) {
        testing::XlsxFixture fixture;
        for (const auto& [name, body] : sheets) {
            fixture.sheet(name, body);
        }
        if (styled) {
            fixture.styles = "<fonts><font><sz val=\"11\"/></font></fonts><fills><fill/></fills><borders><border/>"
                             "</borders><cellStyleXfs><xf/></cellStyleXfs><cellXfs><xf/></cellXfs>";
        }
        // Declared before the package, so it is destroyed after it and the folder outlives the
        // reader of the file inside.
        const zedo::testing::TempDir folder;
        const XlsxPackage package(fixture.write(folder.path()));
        // The plain value of the whole workbook, the reference that the view is measured against.
        const Value whole = package.workbook_model();
        for (const char* sheet : {"Large", "Small"}) {
            // A cell map is not equal to 0, so the rule cannot be correct. The status does not
            // matter here: the rule serves to bring the map into the candidate answer.
            const Value rule = base::json::parse(std::string(R"({"id": "R1", "score_units": 1, "selector": "sheets[\")") +
                                                 sheet + R"(\"].cells", "expected": 0})");
            // The row is a temporary that ends with this statement, so the answer is copied into a
            // value. A reference to it would dangle.
            const Value from_view = *evaluate_rule(package.model(), rule).get("candidate_answer");
            const Value from_whole = *evaluate_rule(whole, rule).get("candidate_answer");
            EXPECT_TRUE(base::strict_equal(from_view, from_whole))
                << sheet << (styled ? " styled: " : ": ") << base::json::dumps_canonical(from_view) << " vs "
                << base::json::dumps_canonical(from_whole);
            // The name is a C string, so it is turned into a std::string to compare the text and
            // not the pointers.
            if (std::string(sheet) == "Large") {
                // The length counts all 12 × 6 = 72 cells, even in the styled pass, where the
                // summary is cut after the first cell.
                EXPECT_EQ(from_view.get("length")->as_int64(), 72);
                // The fingerprint is present exactly when the cells are unstyled. Without this
                // check, the view and the whole map could agree while both lacked it.
                EXPECT_EQ(from_view.get("sha256") != nullptr, !styled);
            }
        }
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
