/*
 * Generates exam-like workbooks for the xlsx benchmark and runs shell commands for it.
 * write_exam_workbook builds each sheet's XML row by row through cell_xml, which also appends to
 * one string list shared by all sheets, then hands the sheets, styles and strings to the fixture
 * that writes the package. The content depends only on the sheet, row and column counts, so
 * repeated runs measure the same cells. run_capture is independent of this and returns what a
 * command prints.
 */
#include "workbook_generator.h"

#include <cstdio>

#include "wps_spreadsheet_scoring/cell_reference.h"
#include "xlsx_fixture.h"

namespace zedo::bench {

namespace {

// Cells refer to the cellXfs entries by position: 1 is the heading, 2 the date and 3 the
// two-decimal number, so inserting an entry shifts the `s` values in cell_xml. The conditional
// format likewise uses dxf 0.
const char* const STYLES =
    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/><numFmt numFmtId=\"165\" formatCode=\"#,##0.00\"/>"
    "</numFmts><fonts><font><sz val=\"11\"/><name val=\"宋体\"/></font><font><b/><sz val=\"12\"/><name val=\"黑体\"/>"
    "</font></fonts><fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"solid\">"
    "<fgColor rgb=\"FFDDEBF7\"/></patternFill></fill></fills><borders><border/><border><left style=\"thin\"/>"
    "<right style=\"thin\"/><top style=\"thin\"/><bottom style=\"thin\"/></border></borders>"
    "<cellStyleXfs><xf/></cellStyleXfs><cellXfs><xf/><xf fontId=\"1\" fillId=\"1\" borderId=\"1\" applyFont=\"1\"/><xf numFmtId=\"164\" borderId=\"1\"/>"
    "<xf numFmtId=\"165\" borderId=\"1\"/><xf numFmtId=\"10\"/></cellXfs>"
    "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs><dxf><fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf></dxfs>";

// Picks the cell kind by position, with the heading row tested first so that A1 is a heading. Text
// goes into `strings` without removing duplicates, and the cell stores its index: after a first
// sheet of 150 rows and 8 columns has added 157 strings, the next sheet's A1 gets index 157.
std::string cell_xml(int row, int column, int columns, std::vector<std::string>& strings)
{
    const std::string ref = wps_spreadsheet_scoring::column_letters(column) + std::to_string(row);
    if (row == 1) {
        strings.push_back("<t>字段" + std::to_string(column) + "</t>");
        return "<c r=\"" + ref + "\" t=\"s\" s=\"1\"><v>" + std::to_string(strings.size() - 1) + "</v></c>";
    }
    if (column == 1) {
        strings.push_back("<t>学生" + std::to_string(row) + "</t>");
        return "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(strings.size() - 1) + "</v></c>";
    }
    if (column == 2) {
        return "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(45000 + row) + "</v></c>";
    }
    // Row 5 of 10 columns gives SUM(C5:I5) with the stored result 15.5, which comes from the row
    // number and not from the cells. At least 4 columns are needed to keep the range left of its
    // own cell.
    if (column == columns) {
        return "<c r=\"" + ref + "\" s=\"3\"><f>SUM(C" + std::to_string(row) + ":" +
               wps_spreadsheet_scoring::column_letters(columns - 1) + std::to_string(row) + ")</f><v>" +
               std::to_string(row * 3) + ".5</v></c>";
    }
    // Values stay within 0 to 99, and even ones gain a half, giving a mix of integers and
    // decimals: row 2 holds 13 in column 3 and 30.5 in column 4.
    const int value = (row * 31 + column * 17) % 100;
    return "<c r=\"" + ref + "\"><v>" + std::to_string(value) + (value % 2 == 0 ? ".5" : "") + "</v></c>";
}

} // namespace

std::filesystem::path write_exam_workbook(const std::filesystem::path& path, int sheets, int rows, int columns)
{
    testing::XlsxFixture fixture;
    fixture.styles = STYLES;
    std::vector<std::string> strings;
    for (int s = 1; s <= sheets; ++s) {
        std::string body = "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
                           "state=\"frozen\"/></sheetView></sheetViews><cols><col min=\"1\" max=\"1\" width=\"14\" "
                           "customWidth=\"1\"/></cols><sheetData>";
        for (int r = 1; r <= rows; ++r) {
            body += "<row r=\"" + std::to_string(r) + "\">";
            for (int c = 1; c <= columns; ++c) {
                body += cell_xml(r, c, columns, strings);
            }
            body += "</row>";
        }
        const std::string last = wps_spreadsheet_scoring::column_letters(columns) + std::to_string(rows);
        // The elements after sheetData follow the order the worksheet schema prescribes. For 500
        // rows of 10 columns the filter covers A1:J500 and the format C2:J500, leaving out the
        // heading row.
        body += "</sheetData><autoFilter ref=\"A1:" + last + "\"/><conditionalFormatting sqref=\"C2:" + last +
                "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"lessThan\"><formula>60</formula>"
                "</cfRule></conditionalFormatting><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\" orientation=\"portrait\"/>";
        fixture.sheet("表" + std::to_string(s), body);
    }
    // Assigned only after the last sheet, because every cell_xml call may still add strings.
    fixture.shared_strings = strings;
    fixture.builder().write(path);
    return path;
}

// The command goes through the shell, so callers quote their paths. Only standard output is
// collected and the exit status is dropped; a failed popen and a command that prints nothing both
// give an empty string.
std::string run_capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        // A line longer than 511 characters arrives in several pieces, which the appending joins
        // again.
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

} // namespace zedo::bench
