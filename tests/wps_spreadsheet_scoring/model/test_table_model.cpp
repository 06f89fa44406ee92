/*
 * Reads one sheet's filters, sort state, conditional formats, validations and tables from short
 * pieces of worksheet markup. Each test hands its markup to `sheet_of`, which builds a workbook
 * around it and returns the model's block for that sheet. Much of what is checked is how an
 * attribute that was not written reads: as null, as a default or as an empty block.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::office_relationship;
using testing::XlsxFixture;

// Holds a single differential format, so a rule's `dxfId` of 0 resolves and any higher one does
// not.
const char* const STYLES =
    "<dxfs><dxf><fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf></dxfs>";

// The body follows an empty `sheetData`, so callers pass only elements that come after it. `rels`
// holds the sheet's relationships and `parts` the parts they lead to; a body that uses an `r:id`
// needs both.
Value sheet_of(const std::string& body, const std::string& rels = {},
               const std::vector<testing::FixturePart>& parts = {})
{
    XlsxFixture fixture;
    fixture.sheet("S", "<sheetData/>" + body, rels);
    fixture.styles = STYLES;
    fixture.parts = parts;
    return *testing::model_of(fixture).get("sheets")->get("S");
}

TEST(TableModel, FiltersAndSortState)
{
    const Value none = sheet_of("");
    // A sheet without a filter or sorting has empty maps for them, not nulls, so callers can look
    // up keys without a check first.
    EXPECT_TRUE(none.get("auto_filter")->as_map().empty());
    EXPECT_TRUE(none.get("sort_state")->as_map().empty());
    // The sort state stands beside the filter here, not inside it, and still has to be found.
    const Value sheet_level = sheet_of("<autoFilter ref=\"A1:C9\"/><sortState ref=\"A2:C9\">"
                                       "<sortCondition ref=\"B2:B9\" descending=\"1\"/></sortState>");
    EXPECT_TRUE(sheet_level.get("sort_state")->get("conditions")->items().front().get("descending")->as_bool());
    const Value filtered = sheet_of(
        "<autoFilter ref=\"A1:C9\"><filterColumn colId=\"0\"><filters blank=\"1\"><filter val=\"x\"/>"
        "<dateGroupItem year=\"2024\" dateTimeGrouping=\"year\"/></filters></filterColumn>"
        "<filterColumn colId=\"1\" showButton=\"0\"><customFilters and=\"1\"><customFilter operator=\"greaterThan\" "
        "val=\"5\"/></customFilters></filterColumn><filterColumn colId=\"2\"><dynamicFilter type=\"aboveAverage\" "
        "val=\"4.5\"/></filterColumn><sortState ref=\"A2:A9\"><sortCondition ref=\"A2:A9\"/></sortState></autoFilter>"
        "<sortState ref=\"B2:B9\"/>");
    const Value& filter = *filtered.get("auto_filter");
    const Value& first = filter.get("filter_columns")->items()[0];
    // A filter column that does not write `showButton` shows its button; the second column turns
    // it off with "0".
    EXPECT_TRUE(first.get("show_button")->as_bool());
    EXPECT_TRUE(first.get("filters")->get("blank")->as_bool());
    // The blank flag and the date group sit in the same element as the value "x" but are kept
    // apart from the list of values.
    EXPECT_EQ(base::json::dumps_canonical(*first.get("filters")->get("values")), R"(["x"])");
    // The year stays text, unlike the dynamic filter's value below, which becomes a number.
    EXPECT_EQ(first.get("filters")->get("date_groups")->items().front().get("year")->as_text(), "2024");
    // Each column has a key for every kind of filter checked here, and the kinds it does not use
    // are null.
    EXPECT_TRUE(first.get("custom_filters")->is_null());
    const Value& second = filter.get("filter_columns")->items()[1];
    EXPECT_FALSE(second.get("show_button")->as_bool());
    EXPECT_TRUE(second.get("custom_filters")->get("and")->as_bool());
    const Value& third = filter.get("filter_columns")->items()[2];
    EXPECT_EQ(third.get("dynamic_filter")->get("type")->as_text(), "aboveAverage");
    EXPECT_EQ(third.get("dynamic_filter")->get("value")->as_float(), 4.5);
    // The filter's own sort state wins over the sheet's.
    EXPECT_EQ(filtered.get("sort_state")->get("ref")->as_text(), "A2:A9");
    // A condition that does not write `descending` sorts ascending.
    EXPECT_FALSE(filtered.get("sort_state")->get("conditions")->items().front().get("descending")->as_bool());
}

TEST(TableModel, ConditionalFormatsAndValidations)
{
    const Value sheet = sheet_of(
        "<conditionalFormatting sqref=\"A1:A9\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
        "operator=\"greaterThan\"><formula>5</formula><formula/></cfRule><cfRule type=\"top10\" dxfId=\"4\" "
        "rank=\"3\" bottom=\"1\"/><cfRule type=\"dataBar\"><dataBar><color rgb=\"FF638EC6\"/></dataBar></cfRule>"
        "</conditionalFormatting><dataValidations><dataValidation sqref=\"B1\" allowBlank=\"1\"><formula1>1</formula1>"
        "</dataValidation><dataValidation type=\"list\" operator=\"equal\" sqref=\"C1\"/></dataValidations>");
    const Value& rules = *sheet.get("conditional_formatting")->items().front().get("rules");
    // `dxfId` 0 is resolved, so the rule carries the format itself and not just its number.
    EXPECT_EQ(rules.items()[0].get("differential_format")->get("fill")->get("background_color")->get("rgb")->as_text(),
              "FFFFC7CE");
    // The empty `<formula/>` keeps its place as an empty text. Dropping it would shift the
    // formulas after it.
    EXPECT_EQ(base::json::dumps_canonical(*rules.items()[0].get("formulas")), R"(["5",""])");
    EXPECT_TRUE(rules.items()[0].get("above_average")->is_null());
    // The number 4 is kept as written even though the list has one entry; only the resolved format
    // is null.
    EXPECT_EQ(rules.items()[1].get("dxf_id")->as_int64(), 4);
    EXPECT_TRUE(rules.items()[1].get("differential_format")->is_null());
    EXPECT_TRUE(rules.items()[1].get("bottom")->as_bool());
    // A data bar names no differential format and takes its colour from its own element.
    EXPECT_TRUE(rules.items()[2].get("dxf_id")->is_null());
    EXPECT_EQ(rules.items()[2].get("data_bar")->get("color")->get("rgb")->as_text(), "FF638EC6");
    const Value& validations = *sheet.get("data_validations");
    // The first validation writes neither a type nor an operator, and gets the defaults "none" and
    // "between".
    EXPECT_EQ(validations.items()[0].get("type")->as_text(), "none");
    EXPECT_EQ(validations.items()[0].get("operator")->as_text(), "between");
    EXPECT_EQ(validations.items()[0].get("formula1")->as_text(), "1");
    // A formula that is not written is null, in contrast to the empty text of a written but empty
    // one.
    EXPECT_TRUE(validations.items()[0].get("formula2")->is_null());
    EXPECT_TRUE(validations.items()[0].get("allow_blank")->as_bool());
    EXPECT_EQ(validations.items()[1].get("type")->as_text(), "list");
}

TEST(TableModel, Tables)
{
    // The table is reached in three steps that have to agree: the `r:id` in the body, the
    // relationship of that id, and the part name. The target is relative to the worksheet's
    // folder, so "../tables/table1.xml" leads to "xl/tables/table1.xml".
    const Value sheet = sheet_of(
        "<tableParts><tablePart r:id=\"rId1\"/></tableParts>",
        office_relationship("rId1", "table", "../tables/table1.xml"),
        {{"xl/tables/table1.xml",
          "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" name=\"表1\" "
          "displayName=\"表1\" ref=\"A1:B5\" totalsRowShown=\"0\"><autoFilter ref=\"A1:B5\"/><tableColumns>"
          "<tableColumn id=\"1\" name=\"姓名\"/><tableColumn id=\"2\" name=\"分数\" totalsRowFunction=\"sum\"/>"
          "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showRowStripes=\"1\"/></table>",
          ""}});
    const Value& table = sheet.get("tables")->items().front();
    EXPECT_EQ(table.get("display_name")->as_text(), "表1");
    EXPECT_EQ(table.get("id")->as_int64(), 1);
    EXPECT_FALSE(table.get("totals_row_shown")->as_bool());
    // This is the table's own filter; the sheet around it has none.
    EXPECT_EQ(table.get("auto_filter")->get("ref")->as_text(), "A1:B5");
    EXPECT_EQ(table.get("columns")->items()[1].get("totals_row_function")->as_text(), "sum");
    EXPECT_EQ(table.get("style")->get("name")->as_text(), "TableStyleMedium2");
    EXPECT_TRUE(table.get("style")->get("show_row_stripes")->as_bool());
    // Only the row stripes are written in the style; a flag left out reads as false.
    EXPECT_FALSE(table.get("style")->get("show_first_column")->as_bool());
    EXPECT_EQ(table.get("raw")->get("tag")->as_text(), "table");
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
