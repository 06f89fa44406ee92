// Cells and rows read straight from their bytes: the plain forms are read without a tree, every other form is
// declined, and either way the model's records are exactly those of the tree.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/model/cell_scan.h"
#include "wps_spreadsheet_scoring/model/model_json.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::XlsxFixture;

// The scan test binds x14ac to this URI in its index and the record test declares it on sheetData,
// so x14ac:mark gets the same expanded name in both.
const std::string X14AC = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac";
// The record test binds sr to this URI and tr to NS_REL. As written, sr:id and tr:id are two
// names; once the strict URI is rewritten to NS_REL they are one, which is what the last table
// entry depends on.
const std::string STRICT_REL = "http://purl.oclc.org/ooxml/officeDocument/relationships";

// One row of the table that both tests share: the first test checks the plain flag, the second
// compares the records whatever the flag says.
struct CellCase {
    const char* label;
    std::string cell; // one `c` element with the reference A<n>, n its place in the table + 1
    bool plain;       // read straight from its bytes
};

// The order is part of the data. Each reference holds its own place, and the record test rebuilds
// it from the index, so a case put in the middle means renumbering those after it. A3 and A22 are
// also looked up by name at the end of that test.
std::vector<CellCase> cell_cases()
{
    return {
        {"number", "<c r=\"A1\"><v>12.5</v></c>", true},
        {"shared string with style", "<c r=\"A2\" s=\"1\" t=\"s\"><v>0</v></c>", true},
        {"formula with references",
         "<c r=\"A3\" t=\"str\"><f>IF(B1&gt;0,&quot;&lt;&amp;&apos;&quot;,&#x4E2D;&#25991;)</f><v>&lt;&amp;</v></c>",
         true},
        {"formula attributes and an empty value", "<c r=\"A4\"><f t=\"array\" ref=\"A4:A5\" aca='0'>B4</f><v/></c>",
         true},
        {"empty formula", "<c r=\"A5\"><f/><v>0</v></c>", true},
        {"prefixed attribute and spaced markup", "<c r = 'A6' x14ac:mark=\"a&amp;b\" ><v >1</v ><f\n>C1</f\t></c >",
         true},
        {"first value and formula win, text between children",
         "<c r=\"A7\">lead<v>1</v> <v>2</v><f>B1</f><f>B2</f>tail</c>", true},
        {"empty element", "<c r=\"A8\" t=\"n\"/>", true},
        {"boolean", "<c r=\"A9\" t=\"b\"><v>TRUE</v></c>", true},
        {"inline string", "<c r=\"A10\" t=\"inlineStr\"><is><t>内联</t></is></c>", false},
        {"prefixed child", "<c r=\"A11\"><x:v>3</x:v></c>", false},
        {"namespace declared on the cell", "<c r=\"A12\" xmlns:q=\"urn:q\" q:n=\"1\"><v>4</v></c>", false},
        {"default namespace on a value", "<c r=\"A13\"><v xmlns=\"urn:other\">5</v></c>", false},
        {"comment", "<c r=\"A14\"><!-- note --><v>6</v></c>", false},
        {"character data section", "<c r=\"A15\" t=\"str\"><v><![CDATA[<7>]]></v></c>", false},
        {"carriage return", "<c r=\"A16\" t=\"str\"><v>a\r\nb</v></c>", false},
        {"tab in an attribute", "<c r=\"A17\" x14ac:n=\"a\tb\"><v>8</v></c>", false},
        {"reserved prefix", "<c r=\"A18\" t=\"str\"><v xml:space=\"preserve\"> 9 </v></c>", false},
        {"element inside a value", "<c r=\"A19\"><v>1<x:u/>0</v></c>", false},
        {"unknown child", "<c r=\"A20\"><extLst/><v>11</v></c>", false},
        {"processing instruction", "<c r=\"A21\"><?pi data?><v>12</v></c>", false},
        {"prefix of a strict namespace", "<c r=\"A22\" sr:id=\"rId1\"><v>13</v></c>", true},
        {"two names made one by the strict rewrite", "<c r=\"A23\" sr:id=\"1\" tr:id=\"2\"><v>14</v></c>", false},
    };
}

// Puts each case in a row of its own, index 0 becoming row 1. The extra attributes go on the first
// row only; one namespace declaration there is enough to leave the whole sheet without an index.
std::string rows_of(const std::vector<CellCase>& cases, const std::string& first_row_extra)
{
    std::string rows;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string extra = i == 0 ? first_row_extra : "";
        rows += "<row r=\"" + std::to_string(i + 1) + "\" spans=\"1:1\" x14ac:dyDescent=\"0.25\"" + extra + ">" +
                cases[i].cell + "</row>";
    }
    return rows;
}

TEST(CellScan, PlainFormsAreReadAndOthersDeclined)
{
    // The index is filled by hand, with no package behind it. Here sr already maps to NS_REL, the
    // same URI as tr, so the cell with both sr:id and tr:id ends up with a repeated attribute name
    // and is declined, while sr:id alone is read.
    SheetIndex index;
    index.default_main = true;
    index.prefixes = {
        {"x14ac", X14AC}, {"x", std::string(NS_MAIN)}, {"sr", std::string(NS_REL)}, {"tr", std::string(NS_REL)}};
    CellScanner scanner(index);
    for (const CellCase& c : cell_cases()) {
        // A null pointer is how the scanner declines a cell; nothing is thrown.
        EXPECT_EQ(scanner.cell(c.cell) != nullptr, c.plain) << c.label;
    }
    const CellParts* parts =
        scanner.cell("<c r=\"B1\" x14ac:mark='&lt;1&gt;'><f t=\"shared\" si=\"0\">A1&amp;1</f></c>");
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->attributes.size(), 2u);
    // Index 0 is r, since attributes keep their written order. The prefix is replaced by its URI
    // in braces, and the entities in the single-quoted value are decoded.
    EXPECT_EQ(parts->attributes[1].name, "{" + X14AC + "}mark");
    EXPECT_EQ(parts->attributes[1].value, "<1>");
    EXPECT_EQ(parts->formula, "A1&1");
    // A cell with no v element has no value at all, which differs from an empty one.
    EXPECT_FALSE(parts->value.has_value());
    ASSERT_EQ(parts->formula_attributes.size(), 2u);
    EXPECT_EQ(parts->formula_attributes[0].value, "shared");

    Attributes row;
    ASSERT_TRUE(scanner.row("<row r=\"3\" x14ac:dyDescent=\"0.3\">", row));
    EXPECT_EQ(row.size(), 2u);
    // A self-closed row is read like an opening tag.
    EXPECT_TRUE(scanner.row("<row r=\"4\"/>", row));
    // The xml prefix is declined on a row just as it is inside a cell.
    EXPECT_FALSE(scanner.row("<row r=\"5\" xml:lang=\"zh\">", row));
    // Without the main namespace as the default, unprefixed children are not the cell's values.
    index.default_main = false;
    // A new scanner is built from the changed index, so the result does not depend on whether the
    // earlier one would notice the change.
    EXPECT_EQ(CellScanner(index).cell("<c r=\"A1\"><v>1</v></c>"), nullptr);
}

// The same cells in two sheets: one indexed (read from the bytes where it can be), one that a namespace
// declaration on a row makes the model read from its tree. Every record of the two must be the same.
TEST(CellScan, RecordsAreThoseOfTheTree)
{
    const std::vector<CellCase> cases = cell_cases();
    const std::string declarations = " xmlns:x14ac=\"" + X14AC + "\" xmlns:x=\"" + std::string(NS_MAIN) +
                                     "\" xmlns:sr=\"" + STRICT_REL + "\" xmlns:tr=\"" + std::string(NS_REL) + "\"";
    // The same table in the transitional and in the strict main namespace.
    for (const std::string& default_namespace : {std::string(), " xmlns=\"" + std::string(NS_MAIN_STRICT) + "\""}) {
        XlsxFixture fixture;
        // Style 1 must exist because A2 uses s="1", and its shared string index 0 needs the single
        // entry below.
        fixture.styles = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/></numFmts>"
                         "<cellXfs count=\"2\"><xf/><xf numFmtId=\"164\"/></cellXfs>";
        fixture.shared_strings = std::vector<std::string>{"<t>甲</t>"};
        const std::string table = "<sheetData" + default_namespace + declarations + ">";
        fixture.sheet("Bytes", table + rows_of(cases, "") + "</sheetData>");
        fixture.sheet("Tree", table + rows_of(cases, " xmlns:u=\"urn:unused\"") + "</sheetData>");
        testing::TempDir dir;
        const XlsxPackage package(fixture.write(dir.path()));
        // These checks prove that the two sheets take different routes. If both were indexed, or
        // neither, the comparisons below would pass without testing anything.
        ASSERT_NE(package.sheet_index("xl/worksheets/sheet1.xml"), nullptr) << default_namespace;
        ASSERT_EQ(package.sheet_index("xl/worksheets/sheet2.xml"), nullptr) << default_namespace;
        // The strict main namespace has to count as the main one too, or every cell in the second
        // pass would be declined.
        ASSERT_TRUE(package.sheet_index("xl/worksheets/sheet1.xml")->default_main) << default_namespace;
        const SheetModel& bytes = *package.model().sheet("Bytes");
        const SheetModel& tree = *package.model().sheet("Tree");
        // Declined cells are counted as well: being declined changes how a cell is read, not
        // whether it is in the model.
        ASSERT_EQ(bytes.cell_count(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string key = std::to_string(i + 1);
            const std::string reference = "A" + key;
            EXPECT_EQ(workbook_model_json(*bytes.cell(reference)), workbook_model_json(*tree.cell(reference)))
                << cases[i].label << default_namespace;
            EXPECT_EQ(workbook_model_json(*bytes.row(key)), workbook_model_json(*tree.row(key))) << cases[i].label;
        }
        // Named, hexadecimal and decimal references are all decoded: &#x4E2D; gives 中 and &#25991;
        // gives 文.
        EXPECT_EQ(bytes.cell("A3")->get("formula")->as_text(), "IF(B1>0,\"<&'\",中文)");
        // The sheet declares sr with the strict URI, yet the record's key carries NS_REL.
        EXPECT_EQ(bytes.cell("A22")->get("raw_attributes")->get("{" + std::string(NS_REL) + "}id")->as_text(), "rId1");
        // The loop asks only for references it expects. Comparing the whole maps also catches an
        // entry that one sheet has and the other lacks.
        const Value whole_bytes = bytes.to_value();
        const Value whole_tree = tree.to_value();
        EXPECT_EQ(workbook_model_json(*whole_bytes.get("cells")), workbook_model_json(*whole_tree.get("cells")));
        EXPECT_EQ(workbook_model_json(*whole_bytes.get("rows")), workbook_model_json(*whole_tree.get("rows")));
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
