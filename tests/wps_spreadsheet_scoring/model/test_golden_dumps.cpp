// Golden dumps: the whole model of small fixture workbooks and of files saved by LibreOffice Calc
// (data/make_fixtures.sh), compared with the committed canonical JSON. Set ZEDO_UPDATE_GOLDEN=1 to rewrite them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/source_tree.h"
#include "wps_spreadsheet_scoring/model/model_json.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using testing::office_relationship;
using testing::XlsxFixture;

std::filesystem::path data_folder()
{
    return zedo::testing::source_path("tests/wps_spreadsheet_scoring/data");
}

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, which check_golden reports as a missing golden.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Must return void, since the fatal assertions inside return from it. They leave only this
// function, so the calling test still goes on to its next dump.
void check_golden(const std::string& dump, const std::string& name)
{
    const auto path = data_folder() / (name + ".json");
    // Being set is what counts: any value, even "0", turns on rewriting. Nothing is compared in
    // that mode, so the test passes and the changed files have to be judged by their diff.
    if (std::getenv("ZEDO_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << dump << "\n";
        return;
    }
    // The file ends with a newline that the dump lacks, so one is added here just as it was on
    // writing.
    const std::string expected = read_file(path);
    ASSERT_FALSE(expected.empty()) << "missing golden " << path;
    const std::string actual = dump + "\n";
    // A dump can be long, so only a window around the first difference is printed. If that is byte
    // 500, both excerpts start at 380 and run for up to 240 bytes.
    if (actual != expected) {
        std::size_t at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
            ++at;
        }
        // The test keeps the unsigned subtraction from wrapping for a difference near the start.
        // If one text is a prefix of the other, the loop stops at the shorter length, so the start
        // is still in range for both excerpts.
        const std::size_t from = at > 120 ? at - 120 : 0;
        FAIL() << name << " differs at byte " << at << "\n expected: ..." << expected.substr(from, 240)
               << "\n   actual: ..." << actual.substr(from, 240);
    }
}

// Any change here changes the committed fixture_small dump. The custom format, fonts, merge and
// print area each put something into the model beyond plain cells.
XlsxFixture small_workbook()
{
    XlsxFixture fixture;
    fixture.workbook_properties = "<workbookPr date1904=\"0\"/>";
    fixture.styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/></numFmts>"
        "<fonts><font><sz val=\"11\"/><name val=\"宋体\"/></font><font><b/><sz val=\"12\"/></font></fonts>"
        "<fills><fill><patternFill patternType=\"none\"/></fill></fills><borders><border/></borders>"
        "<cellXfs><xf/><xf fontId=\"1\" applyFont=\"1\"/><xf numFmtId=\"164\"/><xf numFmtId=\"10\"/></cellXfs>";
    fixture.shared_strings = std::vector<std::string>{"<t>姓名</t>", "<t>分数</t>", "<t>张三</t>"};
    // D2 holds the shared formula for D2:D3 and D3 refers to it by si="0" without any text. B2 is
    // written 88.50, with a trailing zero that a number would not keep.
    fixture.sheet(
        "成绩", "<sheetPr><tabColor rgb=\"FF00B050\"/></sheetPr><dimension ref=\"A1:D3\"/>"
                "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c><c r=\"B1\" t=\"s\" s=\"1\"><v>1</v>"
                "</c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>88.50</v></c>"
                "<c r=\"C2\" s=\"2\"><v>45292</v></c><c r=\"D2\" s=\"3\"><f t=\"shared\" ref=\"D2:D3\" si=\"0\">B2/100"
                "</f><v>0.885</v></c></row><row r=\"3\"><c r=\"B3\"><v>92</v></c><c r=\"D3\" s=\"3\">"
                "<f t=\"shared\" si=\"0\"/><v>0.92</v></c></row></sheetData>"
                "<mergeCells><mergeCell ref=\"C1:D1\"/></mergeCells><pageMargins left=\"0.7\" right=\"0.7\" "
                "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>");
    fixture.workbook_children = "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">"
                                "成绩!$A$1:$D$3</definedName></definedNames>";
    return fixture;
}

TEST(GoldenDumps, FixtureWorkbooks)
{
    check_golden(workbook_model_json(testing::model_of(small_workbook())), "fixture_small");
    // The smallest case: one sheet without rows, and no styles or shared strings set.
    XlsxFixture minimal;
    minimal.sheet("Sheet1", "<sheetData/>");
    check_golden(workbook_model_json(testing::model_of(minimal)), "fixture_minimal");
}

TEST(GoldenDumps, LibreOfficeFiles)
{
    // The name serves twice, for the workbook that is read and for the golden it is compared with.
    for (const char* name : {"libreoffice_grades", "libreoffice_chart"}) {
        const XlsxPackage package(data_folder() / (std::string(name) + ".xlsx"));
        check_golden(workbook_model_json(package.workbook_model()), name);
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
