/*
 * Checks the workbook-wide shape of the model: its keys and their order, sheet names, defined
 * names, print settings, theme, shared strings and related parts. Each test fills an `XlsxFixture`
 * and either reads it with `model_of` or, where the workbook must be turned down, compares the
 * message `model_refusal` returns. Much of it concerns input that is absent, malformed or
 * repeated, and which of these reads as null, as a default, as an empty block or as a refusal.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::office_relationship;
using testing::XlsxFixture;

// The smallest sheet body, for tests where the cells do not matter.
const char* const SHEET = "<sheetData/>";

// Returns the keys in the order the map holds them, which a canonical dump would lose by sorting
// them. The keys have to be texts, so this does not suit a map like the number formats, which is
// keyed by numbers.
std::vector<std::string> keys_of(const Value& map)
{
    std::vector<std::string> keys;
    for (const auto& entry : map.as_map()) {
        keys.push_back(entry.key.as_text());
    }
    return keys;
}

TEST(WorkbookModel, TopLevelAndSheetKeysInOrder)
{
    XlsxFixture fixture;
    fixture.sheet("成绩单", SHEET).attributes = " state=\"hidden\"";
    fixture.sheet("Data", SHEET);
    const Value model = testing::model_of(fixture);
    // The whole list is compared, so adding, removing or moving a key in the model fails here and
    // this list has to change with it.
    EXPECT_EQ(keys_of(model), (std::vector<std::string>{"schema_version", "workbook", "sheet_names", "sheet_order",
                                                        "sheets", "shared_strings", "shared_string_items", "styles",
                                                        "defined_names", "pivot_caches", "theme", "relationships"}));
    // The version is a number, not a text.
    EXPECT_EQ(model.get("schema_version")->as_int64(), 1);
    const Value& sheet = *model.get("sheets")->get("成绩单");
    EXPECT_EQ(keys_of(sheet), (std::vector<std::string>{"name",
                                                        "sheet_id",
                                                        "state",
                                                        "visible",
                                                        "relationship_id",
                                                        "part_name",
                                                        "raw_attributes",
                                                        "relationships",
                                                        "cells",
                                                        "rows",
                                                        "columns",
                                                        "sheet_format",
                                                        "merged_cells",
                                                        "freeze_panes",
                                                        "auto_filter",
                                                        "sort_state",
                                                        "conditional_formatting",
                                                        "data_validations",
                                                        "tables",
                                                        "drawings",
                                                        "charts",
                                                        "images",
                                                        "pivot_tables",
                                                        "hyperlinks",
                                                        "page_setup",
                                                        "page_margins",
                                                        "print_options",
                                                        "header_footer",
                                                        "sheet_properties",
                                                        "sheet_protection",
                                                        "print_area",
                                                        "print_titles"}));
    EXPECT_EQ(sheet.get("state")->as_text(), "hidden");
    // `visible` follows from the state: "hidden" makes it false, and "Data" below, which writes no
    // state, is visible.
    EXPECT_FALSE(sheet.get("visible")->as_bool());
    EXPECT_TRUE(model.get("sheets")->get("Data")->get("visible")->as_bool());
    // The order is the one the sheets are written in, not alphabetical.
    EXPECT_EQ(base::json::dumps_canonical(*model.get("sheet_order")), R"(["成绩单","Data"])");
    // The workbook writes no date setting, which reads as false and not as null.
    EXPECT_EQ(base::json::dumps_canonical(*model.get("workbook")->get("date_1904")), "false");
    EXPECT_TRUE(model.get("theme")->as_map().empty());
    // Without a styles part the block has every list empty and no custom formats.
    const Value& styles = *model.get("styles");
    // There is no "custom_number_formats" key in this list; it is added only when the workbook has
    // a styles part.
    EXPECT_EQ(keys_of(styles),
              (std::vector<std::string>{"raw_attributes", "number_formats", "fonts", "fills", "borders",
                                        "cell_style_xfs", "cell_xfs", "cell_styles", "differential_formats"}));
}

TEST(WorkbookModel, SheetNameRefusals)
{
    // Sheet names are compared without regard to case, and the message names the later of the two
    // sheets, as it is written.
    XlsxFixture duplicate;
    duplicate.sheet("Data", SHEET);
    duplicate.sheet("DATA", SHEET);
    EXPECT_EQ(testing::model_refusal(duplicate), "duplicate worksheet name: DATA");
    // Case folding is wider than lower-casing: ß folds to "ss", so "Straße" and "STRASSE" both
    // become "strasse". Lower-casing alone would leave "straße" and "strasse" and let the pair
    // through.
    XlsxFixture folded;
    folded.sheet("Straße", SHEET);
    folded.sheet("STRASSE", SHEET);
    EXPECT_EQ(testing::model_refusal(folded), "duplicate worksheet name: STRASSE");
    // An empty name is treated as a missing one.
    XlsxFixture unnamed;
    unnamed.sheet("", SHEET);
    EXPECT_EQ(testing::model_refusal(unnamed), "worksheet name is missing");
}

TEST(WorkbookModel, PrintRangesReadAbsolute)
{
    // A print range never moves: one program writes the print titles as 2:2, another as $2:$2.
    const struct {
        // The text of the defined name as a program stores it.
        const char* written;
        // What the sheet's print titles should read. Each row and column gets the `$` it lacks, so
        // A$1 becomes $A$1. Quotes go where the sheet name does not need them and stay for "A b",
        // which has a space. Areas joined by a comma are treated one by one, while an error value
        // or a formula such as OFFSET is left alone.
        const char* read;
    } cases[] = {
        {"'期评成绩'!2:2", "期评成绩!$2:$2"},
        {"'期评成绩'!$A$1:$F$104", "期评成绩!$A$1:$F$104"},
        {"'期评成绩'!A1:F104", "期评成绩!$A$1:$F$104"},
        {"'A b'!$A:$B,'A b'!1:1", "'A b'!$A:$B,'A b'!$1:$1"},
        {"'A b'!A$1", "'A b'!$A$1"},
        {"期评成绩!#REF!", "期评成绩!#REF!"},
        {"OFFSET(A!$A$1,0,0)", "OFFSET(A!$A$1,0,0)"},
    };
    for (const auto& c : cases) {
        XlsxFixture fixture;
        fixture.sheet("S", SHEET);
        // The `localSheetId` ties the name to sheet "S" by position. The sheet named inside the
        // range is not consulted, so the cases may name sheets this workbook does not have.
        fixture.workbook_children = std::string("<definedNames><definedName name=\"_xlnm.Print_Titles\" "
                                                "localSheetId=\"0\">") +
                                    c.written + "</definedName></definedNames>";
        EXPECT_EQ(testing::model_of(fixture).get("sheets")->get("S")->get("print_titles")->as_text(), c.read)
            << c.written;
    }
}

TEST(WorkbookModel, DefinedNamesSetPrintAreas)
{
    XlsxFixture fixture;
    fixture.sheet("A", SHEET);
    fixture.sheet("B", SHEET);
    // `localSheetId` counts sheets from 0 in workbook order, so 1 is "B". Two of the print areas
    // belong to no sheet: one has no `localSheetId` and the other gives 5 in a workbook of two
    // sheets.
    fixture.workbook_children =
        "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">B!$A$1:$C$9</definedName>"
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">'A'!$1:$1</definedName>"
        "<definedName name=\"_xlnm.Print_Area\">A!$A$1</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"5\">X</definedName>"
        "<definedName name=\"total\" hidden=\"1\"/></definedNames>";
    const Value model = testing::model_of(fixture);
    EXPECT_EQ(model.get("sheets")->get("B")->get("print_area")->as_text(), "B!$A$1:$C$9");
    // The print area without a `localSheetId` points into "A" but does not become that sheet's
    // print area; only the id decides. The one with id 5 is passed over without failing the read.
    EXPECT_TRUE(model.get("sheets")->get("A")->get("print_area")->is_null());
    // The sheet's copy is in the normal form, with the quotes dropped. The list of defined names
    // keeps the text as written, 'A'!$1:$1, as checked below.
    EXPECT_EQ(model.get("sheets")->get("A")->get("print_titles")->as_text(), "A!$1:$1");
    const Value& names = *model.get("defined_names");
    // All five stay in the list, including those that set nothing on a sheet. The test stops here
    // if the count is off, since the checks below index up to 4.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names.items()[1].get("value")->as_text(), "'A'!$1:$1");
    // A name without any text has an empty value, not a null one.
    EXPECT_EQ(names.items()[4].get("value")->as_text(), "");
    EXPECT_TRUE(names.items()[4].get("hidden")->as_bool());
    EXPECT_TRUE(names.items()[2].get("local_sheet_id")->is_null());
}

TEST(WorkbookModel, SheetSettings)
{
    XlsxFixture fixture;
    // Several settings are left out on purpose so that their defaults can be checked: the outline
    // properties, the column outline level, `fitToWidth`, margins, header and footer.
    fixture.sheet("S",
                  "<sheetPr codeName=\"Sheet1\"><tabColor rgb=\"FFFF0000\"/><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
                  "<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"1\" ySplit=\"2\" topLeftCell=\"B3\" "
                  "activePane=\"bottomRight\" state=\"frozen\"/></sheetView></sheetViews>"
                  "<sheetFormatPr defaultRowHeight=\"13.5\" baseColWidth=\"8\" outlineLevelRow=\"2\"/>"
                  "<cols><col min=\"1\" max=\"2\" width=\"12.5\" customWidth=\"1\" style=\"3\"/></cols>"
                  "<sheetData/><sheetProtection sheet=\"1\" sort=\"0\"/>"
                  "<mergeCells><mergeCell ref=\"C1:D1\"/><mergeCell ref=\"A1:B1\"/><mergeCell ref=\"\"/></mergeCells>"
                  "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\" display=\"site\"/><hyperlink ref=\"A2\" "
                  "location=\"S!A1\"/></hyperlinks><pageSetup paperSize=\"9\" orientation=\"landscape\" "
                  "fitToHeight=\"0\"/>",
                  office_relationship("rId1", "hyperlink", "https://example.test/", true));
    const Value sheet = *testing::model_of(fixture).get("sheets")->get("S");
    const Value& properties = *sheet.get("sheet_properties");
    EXPECT_EQ(properties.get("code_name")->as_text(), "Sheet1");
    EXPECT_EQ(properties.get("tab_color")->get("rgb")->as_text(), "FFFF0000");
    EXPECT_TRUE(properties.get("fit_to_page")->as_bool());
    // The markup has no `outlinePr`, yet the model supplies the element with its defaults, among
    // them summary rows below the detail.
    EXPECT_EQ(properties.get("outline")->get("tag")->as_text(), "outlinePr");
    EXPECT_TRUE(properties.get("outline")->get("summary_below")->as_bool());
    const Value& pane = *sheet.get("freeze_panes");
    EXPECT_EQ(pane.get("x_split")->as_float(), 1.0);
    EXPECT_EQ(pane.get("top_left_cell")->as_text(), "B3");
    EXPECT_EQ(sheet.get("sheet_format")->get("default_row_height")->as_float(), 13.5);
    EXPECT_EQ(sheet.get("sheet_format")->get("outline_level_row")->as_int64(), 2);
    // Only the row outline level is written; the column level falls back to 0.
    EXPECT_EQ(sheet.get("sheet_format")->get("outline_level_column")->as_int64(), 0);
    const Value& column = sheet.get("columns")->items().front();
    // One `col` element covers a range of columns and is read as a range, here 1 to 2.
    EXPECT_EQ(column.get("max")->as_int64(), 2);
    EXPECT_TRUE(column.get("custom_width")->as_bool());
    EXPECT_EQ(column.get("style_id")->as_int64(), 3);
    // The ranges come out sorted although C1:D1 is written first, and the one with an empty
    // reference is dropped.
    EXPECT_EQ(base::json::dumps_canonical(*sheet.get("merged_cells")), R"(["A1:B1","C1:D1"])");
    const Value& protection = *sheet.get("sheet_protection");
    EXPECT_TRUE(protection.get("sheet")->as_bool());
    // `sort` is written as "0" and `selectLockedCells` is not written at all; both read as false.
    EXPECT_FALSE(protection.get("sort")->as_bool());
    EXPECT_FALSE(protection.get("selectLockedCells")->as_bool());
    const Value& link = sheet.get("hyperlinks")->items().front();
    // The address is not in the sheet's markup. It comes from the relationship the link's `r:id`
    // names, which also says that the target is external.
    EXPECT_EQ(link.get("target")->as_text(), "https://example.test/");
    EXPECT_TRUE(link.get("is_external")->as_bool());
    // The second link has only a location inside the workbook and no relationship, so it is not
    // external.
    EXPECT_FALSE(sheet.get("hyperlinks")->items()[1].get("is_external")->as_bool());
    const Value& setup = *sheet.get("page_setup");
    EXPECT_EQ(setup.get("paper_size_name")->as_text(), "A4");
    // `fitToWidth` is not written, but `fitToPage` is on in the sheet properties, so the default
    // of 1 page takes effect. The written 0 for the height is kept: it means as many pages as
    // needed and must not be mistaken for a missing value.
    EXPECT_EQ(setup.get("effective_fit_to_width")->as_int64(), 1);
    EXPECT_EQ(setup.get("effective_fit_to_height")->as_int64(), 0);
    // Margins and header or footer that are not written are empty maps, not null.
    EXPECT_TRUE(sheet.get("page_margins")->as_map().empty());
    EXPECT_TRUE(sheet.get("header_footer")->as_map().empty());
}

TEST(WorkbookModel, PrintSettings)
{
    XlsxFixture fixture;
    // The bad footer margin, the paper size 2 and the absence of `fitToPage` each stand for a
    // value that has to read as null.
    fixture.sheet("S", "<sheetData/><printOptions gridLines=\"1\"/><pageMargins left=\"0.7\" right=\"0.7\" "
                       "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"x\"/><pageSetup paperSize=\"2\"/>"
                       "<headerFooter differentFirst=\"1\"><oddHeader>&amp;C&amp;P</oddHeader></headerFooter>");
    const Value sheet = *testing::model_of(fixture).get("sheets")->get("S");
    EXPECT_TRUE(sheet.get("print_options")->get("grid_lines")->as_bool());
    EXPECT_FALSE(sheet.get("print_options")->get("headings")->as_bool());
    EXPECT_EQ(sheet.get("page_margins")->get("left")->as_float(), 0.7);
    // A margin that is not a number is null, and the other margins are still read.
    EXPECT_TRUE(sheet.get("page_margins")->get("footer")->is_null());
    // Code 2 has no name in the model, unlike 9 in the test above, which reads as A4.
    EXPECT_TRUE(sheet.get("page_setup")->get("paper_size_name")->is_null());
    // Without `fitToPage` the page counts have no effect, so the effective value is null and not
    // the default of 1.
    EXPECT_TRUE(sheet.get("page_setup")->get("effective_fit_to_width")->is_null());
    const Value& header = *sheet.get("header_footer");
    // The XML escapes are resolved, while the header's own codes &C and &P are left as they are.
    EXPECT_EQ(header.get("odd_header")->as_text(), "&C&P");
    EXPECT_TRUE(header.get("even_footer")->is_null());
    // `scaleWithDoc` is on unless it is turned off, whereas a header or footer that is not written
    // is null.
    EXPECT_TRUE(header.get("scale_with_doc")->as_bool());
    EXPECT_TRUE(header.get("different_first")->as_bool());
}

TEST(WorkbookModel, ThemeAndSharedStrings)
{
    XlsxFixture fixture;
    fixture.sheet("S", SHEET);
    // Three shapes of shared string: plain text with spaces to be preserved, a formatted run
    // followed by a phonetic reading, and a phonetic reading alone.
    fixture.shared_strings =
        std::vector<std::string>{"<t xml:space=\"preserve\"> a </t>",
                                 "<r><rPr><b/></rPr><t>x</t></r><rPh><t>ignored</t></rPh>", "<rPh><t>ph</t></rPh>"};
    fixture.parts.push_back({"xl/theme/theme1.xml",
                             "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\">"
                             "<a:themeElements><a:clrScheme name=\"C\"><a:dk1><a:sysClr val=\"windowText\" "
                             "lastClr=\"000000\"/></a:dk1><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
                             "<a:hlink/></a:clrScheme></a:themeElements></a:theme>",
                             "application/vnd.openxmlformats-officedocument.theme+xml"});
    fixture.workbook_relationships = office_relationship("rIdTheme", "theme", "theme/theme1.xml");
    const Value model = testing::model_of(fixture);
    // The spaces around "a" survive. The phonetic text is left out next to a real run, giving "x"
    // and not "xignored", but is used when the string has nothing else.
    EXPECT_EQ(base::json::dumps_canonical(*model.get("shared_strings")), R"([" a ","x","ph"])");
    const Value& item = model.get("shared_string_items")->items()[1];
    // The index is the string's position in the table, which is how a cell refers to it.
    EXPECT_EQ(item.get("index")->as_int64(), 1);
    // The run's formatting is kept as a raw element tree, so bold is found by its tag and not by a
    // named property.
    EXPECT_EQ(
        item.get("runs")->items().front().get("properties")->get("children")->items().front().get("tag")->as_text(),
        "b");
    const Value& theme = *model.get("theme");
    EXPECT_EQ(theme.get("part_name")->as_text(), "xl/theme/theme1.xml");
    // Each colour holds the attributes of the element inside it, whichever kind that is, so the
    // system colour keeps both of its values. The empty `hlink` stays as an empty block. Keys are
    // in alphabetical order because of the canonical dump.
    EXPECT_EQ(base::json::dumps_canonical(*theme.get("colors")),
              R"({"accent1":{"val":"4472C4"},"dk1":{"lastClr":"000000","val":"windowText"},"hlink":{}})");
}

TEST(WorkbookModel, RelatedPartsWithoutMarkupAndMissingParts)
{
    XlsxFixture fixture;
    // The ids are chosen to disagree. "rId10" is a relationship no `tablePart` names and its part
    // is absent, "rId9" is named but has no relationship, and "rId3" leads to a pivot table that
    // is not in the package.
    fixture.sheet(
        "S", "<sheetData/><tableParts count=\"1\"><tablePart r:id=\"rId2\"/><tablePart r:id=\"rId9\"/></tableParts>",
        office_relationship("rId10", "table", "../tables/table2.xml") +
            office_relationship("rId2", "table", "../tables/table1.xml") +
            office_relationship("rId3", "pivotTable", "../pivotTables/none.xml"));
    fixture.parts.push_back({"xl/tables/table1.xml",
                             "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
                             "name=\"T1\" displayName=\"T1\" ref=\"A1:B3\"/>",
                             ""});
    const Value sheet = *testing::model_of(fixture).get("sheets")->get("S");
    const Value& tables = *sheet.get("tables");
    // One entry for each of the two table relationships: a relationship counts even if the markup
    // does not name it, and the dangling "rId9" adds nothing. The test stops here on another
    // count, as both items are indexed below.
    ASSERT_EQ(tables.size(), 2u);
    // "rId2" comes before "rId10", though the relationships are written the other way round and
    // sorting the ids as text would put "rId10" first.
    EXPECT_EQ(tables.items()[0].get("name")->as_text(), "T1");
    // A part that is not in the package leaves a short record with its name and relationship, so
    // the loss can be reported and the rest of the workbook still reads.
    EXPECT_EQ(base::json::dumps_canonical(tables.items()[1]),
              R"({"missing":true,"part_name":"xl/tables/table2.xml","relationship_id":"rId10"})");
    EXPECT_EQ(base::json::dumps_canonical(sheet.get("pivot_tables")->items()[0]),
              R"({"missing":true,"part_name":"xl/pivotTables/none.xml","relationship_id":"rId3"})");
}

TEST(WorkbookModel, RawElementDepthIsCapped)
{
    // Wraps the given number of nested elements in a data validation. Opening and closing tags
    // have to match in number, or the sheet would be refused as malformed XML and not for its
    // depth.
    const auto nested = [](int levels) {
        std::string xml;
        for (int i = 0; i < levels; ++i) {
            xml += "<x>";
        }
        for (int i = 0; i < levels; ++i) {
            xml += "</x>";
        }
        return "<sheetData/><dataValidations><dataValidation>" + xml + "</dataValidation></dataValidations>";
    };
    XlsxFixture fixture;
    // The limit is tested from both sides: 65 levels inside the validation are refused and 64 are
    // read. A check that is off by one fails one of the two.
    fixture.sheet("S", nested(65));
    EXPECT_EQ(testing::model_refusal(fixture), "OOXML element nesting exceeds model safety limit");
    // Only the body is replaced, so the nesting depth is the sole difference between the two
    // readings.
    fixture.sheets[0].body = nested(64);
    // An empty message means that the model was built without a refusal.
    EXPECT_EQ(testing::model_refusal(fixture), "");
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
