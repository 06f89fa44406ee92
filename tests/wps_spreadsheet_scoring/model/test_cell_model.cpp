/*
 * Builds small workbooks in memory, reads them into the model and checks the records that come out
 * for cells and rows. Most tests go through one path: a helper writes the XML of a cell, a fixture
 * wraps it in a workbook, and the record is then read from the sheet's map by its reference. The
 * checks cover how a raw value gets its type, how number formats turn numbers into dates, how
 * shared formulas reach their followers, and what stays in the record when the input is malformed.
 * The last test skips the workbook and calls the attribute reader directly.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "wps_spreadsheet_scoring/package/model_xml.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::XlsxFixture;

// Cell formats: 0 General, 1 the built-in date 14, 2 a custom yyyy-mm-dd, 3 a four-section text code, 4 an id
// without a built-in code.
const char* const STYLES =
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"0;0;0;@\"/></numFmts>"
    "<fonts><font><b/><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"/></fill></fills><borders><border/></borders>"
    "<cellXfs><xf/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"166\"/><xf numFmtId=\"7\"/></cellXfs>";

// The parts are pasted in without escaping, so the caller must pass attributes with their quotes
// and an inner text that is already valid XML, such as &amp; for an ampersand.
std::string cell(const std::string& ref, const std::string& attributes, const std::string& inner)
{
    return "<c r=\"" + ref + "\" " + attributes + ">" + inner + "</c>";
}

// The content goes into row 1 of a single sheet, so a test that needs several rows builds its own
// fixture. The properties text is placed in the workbook as given, which is how a test switches to
// the 1904 date system.
Value cells_of(const std::string& row_content, bool with_styles = true, const std::string& properties = {})
{
    XlsxFixture fixture;
    fixture.sheet("S", "<sheetData><row r=\"1\">" + row_content + "</row></sheetData>");
    // There are two shared strings, so indexes 0 and 1 are valid. The second is made of two
    // formatted runs, which must be joined to "ab".
    fixture.shared_strings = std::vector<std::string>{"<t>甲</t>", "<r><rPr><b/></rPr><t>a</t></r><r><t>b</t></r>"};
    if (with_styles) {
        fixture.styles = STYLES;
    }
    fixture.workbook_properties = properties;
    // The model is a temporary that dies with this statement, so the cells are returned by value
    // and not as a reference or pointer into it.
    return *testing::model_of(fixture).get("sheets")->get("S")->get("cells");
}

// Decimals get a label and keep their digits, so 1.50 becomes Decimal(1.50). A number held as a
// decimal thus cannot pass for an integer in a comparison.
std::string json_of(const Value& value)
{
    if (value.is_decimal()) {
        return "Decimal(" + value.as_decimal().to_sci_string() + ")";
    }
    return base::json::dumps_canonical(value);
}

// The value and the numeric type are written as json_of prints them: a text carries its own
// quotes, and a missing value is the bare word null.
struct TypingCase {
    std::string xml;
    const char* value_type;
    std::string value;
    std::string numeric_type;
};

TEST(CellModel, TypesValuesByKind)
{
    // A bad value does not change the type of the cell: a shared string with index 7 or x stays a
    // shared string with a null value. A boolean is false for any of the texts here except TRUE,
    // and also without a value. A cell with no content is blank, but an empty v element with type
    // n is a number with a null value. An unknown type is read as a number, and a number that
    // cannot be read, even for one leading space, keeps its text and is marked invalid.
    const TypingCase cases[] = {
        {cell("A1", "t=\"b\"", "<v>TRUE</v>"), "boolean", "true", "null"},
        {cell("A1", "t=\"b\"", "<v>yes</v>"), "boolean", "false", "null"},
        {cell("A1", "t=\"b\"", ""), "boolean", "false", "null"},
        {cell("A1", "t=\"s\"", "<v>0</v>"), "shared_string", "\"甲\"", "null"},
        {cell("A1", "t=\"s\"", "<v>1</v>"), "shared_string", "\"ab\"", "null"},
        {cell("A1", "t=\"s\"", "<v>7</v>"), "shared_string", "null", "null"},
        {cell("A1", "t=\"s\"", "<v>x</v>"), "shared_string", "null", "null"},
        {cell("A1", "t=\"inlineStr\"", "<is><t>hi</t></is>"), "inline_string", "\"hi\"", "null"},
        {cell("A1", "t=\"e\"", "<v>#DIV/0!</v>"), "error", "\"#DIV/0!\"", "null"},
        {cell("A1", "t=\"str\"", "<f>A2&amp;\"x\"</f><v>ax</v>"), "string", "\"ax\"", "null"},
        {cell("A1", "t=\"d\"", "<v>2024-01-02T00:00:00</v>"), "date", "\"2024-01-02T00:00:00\"", "null"},
        {cell("A1", "", ""), "blank", "null", "null"},
        {cell("A1", "t=\"n\"", "<v></v>"), "number", "null", "null"},
        {cell("A1", "", "<v>1.50</v>"), "number", "Decimal(1.50)", "\"decimal\""},
        {cell("A1", "", "<v>007</v>"), "number", "7", "\"integer\""},
        {cell("A1", "", "<v>-12</v>"), "number", "-12", "\"integer\""},
        // Integers either side of the 64-bit boundary, and a negative zero, keep their exact value.
        {cell("A1", "", "<v>-0</v>"), "number", "0", "\"integer\""},
        {cell("A1", "", "<v>+999999999999999999</v>"), "number", "999999999999999999", "\"integer\""},
        {cell("A1", "", "<v>-0009223372036854775808</v>"), "number", "-9223372036854775808", "\"integer\""},
        {cell("A1", "", "<v>9223372036854775808</v>"), "number", "9223372036854775808", "\"integer\""},
        {cell("A1", "", "<v>-123456789012345678901</v>"), "number", "-123456789012345678901", "\"integer\""},
        {cell("A1", "", "<v>1e5</v>"), "number", "Decimal(1E+5)", "\"decimal\""},
        {cell("A1", "", "<v>abc</v>"), "number", "\"abc\"", "\"invalid\""},
        {cell("A1", "", "<v> 1</v>"), "number", "\" 1\"", "\"invalid\""},
        {cell("A1", "t=\"zz\"", "<v>3</v>"), "number", "3", "\"integer\""},
    };
    for (const auto& c : cases) {
        // The map needs a name of its own because the next line keeps a reference into it.
        const Value cells = cells_of(c.xml);
        const Value& a1 = *cells.get("A1");
        EXPECT_EQ(a1.get("value_type")->as_text(), c.value_type) << c.xml;
        EXPECT_EQ(json_of(*a1.get("value")), c.value) << c.xml;
        EXPECT_EQ(json_of(*a1.get("numeric_type")), c.numeric_type) << c.xml;
    }
}

TEST(CellModel, OversizedNumbersStayText)
{
    // A number of 1001 digits is too large to convert, so the record keeps the text and sets a
    // flag. The cell has a date format, yet it stays a number without a date value, since there is
    // no number to make a date from.
    const std::string digits(1001, '9');
    const Value a1 = *cells_of(cell("A1", "s=\"1\"", "<v>" + digits + "</v>")).get("A1");
    EXPECT_EQ(a1.get("value")->as_text(), digits);
    EXPECT_TRUE(a1.get("numeric_is_oversized")->as_bool());
    EXPECT_EQ(a1.get("numeric_type")->as_text(), "integer");
    EXPECT_EQ(a1.get("value_type")->as_text(), "number");
    EXPECT_TRUE(a1.get("date_value")->is_null());
    // The size is judged by the exponent as well as by the digits written: this text is seven
    // characters long but its exponent of 10001 is too large.
    const Value huge = *cells_of(cell("A1", "", "<v>1e10001</v>")).get("A1");
    EXPECT_TRUE(huge.get("numeric_is_oversized")->as_bool());
    EXPECT_EQ(huge.get("value")->as_text(), "1e10001");
}

// The fictional date is text for a day that no calendar has, so it is kept apart from the real
// date value. Both are written as json_of prints them.
struct DateCase {
    const char* serial;
    const char* style;
    std::string date_value;
    bool leap_day;
    std::string fictional;
};

TEST(CellModel, DateSerials)
{
    // In the 1900 system serial 1 is 1 January 1900, and the fraction is the part of the day:
    // 59.75 is 28 February at 0.75 * 24 = 18 hours. Serial 60 is 29 February 1900, which never
    // existed, so it has a null date value and fills the fictional field instead. From 61 on the
    // serials give real dates again. 3000000 lies beyond the year 9999 and gives no date at all.
    const DateCase cases[] = {
        {"1", "1", "\"1900-01-01T00:00:00\"", false, "null"},
        {"59.75", "1", "\"1900-02-28T18:00:00\"", false, "null"},
        {"60.25", "1", "null", true, "\"1900-02-29T06:00:00\""},
        {"61", "2", "\"1900-03-01T00:00:00\"", false, "null"},
        {"45000.5", "2", "\"2023-03-15T12:00:00\"", false, "null"},
        {"3000000", "2", "null", false, "null"},
    };
    for (const auto& c : cases) {
        const Value a1 =
            *cells_of(cell("A1", std::string("s=\"") + c.style + "\"", std::string("<v>") + c.serial + "</v>"))
                 .get("A1");
        // The date format alone makes the type, so even the serials without a real date are typed
        // as dates and keep their serial number.
        EXPECT_EQ(a1.get("value_type")->as_text(), "date") << c.serial;
        EXPECT_EQ(json_of(*a1.get("date_value")), c.date_value) << c.serial;
        EXPECT_EQ(a1.get("date_is_excel_leap_day")->as_bool(), c.leap_day) << c.serial;
        EXPECT_EQ(json_of(*a1.get("date_fictional_value")), c.fictional) << c.serial;
        EXPECT_FALSE(a1.get("date_serial")->is_null()) << c.serial;
        EXPECT_TRUE(a1.get("style")->get("number_format")->get("is_date")->as_bool());
    }
    // With the 1904 system serial 0 is 1 January 1904, so the same number means another day than
    // in the 1900 system.
    const Value epoch = *cells_of(cell("A1", "s=\"1\"", "<v>0</v>"), true, "<workbookPr date1904=\"1\"/>").get("A1");
    EXPECT_EQ(epoch.get("date_value")->as_text(), "1904-01-01T00:00:00");
    // Text cells are never dates; a general cell is a number; a missing styles part leaves style null.
    EXPECT_EQ(cells_of(cell("A1", "s=\"1\" t=\"str\"", "<v>5</v>")).get("A1")->get("value_type")->as_text(), "string");
    EXPECT_EQ(cells_of(cell("A1", "s=\"4\"", "<v>5</v>"))
                  .get("A1")
                  ->get("style")
                  ->get("number_format")
                  ->get("kind")
                  ->as_text(),
              "general");
    // The cell still names format 1, but without a styles part nothing says that this is a date,
    // so it stays a number.
    const Value plain = *cells_of(cell("A1", "s=\"1\"", "<v>5</v>"), false).get("A1");
    EXPECT_EQ(plain.get("value_type")->as_text(), "number");
    EXPECT_TRUE(plain.get("style")->is_null());
}

TEST(CellModel, StylesAreEvaluatedPerCell)
{
    // Five cells in one row, each meeting the styles in its own way: a text, a negative number, a
    // format index past the end, an index that is no number, and a boolean.
    const Value cells = cells_of(cell("A1", "s=\"3\" t=\"s\"", "<v>0</v>") + cell("B1", "s=\"3\"", "<v>-2</v>") +
                                 cell("C1", "s=\"9\"", "<v>1</v>") + cell("D1", "s=\"x\"", "<v>1</v>") +
                                 cell("E1", "s=\"3\" t=\"b\"", "<v>1</v>"));
    const Value& text_format = *cells.get("A1")->get("style")->get("number_format");
    EXPECT_EQ(text_format.get("selection_kind")->as_text(), "text");
    // Sections are counted from 0. In "0;0;0;@" the text section is the fourth, so its index is 3,
    // and the negative number in B1 takes the second, index 1.
    EXPECT_EQ(text_format.get("selected_section_index")->as_int64(), 3);
    const Value& negative = *cells.get("B1")->get("style")->get("number_format");
    EXPECT_EQ(negative.get("selected_section_index")->as_int64(), 1);
    // There are only formats 0 to 4, so index 9 finds no style, but the id is kept as written. An
    // id that is not a number, as in D1, is lost and becomes null.
    EXPECT_TRUE(cells.get("C1")->get("style")->is_null());
    EXPECT_EQ(cells.get("C1")->get("style_id")->as_int64(), 9);
    EXPECT_TRUE(cells.get("D1")->get("style_id")->is_null());
    // A boolean cell shares the unevaluated record.
    EXPECT_EQ(cells.get("E1")->get("style")->get("number_format")->get("selection_kind")->as_text(), "default");
    EXPECT_TRUE(cells.get("E1")->get("style")->get("font")->get("bold")->as_bool());
}

TEST(CellModel, RowsAndCellKeys)
{
    XlsxFixture fixture;
    // The first cell has no reference, a3 is written twice, and two of the rows have a missing or
    // unreadable number.
    fixture.sheet("S", "<sheetData><row r=\"3\" ht=\"20.5\" customHeight=\"1\" hidden=\"true\"><c><v>1</v></c>"
                       "<c r=\"a3\"><v>2</v></c><c r=\"a3\"><v>3</v></c></row><row><c r=\"B4\"/></row>"
                       "<row r=\"x\"/></sheetData>");
    const Value sheet = *testing::model_of(fixture).get("sheets")->get("S");
    const Value& cells = *sheet.get("cells");
    // The cell without a reference gets no entry and the two a3 records share one, which leaves a3
    // and B4. The later a3 wins, and the key keeps the lower case of the file.
    EXPECT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells.get("a3")->get("value")->as_int64(), 3);
    EXPECT_EQ(cells.get("a3")->get("reference")->as_text(), "a3");
    const Value& rows = *sheet.get("rows");
    // The row without r is keyed "2" by position; the row with a bad r is keyed "3" and replaces row 3.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.get("2")->get("index")->is_null());
    EXPECT_TRUE(rows.get("3")->get("index")->is_null());
    EXPECT_EQ(rows.get("3")->get("raw_attributes")->get("r")->as_text(), "x");

    // In the first sheet the record of row 3 was replaced by the row with the bad number, so its
    // attributes are read here from a sheet that has that row alone.
    fixture.sheets[0].body = "<sheetData><row r=\"3\" ht=\"20.5\" customHeight=\"1\" hidden=\"true\"/></sheetData>";
    const Value row = *testing::model_of(fixture).get("sheets")->get("S")->get("rows")->get("3");
    EXPECT_EQ(row.get("index")->as_int64(), 3);
    EXPECT_EQ(row.get("height")->as_float(), 20.5);
    EXPECT_TRUE(row.get("hidden")->as_bool());
    EXPECT_TRUE(row.get("custom_height")->as_bool());
    // Attributes that the row does not write get defaults: not collapsed, and outline level 0.
    EXPECT_FALSE(row.get("collapsed")->as_bool());
    EXPECT_EQ(row.get("outline_level")->as_int64(), 0);
}

TEST(CellModel, SharedFormulas)
{
    const std::string shared = "t=\"shared\"";
    XlsxFixture fixture;
    // C2 is a complete master with two followers, C4 inside its range and C5 one row below it.
    // Each of the other cells breaks the sharing in one way, and the table further down names the
    // reason expected for it.
    fixture.sheet("S", "<sheetData><row r=\"2\">" +
                           cell("C2", "", "<f " + shared + " ref=\"C2:C4\" si=\"0\">A2+$B$1</f>") +
                           "</row><row r=\"4\">" + cell("C4", "", "<f " + shared + " si=\"0\"/>") +
                           cell("D4", "", "<f " + shared + " si=\"1\"/>") + cell("E4", "", "<f " + shared + "/>") +
                           cell("F4", "", "<f " + shared + " si=\"x\"/>") +
                           cell("G4", "", "<f " + shared + " ref=\"G4:G5\" si=\"2\">1</f>") +
                           cell("H4", "", "<f " + shared + " ref=\"H4:H5\" si=\"2\">2</f>") +
                           cell("I4", "", "<f " + shared + " ref=\"J1:J2\" si=\"3\">3</f>") +
                           cell("K4", "", "<f " + shared + " ref=\"K4:K5\" si=\"4\"></f>") + "</row><row r=\"5\">" +
                           cell("C5", "", "<f " + shared + " si=\"0\"/>") +
                           cell("G5", "", "<f " + shared + " si=\"2\"/>") + "</row></sheetData>");
    const Value cells = *testing::model_of(fixture).get("sheets")->get("S")->get("cells");
    const Value& master = *cells.get("C2");
    EXPECT_EQ(master.get("formula")->as_text(), "A2+$B$1");
    EXPECT_EQ(json_of(*master.get("formula_master")), R"({"range":"C2:C4","reference":"C2","shared_index":0})");
    // C4 is two rows below the master, so the relative A2 moves to A4 while the absolute $B$1
    // stays. The raw formula is null because the follower's own element has no text.
    EXPECT_EQ(cells.get("C4")->get("formula")->as_text(), "A4+$B$1");
    EXPECT_EQ(cells.get("C4")->get("formula_master")->get("reference")->as_text(), "C2");
    EXPECT_TRUE(cells.get("C4")->get("formula_raw")->is_null());
    // When two cells claim the same index, neither is trusted: G4 and H4 both fail, and so does
    // their follower G5. I4 fails because the range it declares, J1:J2, does not contain the cell
    // itself.
    const std::pair<const char*, const char*> incomplete[] = {
        {"C5", "outside_master_range"}, {"D4", "missing_master"},       {"E4", "missing_shared_index"},
        {"F4", "invalid_shared_index"}, {"G4", "duplicate_master"},     {"H4", "duplicate_master"},
        {"G5", "duplicate_master"},     {"I4", "invalid_master_range"}, {"K4", "missing_master_formula"}};
    for (const auto& [ref, reason] : incomplete) {
        const Value& c = *cells.get(ref);
        EXPECT_TRUE(c.get("formula")->is_null()) << ref;
        EXPECT_TRUE(c.get("formula_incomplete")->as_bool()) << ref;
        EXPECT_EQ(c.get("formula_incomplete_reason")->as_text(), reason) << ref;
    }
    // The text that the cell itself wrote is still in the raw field, although the resolved formula
    // is null.
    EXPECT_EQ(cells.get("G4")->get("formula_raw")->as_text(), "1");
}

// A reference written twice keeps its later record, and only that record decides whether the cell takes part
// in a shared formula.
TEST(CellModel, RepeatedReferenceDecidesSharedFormulaByItsLastRecord)
{
    const std::string shared = "t=\"shared\"";
    XlsxFixture fixture;
    fixture.sheet("S", "<sheetData><row r=\"1\">" + cell("A1", "", "<f " + shared + " ref=\"A1:A3\" si=\"0\">B1</f>") +
                           "</row><row r=\"2\">" + cell("A2", "", "<f " + shared + " si=\"0\"/>") +
                           cell("A2", "", "<v>5</v>") + "</row><row r=\"3\">" + cell("A3", "", "<v>6</v>") +
                           cell("A3", "", "<f " + shared + " si=\"0\"/>") + "</row></sheetData>");
    const Value cells = *testing::model_of(fixture).get("sheets")->get("S")->get("cells");
    // The later record of A2 is a plain value, so the cell drops out of the sharing without being
    // marked incomplete.
    EXPECT_TRUE(cells.get("A2")->get("formula")->is_null());
    EXPECT_TRUE(cells.get("A2")->get("formula_master")->is_null());
    EXPECT_FALSE(cells.get("A2")->get("formula_incomplete")->as_bool());
    EXPECT_EQ(json_of(*cells.get("A2")->get("value")), "5");
    // Here the order is the other way round and the follower comes last, so A3 gets the master's
    // formula moved down two rows, from B1 to B3.
    EXPECT_EQ(cells.get("A3")->get("formula")->as_text(), "B3");
    EXPECT_EQ(cells.get("A3")->get("formula_master")->get("reference")->as_text(), "A1");
}

// Raw attributes come in the byte order of their names, whatever order the tag wrote them in and however many
// there are; of two equal names (made so by the strict-namespace rewrite) the later value stays, in the place of
// the first.
TEST(CellModel, RawAttributesInNameOrder)
{
    std::vector<std::string> many_names;
    // Gives the 20 names from t down to a, so the input is in exactly the reverse of the expected
    // order and is longer than sixteen.
    for (char c = 't'; c >= 'a'; --c) {
        many_names.push_back(std::string(1, c));
    }
    const struct {
        const char* label;
        std::vector<std::string> names;
        std::vector<std::string> values;
        std::string expected;
    } cases[] = {
        {"none", {}, {}, ""},
        {"in order", {"r", "s", "t"}, {"A1", "1", "s"}, "r=A1 s=1 t=s "},
        {"reversed", {"t", "s", "r"}, {"s", "1", "A1"}, "r=A1 s=1 t=s "},
        {"shared prefix", {"rb", "r", "ra"}, {"3", "1", "2"}, "r=1 ra=2 rb=3 "},
        {"repeated name", {"t", "r", "t"}, {"n", "A1", "s"}, "r=A1 t=s "},
        {"more than sixteen", many_names, many_names,
         "a=a b=b c=c d=d e=e f=f g=g h=h i=i j=j k=k l=l m=m n=n o=o p=p q=q r=r s=s t=t "},
    };
    for (const auto& c : cases) {
        std::vector<formats::XmlAttribute> attributes;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            attributes.push_back({c.names[i], c.values[i]});
        }
        const Value record = raw_attributes(Attributes(attributes));
        // Joining the entries in the order in which the map yields them lets one comparison check
        // names, values and order, and an extra or lost entry shows up as well.
        std::string order;
        for (const auto& entry : record.as_map()) {
            order += entry.key.as_text() + "=" + entry.value.as_text() + " ";
        }
        EXPECT_EQ(order, c.expected) << c.label;
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
