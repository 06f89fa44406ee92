// The workbook model's navigation: cell and row records made on demand from the package's bytes must be the
// records of the whole tree, in the same order, whatever way the sheet writes its cell table.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <sstream>

#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/model/model_json.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using base::Value;
using testing::XlsxFixture;

// Put in an xmlns of its own on sheetData in one case below, to show that a table in this
// namespace is read like one in the usual namespace.
const std::string NS_STRICT_MAIN = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// Records are compared as JSON text, so a failing expectation prints both records in readable
// form. The order of the records is checked separately, through keys_of.
std::string json_of(const Value& value)
{
    return workbook_model_json(value);
}

// Gives the keys in the map's own order, which is what lets the tests compare visiting order and
// not just content. The keys have to be text, since as_text is called on them.
std::vector<std::string> keys_of(const Value& map)
{
    std::vector<std::string> keys;
    for (const auto& entry : map.as_map()) {
        keys.push_back(entry.key.as_text());
    }
    return keys;
}

// Every cell and row the sheet model gives, by lookup and by iteration, against the sheet's part of the tree.
void expect_sheet_matches_tree(const SheetModel& sheet, const Value& tree, const std::string& label)
{
    // Cells and rows go through the same checks; the flag below picks the method of the sheet
    // model that matches the part of the tree.
    for (const char* kind : {"cells", "rows"}) {
        const bool rows = std::string(kind) == "rows";
        // The key has to be present even when the sheet has no cell table: an empty sheet is
        // expected to give empty maps, not missing ones.
        const Value& records = *tree.get(kind);
        std::vector<std::string> visited;
        // Records the key as well as comparing the record, so that the list afterwards shows
        // skipped, repeated or misplaced items that a record-by-record comparison would let
        // through.
        const auto check = [&](const std::string& key, const Value& record) {
            visited.push_back(key);
            EXPECT_EQ(json_of(record), json_of(*records.get(key))) << label << " " << kind << " " << key;
        };
        rows ? sheet.for_each_row(check) : sheet.for_each_cell(check);
        EXPECT_EQ(visited, keys_of(records)) << label << " " << kind;
        EXPECT_EQ(rows ? sheet.row_count() : sheet.cell_count(), records.size()) << label;
        // Lookup is checked apart from iteration, because a record found by its key must be the
        // same as the one handed to a visitor.
        for (const std::string& key : keys_of(records)) {
            const auto record = rows ? sheet.row(key) : sheet.cell(key);
            // ASSERT leaves just this helper, not the calling test. It has to come before the
            // dereference of the optional below.
            ASSERT_TRUE(record.has_value()) << label << " " << key;
            EXPECT_EQ(json_of(*record), json_of(*records.get(key))) << label << " " << key;
        }
        // Neither key occurs in a sheet these tests compare, so a lookup has to answer with an
        // empty optional and not with a blank record.
        EXPECT_FALSE((rows ? sheet.row("999999") : sheet.cell("ZZ999999")).has_value()) << label;
    }
    // The cell table is not offered as a field, so a caller has to go through cell lookup or a
    // visit. Other settings of the sheet, such as the columns, are.
    EXPECT_EQ(sheet.field("cells"), nullptr);
    EXPECT_EQ(json_of(*sheet.field("columns")), json_of(*tree.get("columns"))) << label;
}

// Two cell formats: index 0 is plain, index 1 uses number format 164, a date pattern. A numeric
// cell with s="1" therefore reads as a date, while one without s stays a number.
const char* const STYLES = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
                           "<cellXfs count=\"2\"><xf/><xf numFmtId=\"164\"/></cellXfs>";

// Eighteen cells that cover the value types and the awkward cases: a reference written as a1,
// $C$2, A01 or AAAA1, a cell without reference, a row without number, a second row 1, a shared
// formula whose master is absent, and A1 and a1 each given twice. Without the unreferenced cell
// and the two repeats, fifteen distinct keys remain.
const char* const CELLS =
    "<row r=\"1\" ht=\"20\" customHeight=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45000</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>粗</t></r><r><t xml:space=\"preserve\"> 体</t></r></is></c>"
    "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"F1\"/></row>"
    "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A4\" si=\"0\">B1*2</f><v>1</v></c>"
    "<c r=\"B2\"><f t=\"shared\" si=\"7\"/></c><c r=\"a1\"><v>lower</v></c><c r=\"$C$2\"><v>2</v></c>"
    "<c r=\"A01\"><v>3</v></c><c r=\"AAAA1\"><v>4</v></c><c><v>no reference</v></c></row>"
    "<row><c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>5</v></c></row>"
    "<row r=\"1\" hidden=\"1\"><c r=\"A1\"><v>7</v></c><c r=\"G1\"><v>8</v></c></row>"
    "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A3&amp;\"&lt;&gt;\"</f><v>5&lt;&gt;</v></c><c r=\"a1\" t=\"str\">"
    "<v>again</v></c></row>";

// The body is the XML placed inside the worksheet element, so a case can put settings before or
// after its table or leave the table out. The label appears in failure messages.
struct SheetCase {
    const char* label;
    std::string body;
};

TEST(SheetCells, OnDemandRecordsAreThoseOfTheTree)
{
    // Each case writes the table in another form: prefixed, in the strict namespace, with a
    // namespace declared on a row, self-closed, absent or doubled. The content matters less than
    // that both ways of reading agree on it.
    const SheetCase cases[] = {
        {"plain",
         "<sheetData>" + std::string(CELLS) + "</sheetData><cols><col min=\"1\" max=\"2\" width=\"9\"/></cols>"},
        {"prefix declared on the table",
         "<x:sheetData xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:row r=\"3\">"
         "<x:c r=\"B3\" t=\"s\"><x:v>1</x:v></x:c><x:c r=\"C3\"><x:f>B3</x:f></x:c></x:row></x:sheetData>"},
        {"strict namespace", "<sheetData xmlns=\"" + NS_STRICT_MAIN + "\"><row r=\"2\"><c r=\"A2\"><v>1.50</v></c>" +
                                 "<c r=\"B2\" t=\"s\"><v>0</v></c></row></sheetData>"},
        {"namespace declared on a row",
         "<sheetData><row r=\"1\" xmlns:q=\"urn:q\" q:mark=\"1\"><c r=\"A1\" q:note=\"n\"><v>1</v></c></row>"
         "</sheetData>"},
        {"empty table tag", "<sheetData/><cols><col min=\"2\" max=\"2\" width=\"4\"/></cols>"},
        {"no table", "<cols><col min=\"1\" max=\"1\" width=\"3\"/></cols>"},
        {"second table is not read",
         "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><sheetData><row r=\"9\"><c r=\"A9\">"
         "<v>9</v></c></row></sheetData>"},
    };
    for (const SheetCase& c : cases) {
        XlsxFixture fixture;
        fixture.styles = STYLES;
        // Two strings are needed because the prefixed case refers to index 1. The second is made
        // of a run, so plain and rich items are both looked up.
        fixture.shared_strings = std::vector<std::string>{"<t>甲</t>", "<r><t>乙</t></r>"};
        fixture.sheet("S", c.body);
        // Declared before the package, and so destroyed after it: the directory outlives the
        // package that was opened from it.
        testing::TempDir dir;
        const XlsxPackage package(fixture.write(dir.path()));
        const Value tree = package.workbook_model();
        const SheetModel* sheet = package.model().sheet("S");
        // Guards the dereference below. A failure here ends the whole test, so the later cases
        // would not run.
        ASSERT_NE(sheet, nullptr) << c.label;
        expect_sheet_matches_tree(*sheet, *tree.get("sheets")->get("S"), c.label);
    }
}

// Here the expected values are written out, which catches a mistake that the tree and the
// on-demand reading might share and that a comparison of the two would miss.
TEST(SheetCells, RepeatsAndSharedFormulasReadAsInTheTree)
{
    XlsxFixture fixture;
    fixture.styles = STYLES;
    fixture.shared_strings = std::vector<std::string>{"<t>甲</t>"};
    fixture.sheet("S", "<sheetData>" + std::string(CELLS) + "</sheetData>");
    testing::TempDir dir;
    const XlsxPackage package(fixture.write(dir.path()));
    const SheetModel& sheet = *package.model().sheet("S");
    std::vector<std::string> order;
    // Keys are used exactly as the sheet writes them, so a1, A01 and A1 are three different cells.
    sheet.for_each_cell([&](const std::string& key, const Value&) { order.push_back(key); });
    // A repeated reference keeps its first place and its last record; a cell without a reference is no cell.
    EXPECT_EQ(order, (std::vector<std::string>{"A1", "B1", "C1", "D1", "E1", "F1", "A2", "B2", "a1", "$C$2", "A01",
                                               "AAAA1", "A3", "G1", "A4"}));
    // A1 is first the shared string 0 and later the number 7; the later record wins, although A1
    // keeps its place at the head of the order.
    EXPECT_EQ(json_of(*sheet.cell("A1")->get("value")), "7");
    // The first a1 holds "lower" and stands in row 2; the one in row 4 replaces it.
    EXPECT_EQ(sheet.cell("a1")->get("value")->as_text(), "again");
    // The master at A2 is B1*2 for the range A2:A4. A3 lies one row below it, so the relative
    // reference moves from B1 to B2.
    EXPECT_EQ(sheet.cell("A3")->get("formula")->as_text(), "B2*2");
    // B2 names shared group 7, which no cell defines. The cell is still read, and the record
    // carries the reason its formula could not be completed.
    EXPECT_EQ(sheet.cell("B2")->get("formula_incomplete_reason")->as_text(), "missing_master");
    EXPECT_EQ(sheet.cell("B1")->get("value_type")->as_text(), "date");
    // The row without a number is keyed by its place among the distinct rows; the repeated row 1 is the last.
    EXPECT_EQ(json_of(*sheet.row("3")->get("index")), "null");
    // The first row 1 sets a height and the second sets hidden, so finding hidden here shows that
    // the last record is the one kept.
    EXPECT_TRUE(sheet.row("1")->get("hidden")->as_bool());
    // Five row elements give four records, because row 1 is written twice: the keys are 1, 2, 3
    // and 4.
    EXPECT_EQ(sheet.row_count(), 4u);
}

TEST(SheetCells, Utf16SheetIsReadFromItsTree)
{
    XlsxFixture fixture;
    // Just a placeholder: it makes the fixture lay out the workbook around a sheet part, whose
    // bytes are replaced below.
    fixture.sheet("S", "<sheetData/>");
    testing::ZipBuilder zip = fixture.builder();
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet " +
                             std::string(testing::MAIN_NAMESPACES) +
                             "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>宽</t></is></c>"
                             "<c r=\"B1\"><v>2</v></c></row></sheetData></worksheet>";
    // Only ASCII and one CJK character: each UTF-8 sequence is turned into its single UTF-16 unit by hand.
    std::string bytes = "\xff\xfe";
    // The buffer starts with the byte order mark FF FE, so the units that follow must be
    // little-endian, as they are written in this loop.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = static_cast<unsigned char>(text[i]);
        if (unit >= 0x80) {
            // Joins the payload bits of a three-byte sequence. For 宽 the bytes E5 AE BD give 5, 2E
            // and 3D, which combine to 0x5BBD. A two-byte or four-byte sequence would come out
            // wrong, so the text above has to stay within the stated characters.
            unit = static_cast<char16_t>(((text[i] & 0x0f) << 12) | ((text[i + 1] & 0x3f) << 6) | (text[i + 2] & 0x3f));
            // Skips the two continuation bytes; the loop's own step passes the first one.
            i += 2;
        }
        // The low byte goes first to match the mark: 0x5BBD is stored as BD 5B.
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>(unit >> 8);
    }
    // The entries are taken by reference, since the new bytes must land in the archive that is
    // written next.
    for (auto& entry : zip.entries()) {
        if (entry.name == "xl/worksheets/sheet1.xml") {
            entry.data = bytes;
        }
    }
    testing::TempDir dir;
    const XlsxPackage package(XlsxFixture::write(zip, dir.path()));
    // No index of byte ranges exists for this part, so the cells below have to come from the
    // parsed tree. Without this check the test could pass while covering the same path as the
    // others.
    EXPECT_EQ(package.sheet_index("xl/worksheets/sheet1.xml"), nullptr);
    const Value tree = package.workbook_model();
    const SheetModel& sheet = *package.model().sheet("S");
    expect_sheet_matches_tree(sheet, *tree.get("sheets")->get("S"), "utf-16");
    EXPECT_EQ(sheet.cell("A1")->get("value")->as_text(), "宽");
}

// A sheet whose cells take more than one batch, each mixing cells read from their bytes with inline strings
// parsed as a document and shared formulas: the whole record, on a thread of its own when the workbook has
// more sheets, holds the records and order of the cells read one by one.
TEST(SheetCells, LargeSheetReadsAsCellByCell)
{
    // Five cells a row: a date, a shared string alternating between index 1 and 0, a decimal, a
    // shared formula and an inline string. Over 500 rows that makes 2500 cells.
    std::string rows;
    for (int r = 1; r <= 500; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"1\"><v>" + std::to_string(44000 + r) + "</v></c>" +
                "<c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(r % 2) + "</v></c><c r=\"C" + n + "\"><v>" + n +
                ".25</v></c>" +
                (r == 1 ? "<c r=\"D1\"><f t=\"shared\" ref=\"D1:D500\" si=\"0\">C1*2</f><v>2.5</v></c>"
                        : "<c r=\"D" + n + "\"><f t=\"shared\" si=\"0\"/><v>1</v></c>") +
                "<c r=\"E" + n + "\" t=\"inlineStr\"><is><t>行" + n + "</t></is></c></row>";
    }
    // The same content is read in a workbook with one sheet and in one with two, because the
    // number of sheets decides how the work is spread.
    for (const int sheets : {1, 2}) {
        XlsxFixture fixture;
        fixture.styles = STYLES;
        fixture.shared_strings = std::vector<std::string>{"<t>甲</t>", "<t>乙</t>"};
        fixture.sheet("S", "<sheetData>" + rows + "</sheetData>");
        if (sheets == 2) {
            fixture.sheet("T", "<sheetData>" + rows + "</sheetData>");
        }
        testing::TempDir dir;
        const XlsxPackage package(fixture.write(dir.path()));
        const SheetModel& sheet = *package.model().sheet("S");
        // Checked first, because the comparison with the tree means little if the sheet did not
        // come out at its intended size.
        ASSERT_EQ(sheet.cell_count(), 2500u);
        const Value tree = package.workbook_model();
        expect_sheet_matches_tree(sheet, *tree.get("sheets")->get("S"), std::to_string(sheets) + " sheets");
        // The visits above deliver records one at a time; this checks the sheet built as one
        // value, with its other settings included.
        EXPECT_EQ(json_of(sheet.to_value()), json_of(*tree.get("sheets")->get("S")));
        // The last row is 499 rows below the master, so C1*2 becomes C500*2 even at the far end of
        // the range.
        EXPECT_EQ(sheet.cell("D500")->get("formula")->as_text(), "C500*2");
        EXPECT_EQ(sheet.cell("A500")->get("value_type")->as_text(), "date");
    }
}

// Readers on several threads at once, some on the same sheet and some on others, with lookups, batches, visits
// and whole records mixed: every sheet fills its own format caches, and each reader gets the records a model
// read on one thread gives.
TEST(SheetCells, ConcurrentReadersGetTheRecordsOfOneReader)
{
    // Two of the four columns use the date format, one of them with fractions such as 17.5, so
    // that readers of the same sheet meet in its format handling.
    std::string rows;
    for (int r = 1; r <= 300; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"1\"><v>" + std::to_string(44000 + r) + "</v></c>" +
                "<c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(r % 2) + "</v></c><c r=\"C" + n + "\" s=\"1\"><v>" +
                n + ".5</v></c><c r=\"D" + n + "\"><v>-" + n + "</v></c></row>";
    }
    XlsxFixture fixture;
    fixture.styles = STYLES;
    fixture.shared_strings = std::vector<std::string>{"<t>甲</t>", "<t>乙</t>"};
    const std::vector<std::string> names = {"S1", "S2", "S3"};
    for (const auto& name : names) {
        fixture.sheet(name, "<sheetData>" + rows + "</sheetData>");
    }
    testing::TempDir dir;
    const auto path = fixture.write(dir.path());
    // Taken from a package of its own, so the model shared by the threads below has made no record
    // before they start.
    const std::string expected = json_of(XlsxPackage(path).workbook_model());
    std::vector<std::string> references;
    // Runs backwards in steps of seven, from row 300 down to row 6, with C before A: 86 references
    // in an order unlike the sheet's. A batch that answered in sheet order would fail.
    for (int r = 300; r >= 1; r -= 7) {
        references.push_back("C" + std::to_string(r));
        references.push_back("A" + std::to_string(r));
    }

    const XlsxPackage package(path);
    const WorkbookModel& model = package.model();
    const Value tree = XlsxPackage(path).workbook_model();
    // Declared after the package, the model and the tree, which the readers capture by reference.
    // Futures from std::async wait in their destructors, so the threads end before those objects
    // do, even when the test leaves early.
    std::vector<std::future<std::string>> readers;
    for (int reader = 0; reader < 8; ++reader) {
        // The async policy is stated because the default may defer the work until get, which would
        // run the readers one after another. The loop variable is captured by value, as it changes
        // while the threads run.
        readers.push_back(std::async(std::launch::async, [&, reader] {
            // The last reader builds the whole model while the other seven read single sheets.
            if (reader == 7) {
                return json_of(model.to_value()) == expected ? std::string() : std::string("whole model differs");
            }
            // Readers 0, 3 and 6 share S1, 1 and 4 share S2, and 2 and 5 share S3, so there is
            // contention within a sheet as well as between sheets.
            const std::string& name = names[static_cast<std::size_t>(reader) % names.size()];
            const SheetModel& sheet = *model.sheet(name);
            const Value& cells = *tree.get("sheets")->get(name)->get("cells");
            // Differences are gathered as text and returned, so the main thread does the checking
            // and an empty string means success.
            std::string fault;
            const auto batch = sheet.cells(references);
            for (std::size_t i = 0; i < references.size(); ++i) {
                // The batch answers by position: entry i belongs to reference i. Whether it is
                // present is tested before it is dereferenced.
                if (!batch[i] || json_of(*batch[i]) != json_of(*cells.get(references[i]))) {
                    fault += name + " batch " + references[i] + "; ";
                }
            }
            sheet.for_each_cell([&](const std::string& key, const Value& record) {
                if (json_of(record) != json_of(*cells.get(key))) {
                    fault += name + " visit " + key + "; ";
                }
            });
            // Column D is not among the batch references, so this is a single lookup of a cell the
            // batch did not ask for.
            if (json_of(*sheet.cell("D17")) != json_of(*cells.get("D17"))) {
                fault += name + " lookup D17; ";
            }
            return fault;
        }));
    }
    for (auto& reader : readers) {
        // get waits for the thread and rethrows an exception that ended it, so a reader that fails
        // by throwing fails the test too.
        EXPECT_EQ(reader.get(), "");
    }
    // Read once more after all the threads are done, to show that concurrent use left nothing
    // changed in the model.
    EXPECT_EQ(json_of(model.to_value()), expected);
}

// The model written as JSON while its records are made, cell table by cell table in the order of their keys:
// the text of the whole tree, for sheets read from their bytes (on the worker pool when they are large, with
// shared formulas and decimals) and for a sheet read from its tree.
TEST(SheetCells, StreamedJsonIsTheJsonOfTheTree)
{
    // 700 rows of four cells, 2800 in total. The decimals end in .50, so a writer that treats
    // trailing zeros differently on the two paths would be noticed.
    std::string rows;
    for (int r = 1; r <= 700; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"1\"><v>" + std::to_string(44000 + r) + "</v></c>" +
                "<c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(r % 2) + "</v></c><c r=\"C" + n + "\"><v>" + n +
                ".50</v></c>" +
                (r == 1 ? "<c r=\"D1\"><f t=\"shared\" ref=\"D1:D700\" si=\"0\">C1*2</f><v>3</v></c>"
                        : "<c r=\"D" + n + "\"><f t=\"shared\" si=\"0\"/><v>1</v></c>") +
                "</row>";
    }
    // The second case lists B1 before A1 and row 10 before row 9, so the order of the sheet is not
    // the order of the keys. As text the row keys sort 1, 10, 9.
    const SheetCase cases[] = {
        {"plain",
         "<sheetData>" + std::string(CELLS) + "</sheetData><cols><col min=\"1\" max=\"2\" width=\"9\"/></cols>"},
        {"read from its tree",
         "<sheetData><row r=\"1\" xmlns:q=\"urn:q\" q:mark=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"A1\"><v>2.0</v></c>"
         "</row><row r=\"10\"/><row r=\"9\"/></sheetData>"},
        {"no table", "<cols><col min=\"1\" max=\"1\" width=\"3\"/></cols>"},
        {"large", "<sheetData>" + rows + "</sheetData>"},
    };
    for (const SheetCase& c : cases) {
        XlsxFixture fixture;
        fixture.styles = STYLES;
        fixture.shared_strings = std::vector<std::string>{"<t>甲</t>", "<r><t>乙</t></r>"};
        fixture.sheet("S", c.body);
        // Added after S but sorting before it, so the order of the sheets in the workbook and the
        // order of their names differ as well.
        fixture.sheet("A", "<sheetData>" + std::string(CELLS) + "</sheetData>");
        testing::TempDir dir;
        const XlsxPackage package(fixture.write(dir.path()));
        std::ostringstream streamed;
        write_workbook_model_json(package.model(), streamed);
        // The two texts must match character for character: the streamed form has to produce the
        // same order, separators and number forms as the JSON of the finished tree.
        EXPECT_EQ(streamed.str(), json_of(package.workbook_model())) << c.label;

        // The flag true asks for rows, which is why the count is compared with row_count below.
        std::vector<std::string> keys;
        package.model().sheet("S")->for_each_item_in_key_order(
            true, [&](const std::string& key, const Value&) { keys.push_back(key); });
        // Keys compare as text, so "10" comes before "9"; numeric row order would fail here.
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << c.label;
        // A sorted list could still have lost rows, which the sort check cannot see.
        EXPECT_EQ(keys.size(), package.model().sheet("S")->row_count()) << c.label;
    }
}

// A visit that stops by throwing part way through a large sheet, whose records are made on the worker pool
// ahead of it: the error reaches the caller, and the sheet reads whole afterwards.
TEST(SheetCells, VisitThatThrowsLeavesTheSheetReadable)
{
    std::string rows;
    for (int r = 1; r <= 1500; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" s=\"1\"><v>" +
                std::to_string(44000 + r) + "</v></c></row>";
    }
    XlsxFixture fixture;
    fixture.styles = STYLES;
    fixture.sheet("S", "<sheetData>" + rows + "</sheetData>");
    testing::TempDir dir;
    const XlsxPackage package(fixture.write(dir.path()));
    const SheetModel& sheet = *package.model().sheet("S");
    // With 3000 cells, the three stops are the first cell, one early in the sheet and the very
    // last.
    for (const std::size_t stop_at : {0U, 300U, 2999U}) {
        std::size_t seen = 0;
        EXPECT_THROW(sheet.for_each_cell([&](const std::string&, const Value&) {
            // The count goes up before the throw, so the cell that throws is included and seen
            // ends at stop_at + 1. A larger number would mean that the visit went on after the
            // error.
            if (seen++ == stop_at) {
                throw std::runtime_error("stop");
            }
        }),
                     std::runtime_error);
        EXPECT_EQ(seen, stop_at + 1);
    }
    // A full second visit over the same sheet object. Just column B uses the date format, so 1500
    // rows must give 1500 dates; a lost or repeated batch would change the count.
    std::size_t dates = 0;
    sheet.for_each_cell([&](const std::string&, const Value& record) {
        dates += record.get("value_type")->as_text() == "date" ? 1 : 0;
    });
    EXPECT_EQ(dates, 1500U);
}

TEST(SheetCells, NavigationOfTheModel)
{
    XlsxFixture fixture;
    fixture.shared_strings = std::vector<std::string>{"<t>甲</t>"};
    fixture.sheet("成绩单", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>");
    fixture.sheet("Data", "<sheetData/>");
    testing::TempDir dir;
    const XlsxPackage package(fixture.write(dir.path()));
    const WorkbookModel& model = package.model();
    // The package hands out the same model each time, so its address and the sheets reached
    // through it can be kept between calls.
    EXPECT_EQ(&model, &package.model());
    // Names come in workbook order, not sorted, and a name outside ASCII is returned unchanged.
    EXPECT_EQ(model.sheet_names(), (std::vector<std::string>{"成绩单", "Data"}));
    // Sheet lookup distinguishes case: "Data" exists, "data" does not.
    EXPECT_EQ(model.sheet("data"), nullptr);
    EXPECT_EQ(model.sheet("成绩单")->field("name")->as_text(), "成绩单");
    // As with the cells of a sheet, the sheets are not offered as a block; they are reached by
    // name. An unknown key gives the same null answer.
    EXPECT_EQ(model.block("sheets"), nullptr);
    EXPECT_EQ(model.block("nothing"), nullptr);
    const Value tree = model.to_value();
    for (const char* key : {"workbook", "styles", "shared_strings", "shared_string_items", "theme"}) {
        ASSERT_NE(model.block(key), nullptr) << key;
        EXPECT_EQ(json_of(*model.block(key)), json_of(*tree.get(key))) << key;
    }
    EXPECT_EQ(model.block("shared_string_items")->items()[0].get("text")->as_text(), "甲");
    // The model's own value and the separate building function must give the same tree.
    EXPECT_EQ(json_of(tree), json_of(build_workbook_model(package)));
}

// Shared strings kept under a name that does not end in ".xml" are read from the archive, eagerly and later.
TEST(SheetCells, SharedStringsUnderAnotherName)
{
    XlsxFixture fixture;
    fixture.sheet("S", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>");
    // The part is added by hand, with the fixture's own string table left unset. Its content type
    // and the relationship below identify it as the string table, whatever its file name.
    fixture.parts.push_back(
        {"xl/strings.dat",
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>甲</t></si></sst>",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"});
    // The target is relative to the workbook's folder, so strings.dat means xl/strings.dat.
    fixture.workbook_relationships = testing::office_relationship("rIdS", "sharedStrings", "strings.dat");
    testing::TempDir dir;
    const XlsxPackage package(fixture.write(dir.path()));
    // The cell resolves its string index through this table; the next line reads the table itself
    // through its block.
    EXPECT_EQ(package.model().sheet("S")->cell("A1")->get("value")->as_text(), "甲");
    EXPECT_EQ(package.model().block("shared_string_items")->items().at(0).get("text")->as_text(), "甲");
}

// Run properties that nest too deep, in an inline string or a shared string, are refused when the model is
// built, not when the cell is first read.
TEST(SheetCells, TooDeepRunPropertiesAreRefusedByTheModel)
{
    for (const bool shared : {false, true}) {
        // The two sides of the limit: 64 nested elements inside the run properties are accepted,
        // 65 are refused.
        for (const int levels : {64, 65}) {
            std::string nested;
            for (int i = 0; i < levels; ++i) {
                // Wraps what is there so far, so after two steps the text is an x inside an x. The
                // count covers the levels below rPr, not rPr itself.
                nested = "<x>" + nested + "</x>";
            }
            const std::string runs = "<r><rPr>" + nested + "</rPr><t>a</t></r>";
            XlsxFixture fixture;
            if (shared) {
                fixture.shared_strings = std::vector<std::string>{runs};
                fixture.sheet("S", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>");
            } else {
                fixture.sheet("S", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + runs +
                                       "</is></c></row></sheetData>");
            }
            testing::TempDir dir;
            // The package is constructed outside the expectation below, so opening the file has to
            // succeed at either depth; the refusal belongs to model().
            const XlsxPackage package(fixture.write(dir.path()));
            if (levels == 64) {
                EXPECT_EQ(package.model().sheet("S")->cell("A1")->get("value")->as_text(), "a") << shared;
            } else {
                EXPECT_THROW(package.model(), XlsxPackageError) << shared;
            }
        }
    }
}

// The shared-string texts the open-time pass gathers are those the tree gives: the same table is read once as
// "xl/sharedStrings.xml" (gathered by the pass) and once under a name the pass does not read (from the tree).
TEST(SheetCells, SharedStringTextsOfThePassAreThoseOfTheTree)
{
    // The items mix the ways a string can be written. Phonetic text is left out beside a direct t,
    // so 名 stays alone, but an item with no direct t or r takes the text nested below it, giving
    // "onlydeep". Text after a child element inside t is dropped, so "before" loses "after".
    const std::vector<std::string> items = {
        "<t>甲</t>",
        "<t xml:space=\"preserve\"> a &amp; b </t><t>c</t>",
        "<r><rPr><b/><sz val=\"9\"/></rPr><t>粗</t></r><r><t>体</t></r>",
        "<t>名</t><rPh sb=\"0\" eb=\"1\"><t>ming</t></rPh><phoneticPr fontId=\"1\"/>",
        "<rPh sb=\"0\" eb=\"1\"><t>only</t></rPh><x><t>deep</t></x>",
        "<t>before<b/>after</t><r><x><t>in run</t></x></r>",
        "<t><![CDATA[<cdata>]]></t>",
        "",
        "<r><t>a</t><t>b</t></r>",
    };
    std::string table = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const std::string& item : items) {
        table += "<si>" + item + "</si>";
    }
    table += "</sst>";
    std::vector<std::string> texts;
    // The same table is stored as xl/strings.xml and then as xl/strings.dat; nothing else changes
    // between the two rounds.
    for (const char* name : {"xml", "dat"}) {
        XlsxFixture fixture;
        fixture.sheet("S", "<sheetData/>");
        fixture.parts.push_back({std::string("xl/strings.") + name, table,
                                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"});
        fixture.workbook_relationships =
            testing::office_relationship("rIdS", "sharedStrings", std::string("strings.") + name);
        testing::TempDir dir;
        const XlsxPackage package(fixture.write(dir.path()));
        // Proves that the two rounds take different paths: gathered texts exist under the xml name
        // and not in the other package. Otherwise the comparison below could compare one path with
        // itself.
        EXPECT_EQ(package.shared_string_texts("xl/strings.xml") != nullptr, std::string(name) == "xml");
        texts.push_back(json_of(*package.model().block("shared_strings")));
    }
    EXPECT_EQ(texts[0], texts[1]);
    // Pins the texts themselves, since two paths wrong in the same way would still be equal. The
    // empty item stays as an empty string, which keeps the indexes of later items right.
    EXPECT_EQ(texts[0], R"(["甲"," a & b c","粗体","名","onlydeep","beforein run","<cdata>","","ab"])");
}

// The bytes the open-time pass finds for a cell are the whole element, and the sheet read without its cells
// keeps everything else.
TEST(SheetCells, SheetWithoutCellsKeepsItsOtherSettings)
{
    XlsxFixture fixture;
    // Settings stand on both sides of the table, so that cutting the cells out must leave what
    // precedes and what follows them.
    fixture.sheet("S", "<sheetPr codeName=\"x\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"/>"
                       "</row></sheetData><mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>");
    testing::TempDir dir;
    const XlsxPackage package(fixture.write(dir.path()));
    const std::string part = "xl/worksheets/sheet1.xml";
    const SheetIndex* index = package.sheet_index(part);
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->cells.size(), 2u);
    const std::string_view bytes = package.xml_bytes(part);
    // Positions count from the start of the part's bytes, and the range runs from the opening tag
    // through the closing one.
    EXPECT_EQ(bytes.substr(index->cells[0].bytes.begin, index->cells[0].bytes.size), "<c r=\"A1\"><v>1</v></c>");
    EXPECT_EQ(bytes.substr(index->cells[1].bytes.begin, index->cells[1].bytes.size), "<c r=\"B1\"/>");
    // For a row the range covers the start tag alone, unlike a cell: its cells have ranges of
    // their own, and the row's record needs just its attributes.
    EXPECT_EQ(bytes.substr(index->rows[0].bytes.begin, index->rows[0].bytes.size), "<row r=\"1\">");
    const auto document = package.xml_without_cells(part);
    ASSERT_TRUE(document.has_value());
    std::vector<std::string> names;
    // The table element itself stays in place, empty, so the order of the worksheet's children is
    // unchanged.
    for (const auto* element : document->root().children()) {
        names.emplace_back(element->local_name());
        if (element->local_name() == "sheetData") {
            EXPECT_TRUE(element->children().empty());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"sheetPr", "sheetData", "mergeCells"}));
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring

namespace zedo::wps_spreadsheet_scoring {
namespace {

// Two workbooks whose sheets write some cells with the same bytes: a cell is passed over only when its bytes
// and the string, cell format, default cell format and date system they are read with are the same in both, and every
// item that is visited comes with the records of the whole trees.
TEST(SheetCells, DifferingItemsAreThoseWhoseBytesOrReadingDiffer)
{
    // The table is left open on purpose: the rows of each book are appended and the table is
    // closed when the file is written.
    const std::string cells = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                              "<c r=\"C1\" s=\"1\"><v>5</v></c><c r=\"D1\"><v>7</v></c></row>";
    // Fixes format 0 as the plain default and takes format 1 from the caller, so a case can change
    // the format C1 uses without touching the default.
    const auto styles = [](const std::string& xf) {
        return "<fonts><font/><font><b/></font></fonts><fills><fill/></fills><borders><border/></borders>"
               "<cellXfs><xf/>" +
               xf + "</cellXfs>";
    };
    // What can change how identical cell bytes are read, plus the rows in which the books
    // themselves may differ.
    struct Book {
        std::vector<std::string> strings;
        std::string style;
        std::string rows;
        std::string properties;
    };
    const Book first{
        {"<t>x</t>", "<t>y</t>"}, styles("<xf fontId=\"1\"/>"), "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>", ""};
    // The second book is compared with the first one above; cells and rows list the keys that must
    // be visited, in order.
    struct Case {
        const char* label;
        Book second;
        std::vector<std::string> cells;
        std::vector<std::string> rows;
    };
    // Being visited does not mean that the records differ. In the second case B1 has the same
    // bytes but string 1 has changed, so it is visited and A1 is not. Under another date system
    // even the plain number D1 is visited, since the check looks at how a cell is read, not at the
    // outcome. Rows stay unvisited while their own bytes agree.
    const Case cases[] = {
        {"same reading", first, {}, {}},
        {"another string under the same index", {{"<t>x</t>", "<t>z</t>"}, first.style, first.rows, ""}, {"B1"}, {}},
        {"another cell format",
         {first.strings, styles("<xf fontId=\"1\" applyFont=\"1\"/>"), first.rows, ""},
         {"C1"},
         {}},
        // A format may be read against the default one: under another default no cell reads alike.
        {"another default cell format",
         {first.strings,
          "<fonts><font/><font><b/></font></fonts><fills><fill/></fills><borders><border/></borders>"
          "<cellXfs><xf applyFont=\"0\"/><xf fontId=\"1\"/></cellXfs>",
          first.rows, ""},
         {"A1", "B1", "C1", "D1", "A2"},
         {}},
        {"another date system",
         {first.strings, first.style, first.rows, "<workbookPr date1904=\"1\"/>"},
         {"A1", "B1", "C1", "D1", "A2"},
         {}},
        {"cells and rows of one side",
         {first.strings, first.style, "<row r=\"3\" ht=\"20\"><c r=\"A3\"><v>1</v></c></row>", ""},
         {"A2", "A3"},
         {"2", "3"}},
    };
    // The file name is a parameter because both books of a case are written to the same directory.
    const auto write = [](const Book& book, const std::string& cells, const testing::TempDir& dir, const char* name) {
        XlsxFixture fixture;
        fixture.styles = book.style;
        fixture.shared_strings = book.strings;
        fixture.workbook_properties = book.properties;
        fixture.sheet("S", cells + book.rows + "</sheetData>");
        return fixture.write(dir.path(), name);
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        const XlsxPackage one(write(first, cells, dir, "one.xlsx"));
        const XlsxPackage two(write(c.second, cells, dir, "two.xlsx"));
        // Copied into a value of its own, so the lookups in the callback below do not depend on
        // the tree it was taken from.
        const Value one_tree = *one.workbook_model().get("sheets")->get("S");
        const Value two_tree = *two.workbook_model().get("sheets")->get("S");
        // The flag is passed on to the comparison: false compares cells, true compares rows.
        for (const bool rows : {false, true}) {
            const char* kind = rows ? "rows" : "cells";
            std::vector<std::string> visited;
            EXPECT_TRUE(for_each_differing_item(
                one.model().sheet("S"), two.model().sheet("S"), rows,
                [&](const std::string& key, const Value* mine, const Value* theirs) {
                    visited.push_back(key);
                    const Value* want_mine = one_tree.get(kind)->get(key);
                    const Value* want_theirs = two_tree.get(kind)->get(key);
                    // A missing side counts as an empty text, so a null record is accepted just
                    // when that sheet's tree has no such key. A2 exists on the first side alone
                    // and A3 on the second.
                    EXPECT_EQ(mine != nullptr ? json_of(*mine) : "", want_mine != nullptr ? json_of(*want_mine) : "")
                        << c.label << " " << key;
                    EXPECT_EQ(theirs != nullptr ? json_of(*theirs) : "",
                              want_theirs != nullptr ? json_of(*want_theirs) : "")
                        << c.label << " " << key;
                    // Returning true asks for the next item; the comparison itself then returns
                    // true because it ran to its end.
                    return true;
                }));
            // Checks for items passed over wrongly as well as for needless visits, and for their
            // order across the two sheets.
            EXPECT_EQ(visited, rows ? c.rows : c.cells) << c.label << " " << kind;
        }
        // Against an absent sheet every item is visited; a visit that stops ends the comparison.
        std::size_t count = 0;
        EXPECT_TRUE(for_each_differing_item(nullptr, two.model().sheet("S"), false,
                                            [&](const std::string&, const Value* mine, const Value* theirs) {
                                                EXPECT_EQ(mine, nullptr);
                                                EXPECT_NE(theirs, nullptr);
                                                // Counts and is true each time, so the visit never
                                                // stops early.
                                                return ++count > 0;
                                            }));
        EXPECT_EQ(count, two_tree.get("cells")->size()) << c.label;
        // The first item is refused, and the false result tells the caller that the comparison was
        // cut short.
        EXPECT_FALSE(for_each_differing_item(one.model().sheet("S"), nullptr, false,
                                             [](const std::string&, const Value*, const Value*) { return false; }));
    }
}

// A cell looked up against a reference sheet is known to be the same without a record only when it is written
// and read as the reference's is.
TEST(SheetCells, ItemsAgainstAReferenceSheet)
{
    testing::TempDir dir;
    // The two workbooks differ in string 1 alone, so the bytes of both cells are identical and B1
    // differs only through the table.
    const auto write = [&](const std::string& strings_b1, const char* name) {
        XlsxFixture fixture;
        fixture.shared_strings = std::vector<std::string>{"<t>x</t>", strings_b1};
        fixture.sheet("S", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                           "</row></sheetData>");
        return fixture.write(dir.path(), name);
    };
    const XlsxPackage one(write("<t>y</t>", "one.xlsx"));
    const XlsxPackage two(write("<t>z</t>", "two.xlsx"));
    // The answers come in the order of the keys asked for: A1 reads alike, B1 does not, and C9 is
    // in neither sheet.
    const std::vector<ItemAgainst> found =
        items_against(*one.model().sheet("S"), two.model().sheet("S"), false, {"A1", "B1", "C9"});
    ASSERT_EQ(found.size(), 3U);
    EXPECT_TRUE(found[0].same);
    // No record is made for an item known to be the same, so a caller has to look at same before
    // it uses the record.
    EXPECT_FALSE(found[0].record);
    EXPECT_FALSE(found[1].same);
    ASSERT_TRUE(found[1].record);
    // The record is the one of the sheet being asked, with "y", not that of the reference, which
    // has "z".
    EXPECT_EQ(found[1].record->get("value")->as_text(), "y");
    // An absent cell is not reported as the same, even though the reference lacks it too. Having
    // neither the flag nor a record is what marks it as missing.
    EXPECT_FALSE(found[2].same);
    EXPECT_FALSE(found[2].record);
    // Without a reference every record is made.
    const std::vector<ItemAgainst> alone = items_against(*one.model().sheet("S"), nullptr, true, {"1"});
    ASSERT_TRUE(alone[0].record);
    // With nothing to compare against, nothing can be known to be the same, so row 1 comes with
    // its record.
    EXPECT_FALSE(alone[0].same);
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
