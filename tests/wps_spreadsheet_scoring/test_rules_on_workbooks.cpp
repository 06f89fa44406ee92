// Rules evaluated on a workbook saved by LibreOffice Calc (data/make_fixtures.sh): formulas, merged cells,
// number formats, header and footer, conditional formats and page settings, read through the workbook model.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/json.h"
#include "wps_spreadsheet_scoring/package_reader.h"
#include "wps_spreadsheet_scoring/rules.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;

// Finds the data folder from ZEDO_SOURCE_DIR, or from the current folder when the variable is
// unset; the tests must then run from the source root.
std::string data_file(const char* name)
{
    const char* source = std::getenv("ZEDO_SOURCE_DIR");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return std::string(source != nullptr ? source : ".") + "/tests/wps_spreadsheet_scoring/data/" + name;
}

TEST(RulesOnWorkbooks, LibreOfficeGrades)
{
    // Opened once; all cases read the same model.
    const XlsxPackage package(data_file("libreoffice_grades.xlsx"));
    struct Case {
        // The part of the rule's JSON that differs between cases, without braces, id or score
        // units.
        const char* fields;
        const char* status;
    };
    // Rules without an operator test for equality. B3 is not equal to 85.5 but passes "approx",
    // and true does not equal 1. A wildcard collects a list, so the colour is expected as a list
    // of one, and a sheet without charts gives [], which is correct. A cell or sheet that does not
    // exist is incomplete instead, even when the rule expects null or []. The literals use the
    // delimiter x because a formula such as "SUM(B3:C3)" contains the characters that would end a
    // plain raw string.
    const Case cases[] = {
        {R"x("selector": "sheets[\"成绩单\"].cells.B3.value", "expected": 85.5)x", "wrong"},
        {R"x("operator": "approx", "selector": "sheets[\"成绩单\"].cells.B3.value", "expected": 85.5)x", "correct"},
        {R"x("operator": "range", "selector": "sheets[\"成绩单\"].cells.C4.value", "expected": [88, 88.25])x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].cells.D3.formula", "expected": "SUM(B3:C3)")x", "correct"},
        {R"x("operator": "contains", "selector": "sheets[\"成绩单\"].cells.D8.formula", "expected": "IF(")x", "correct"},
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
            "differential_format", "fill", "background_color", "rgb"], "expected": ["FFFFC7CE"])x", "correct"},
        {R"x("operator": "contains", "selector": "sheets[\"成绩单\"].cells", "expected": "F8")x", "correct"},
        {R"x("operator": "relative_order", "selector": "sheet_order", "expected": ["成绩单", "统计"])x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].charts[*].title", "expected": [])x", "correct"},
        {R"x("selector": "sheets[\"成绩单\"].cells.Z99.value", "expected": null)x", "incomplete"},
        {R"x("selector": "sheets[\"不存在\"].merged_cells", "expected": [])x", "incomplete"},
    };
    for (const Case& c : cases) {
        // Completes the fragment to a whole rule, so the fields must not repeat id or score_units:
        // {"id": "R1", "score_units": 1, "selector": ..., "expected": ...}.
        const Value rule = base::json::parse(std::string(R"({"id": "R1", "score_units": 1, )") + c.fields + "}");
        // Only the status is compared; the fragment is printed on failure because all cases share
        // this line.
        EXPECT_EQ(evaluate_rule(package.model(), rule).get("status")->as_text(), c.status) << c.fields;
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
