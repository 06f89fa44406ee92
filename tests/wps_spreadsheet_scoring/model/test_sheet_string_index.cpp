// Cells told apart by their string index alone, for a comparison that leaves `value_raw` out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::XlsxFixture;

std::string json_of(const Value& value)
{
    return base::json::dumps_canonical(value);
}

// The keys of the cells `for_each_differing_item` visits.
std::vector<std::string> visited_cells(const SheetModel& first, const SheetModel& second, bool string_index_ignored)
{
    std::vector<std::string> visited;
    EXPECT_TRUE(for_each_differing_item(
        &first, &second, false,
        [&](const std::string& key, const Value*, const Value*) {
            visited.push_back(key);
            return true;
        },
        string_index_ignored));
    return visited;
}

// A workbook of one sheet "S" whose first row holds these cells, with these shared strings (and styles part).
std::filesystem::path string_sheet(const testing::TempDir& dir, const std::vector<std::string>& strings,
                                   const std::string& cells, const char* name,
                                   const std::optional<std::string>& styles = std::nullopt)
{
    XlsxFixture fixture;
    fixture.shared_strings = strings;
    fixture.styles = styles;
    fixture.sheet("S", "<sheetData><row r=\"1\">" + cells + "</row></sheetData>");
    return fixture.write(dir.path(), name);
}

// A caller that leaves `value_raw` out is not shown a shared-string cell whose bytes differ only in the index of
// a string both tables hold the same (their records differ in `value_raw` alone); another string still shows.
TEST(SheetCells, CellsDifferingOnlyInTheirStringIndex)
{
    testing::TempDir dir;
    // A1 names "x" in both (index 0, then 1), B1 names "y", then "z", C1 is written the same.
    const XlsxPackage one(
        string_sheet(dir, {"<t>x</t>", "<t>y</t>"},
                     R"(<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1"><v>5</v></c>)", "one.xlsx"));
    const XlsxPackage two(
        string_sheet(dir, {"<t>z</t>", "<t>x</t>"},
                     R"(<c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c><c r="C1"><v>5</v></c>)", "two.xlsx"));
    const SheetModel& first = *one.model().sheet("S");
    const SheetModel& second = *two.model().sheet("S");
    Value a1 = *first.cell("A1");
    Value other_a1 = *second.cell("A1");
    EXPECT_NE(json_of(a1), json_of(other_a1));
    a1.as_map().set("value_raw", Value());
    other_a1.as_map().set("value_raw", Value());
    EXPECT_EQ(json_of(a1), json_of(other_a1));
    for (const bool ignored : {false, true}) {
        const std::vector<std::string> visited = visited_cells(first, second, ignored);
        const std::vector<std::string> shown =
            ignored ? std::vector<std::string>{"B1"} : std::vector<std::string>{"A1", "B1"};
        EXPECT_EQ(visited, shown);
        const std::vector<ItemAgainst> found = items_against(first, &second, false, {"A1", "B1", "C1"}, ignored);
        EXPECT_EQ(found[0].same, ignored);
        EXPECT_EQ(found[0].record.has_value(), !ignored);
        EXPECT_FALSE(found[1].same);
        EXPECT_TRUE(found[2].same);
    }
}

// Under different default cell formats no cell reads alike, not even under a format both write the same, so
// neither shortcut lets one pass: a caller reads a cell's format against its workbook's default one.
TEST(SheetCells, StringIndexShortcutNeedsTheSameDefaultFormat)
{
    testing::TempDir dir;
    const auto styles = [](const char* alignment) {
        return std::string("<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                           "<fills><fill><patternFill patternType=\"none\"/></fill></fills>"
                           "<borders><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                           "<cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                           "<cellXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\">") +
               alignment + "</xf><xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>";
    };
    const XlsxPackage one(string_sheet(dir, {"<t>x</t>"},
                                       R"(<c r="A1" s="1" t="s"><v>0</v></c><c r="C1" s="1"><v>5</v></c>)", "one.xlsx",
                                       styles("")));
    const XlsxPackage two(string_sheet(dir, {"<t>z</t>", "<t>x</t>"},
                                       R"(<c r="A1" s="1" t="s"><v>1</v></c><c r="C1" s="1"><v>5</v></c>)", "two.xlsx",
                                       styles("<alignment horizontal=\"center\"/>")));
    const SheetModel& first = *one.model().sheet("S");
    const SheetModel& second = *two.model().sheet("S");
    for (const bool ignored : {false, true}) {
        const std::vector<std::string> visited = visited_cells(first, second, ignored);
        EXPECT_EQ(visited, (std::vector<std::string>{"A1", "C1"}));
        const std::vector<ItemAgainst> found = items_against(first, &second, false, {"A1", "C1"}, ignored);
        EXPECT_FALSE(found[0].same);
        EXPECT_TRUE(found[0].record.has_value());
        EXPECT_FALSE(found[1].same);
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
