/*
 * Builds small workbooks in memory, breaks one link or declaration in each, and checks the exact
 * message with which XlsxPackage refuses to open them. An XlsxFixture describes the workbook,
 * builder() turns it into a ZipBuilder whose entries can still be edited, and the result is
 * written to a temporary directory and opened. The table of cases covers refusals raised while the
 * package is being constructed. The remaining tests open sound packages, one with unusual
 * relationship targets and one in Strict namespaces, and read back what the package reports.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using testing::office_relationship;
using testing::XlsxFixture;
using testing::ZipBuilder;

const char* const SHEET = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
const char* const REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";

// Returns a reference into the zip's own entry, so edits change the package in place. The
// reference must not be kept once the zip is reassigned or entries are erased. An unknown name
// throws outside the try block of open_message, so a mistyped part name fails the test and is
// never taken for a refusal.
std::string& member(ZipBuilder& zip, const std::string& name)
{
    for (auto& desc : zip.entries()) {
        if (desc.name == name) {
            return desc.data;
        }
    }
    throw std::runtime_error("no fixture member " + name);
}

// Changes the first match only, so renaming an element takes one call for its start tag and one
// for its end tag. ASSERT_NE needs a void function and leaves only this one: when the text is
// absent, the failure is recorded, the part stays as it was and the caller carries on.
void replace(std::string& text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// An empty result means that the package opened. Since the table expects a message in each case, a
// break that goes unnoticed shows up as a mismatch. Only the constructor runs here, so a check
// made later, such as in workbook_model(), would not be seen.
std::string open_message(const ZipBuilder& zip)
{
    testing::TempDir dir;
    try {
        XlsxPackage package(XlsxFixture::write(zip, dir.path()));
        return "";
    } catch (const XlsxPackageError& error) {
        return error.what();
    }
}

struct GraphCase {
    const char* label;
    // A bend either edits the built zip in place or changes the fixture and assigns a new
    // builder() result to the zip. The second way replaces the whole zip, so an in-place edit has
    // to come after it.
    std::function<void(XlsxFixture&, ZipBuilder&)> bend;
    std::string message;
};

TEST(XlsxPackageGraph, RefusesBrokenGraphs)
{
    const std::string types = "[Content_Types].xml";
    const std::string wb_rels = "xl/_rels/workbook.xml.rels";
    const GraphCase cases[] = {
        {"types root",
         [&](auto&, auto& z) {
             // Both tags are renamed to keep the XML well formed; otherwise the parser would fail
             // before the root element's name could be checked.
             replace(member(z, types), "<Types ", "<Typez ");
             replace(member(z, types), "</Types>", "</Typez>");
         },
         "invalid [Content_Types].xml root element"},
        {"types element", [&](auto&, auto& z) { replace(member(z, types), "</Types>", "<Other/></Types>"); },
         "invalid [Content_Types].xml element"},
        {"types content type",
         [&](auto&, auto& z) { replace(member(z, types), "</Types>", "<Default Extension=\"png\"/></Types>"); },
         "invalid [Content_Types].xml content type"},
        {"types default twice",
         [&](auto&, auto& z) {
             // The extension is in upper case, so the clash with the existing xml default is found
             // only if case is ignored.
             replace(member(z, types), "</Types>", "<Default Extension=\"XML\" ContentType=\"a/b\"/></Types>");
         },
         "invalid [Content_Types].xml default"},
        {"types override name",
         [&](auto&, auto& z) {
             // The part name lacks its leading slash. The next case has the slash and gets as far
             // as the duplicate check, whose message gives the name without it.
             replace(member(z, types), "</Types>", "<Override PartName=\"xl/a.xml\" ContentType=\"a/b\"/></Types>");
         },
         "invalid [Content_Types].xml override"},
        {"types override twice",
         [&](auto&, auto& z) {
             replace(member(z, types), "</Types>",
                     "<Override PartName=\"/xl/workbook.xml\" ContentType=\"a/b\"/></Types>");
         },
         "duplicate [Content_Types].xml override: xl/workbook.xml"},
        {"rels root", [&](auto&, auto& z) { replace(member(z, wb_rels), REL_NS, "urn:other"); },
         "invalid relationships root in xl/_rels/workbook.xml.rels"},
        {"rels id",
         [&](auto& f, auto& z) {
             // The sheet already uses rId1, so this adds a second relationship with the same id.
             f.workbook_relationships = office_relationship("rId1", "theme", "t.xml");
             z = f.builder();
         },
         "invalid relationship id in xl/_rels/workbook.xml.rels"},
        {"rels mode",
         [&](auto&, auto& z) {
             replace(member(z, wb_rels), "Target=\"styles.xml\"", "Target=\"styles.xml\" TargetMode=\"Sideways\"");
         },
         "invalid relationship target mode in xl/_rels/workbook.xml.rels"},
        {"target climbs",
         [&](auto& f, auto& z) {
             // Targets are resolved from the workbook's folder, xl. The first ".." reaches the
             // package root and the second would leave it. The message quotes the target twice
             // because the resolver's own error text is appended to the one that names the
             // relationships part.
             f.workbook_relationships = office_relationship("rIdX", "image", "../../x.png");
             z = f.builder();
         },
         "invalid relationship target in xl/_rels/workbook.xml.rels: '../../x.png': unsafe relationship target: "
         "'../../x.png'"},
        {"target query",
         [&](auto& f, auto& z) {
             f.workbook_relationships = office_relationship("rIdX", "image", "x.png?a");
             z = f.builder();
         },
         "invalid relationship target in xl/_rels/workbook.xml.rels: 'x.png?a': unsafe relationship target: 'x.png?a'"},
        {"target fragment",
         [&](auto& f, auto& z) {
             f.workbook_relationships = office_relationship("rIdX", "image", "x.png#a");
             z = f.builder();
         },
         "invalid relationship target in xl/_rels/workbook.xml.rels: 'x.png#a': unsafe relationship target: 'x.png#a'"},
        {"no office document",
         [&](auto&, auto& z) {
             // The relationship stays but its type no longer matches, which leaves zero
             // officeDocument relationships where exactly one is required.
             replace(member(z, "_rels/.rels"), "relationships/officeDocument", "relationships/other");
         },
         "root relationships must contain exactly one internal officeDocument relationship"},
        {"external workbook",
         [&](auto&, auto& z) {
             // The external address is not a part of the package, yet the expected message is
             // about being external, so that check has to come before the one for a missing
             // target.
             replace(member(z, "_rels/.rels"), "Target=\"xl/workbook.xml\"",
                     "Target=\"https://x.test/w.xml\" TargetMode=\"External\"");
         },
         "root officeDocument relationship cannot be external"},
        {"workbook missing",
         [&](auto&, auto& z) { replace(member(z, "_rels/.rels"), "xl/workbook.xml", "xl/book.xml"); },
         "root officeDocument relationship target is missing"},
        {"workbook type", [&](auto&, auto& z) { replace(member(z, types), "sheet.main+xml", "other+xml"); },
         "workbook part has wrong content type: xl/workbook.xml"},
        {"workbook root",
         [&](auto&, auto& z) {
             replace(member(z, "xl/workbook.xml"), "<workbook ", "<book ");
             replace(member(z, "xl/workbook.xml"), "</workbook>", "</book>");
         },
         "workbook part has invalid root element: xl/workbook.xml"},
        {"workbook rels missing",
         [&](auto&, auto& z) { std::erase_if(z.entries(), [&](const auto& e) { return e.name == wb_rels; }); },
         "workbook relationships part is missing: xl/_rels/workbook.xml.rels"},
        {"sheet twice",
         [&](auto&, auto& z) {
             // The second sheet has its own name and sheetId and shares only rId1, so the reused
             // relationship is the sole fault.
             replace(member(z, "xl/workbook.xml"), "</sheets>",
                     "<sheet name=\"B\" sheetId=\"2\" r:id=\"rId1\"/></sheets>");
         },
         "worksheet relationship is missing or duplicated"},
        {"sheet rel missing",
         [&](auto&, auto& z) { replace(member(z, "xl/workbook.xml"), "r:id=\"rId1\"", "r:id=\"rId7\""); },
         "worksheet relationship is missing: rId7"},
        {"sheet rel type",
         [&](auto&, auto& z) { replace(member(z, "xl/workbook.xml"), "r:id=\"rId1\"", "r:id=\"rIdStyles\""); },
         "worksheet relationship has wrong type: rIdStyles"},
        {"sheet unreferenced",
         [&](auto& f, auto& z) {
             // The type is right and the target exists. What is wrong is that no sheet element in
             // the workbook names rId9, so links are checked in both directions.
             f.workbook_relationships = office_relationship("rId9", "worksheet", "worksheets/sheet1.xml");
             z = f.builder();
         },
         "worksheet relationship is not referenced: rId9"},
        {"sheet target type",
         [&](auto&, auto& z) {
             // The relationship still says worksheet while the declared content type of its target
             // says chartsheet; the two have to agree.
             replace(member(z, types), "spreadsheetml.worksheet+xml", "spreadsheetml.chartsheet+xml");
         },
         "worksheet relationship target has wrong content type: xl/worksheets/sheet1.xml"},
        {"two styles",
         [&](auto& f, auto& z) {
             // The ids differ and both relationships lead to the same part, so the duplicate is
             // recognised by relationship type.
             f.workbook_relationships = office_relationship("rIdS2", "styles", "styles.xml");
             z = f.builder();
         },
         "styles relationship is duplicated"},
        {"external theme",
         [&](auto& f, auto& z) {
             f.workbook_relationships = office_relationship("rIdT", "theme", "https://x.test/t.xml", true);
             z = f.builder();
         },
         "theme relationship cannot be external: rIdT"},
        {"missing theme",
         [&](auto& f, auto& z) {
             // A workbook may have no theme, but once a theme relationship is present its target
             // has to exist.
             f.workbook_relationships = office_relationship("rIdT", "theme", "theme/theme1.xml");
             z = f.builder();
         },
         "theme relationship target is missing: rIdT"},
        {"pivot cache",
         [&](auto& f, auto& z) {
             // rIdStyles exists but is a styles relationship, so the lookup by id succeeds and the
             // type check refuses it.
             f.workbook_children = "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rIdStyles\"/></pivotCaches>";
             z = f.builder();
         },
         "pivotCacheDefinition relationship has wrong type: rIdStyles"},
        {"pivot cache id",
         [&](auto& f, auto& z) {
             f.workbook_children = "<pivotCaches><pivotCache cacheId=\"1\"/></pivotCaches>";
             z = f.builder();
         },
         "pivotCacheDefinition relationship is missing or duplicated"},
    };
    for (const auto& c : cases) {
        // Each case starts from a new fixture, so no bend carries over to the next. The fixture is
        // filled in before builder() is called, and a bend that rebuilds starts from these same
        // settings.
        XlsxFixture fixture;
        fixture.sheet("Sheet1", SHEET);
        fixture.styles = "";
        ZipBuilder zip = fixture.builder();
        c.bend(fixture, zip);
        EXPECT_EQ(open_message(zip), c.message) << c.label;
    }
}

TEST(XlsxPackageGraph, OpensWithoutOptionalPartsAndWithOddTargets)
{
    XlsxFixture fixture;
    fixture.sheet("Sheet1", SHEET);
    // Neither relationship leads to a part added here, and the package must still open: unlike a
    // theme, an image or hyperlink may point at nothing in the package.
    fixture.workbook_relationships = office_relationship("rIdLink", "hyperlink", "https://example.test/", true) +
                                     office_relationship("rIdUp", "image", "../x.xml");
    testing::TempDir dir;
    const XlsxPackage package(fixture.write(dir.path()));
    const base::Value& rels = package.workbook_relationships();
    // From the folder xl, "../x.xml" goes up one level to the package root, giving "x.xml".
    EXPECT_EQ(rels.get("rIdUp")->get("resolved_target")->as_text(), "x.xml");
    // An external target is not resolved to a part name, so it reads as null and as not existing.
    EXPECT_TRUE(rels.get("rIdLink")->get("resolved_target")->is_null());
    EXPECT_FALSE(rels.get("rIdLink")->get("target_exists")->as_bool());
}

TEST(XlsxPackageGraph, StrictWorkbookYieldsTransitionalNames)
{
    XlsxFixture fixture;
    fixture.sheet("Sheet1", SHEET);
    ZipBuilder zip = fixture.builder();
    // All entries are rewritten, relationship parts included. The second prefix also begins the
    // relationship type URIs, so those become Strict together with the namespaces.
    for (auto& desc : zip.entries()) {
        // The first element spells out its pair type because the list's type cannot be deduced
        // from nested braces alone.
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                                                  "http://purl.oclc.org/ooxml/spreadsheetml/main"},
              {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
               "http://purl.oclc.org/ooxml/officeDocument/relationships"}}) {
            // The search resumes after the inserted text, so a replacement is never scanned again.
            for (auto at = desc.data.find(from); at != std::string::npos; at = desc.data.find(from, at + to.size())) {
                desc.data.replace(at, from.size(), to);
            }
        }
    }
    testing::TempDir dir;
    const XlsxPackage package(XlsxFixture::write(zip, dir.path()));
    const auto document = package.xml("xl/worksheets/sheet1.xml");
    // The part on disk uses the Strict namespace, yet the tag read back equals the usual qualified
    // name. Code that reads the tree therefore needs to compare against one set of names only.
    EXPECT_EQ(document->root().tag(), XlsxPackage::qualified("main", "worksheet"));
    const base::Value model = package.workbook_model();
    EXPECT_EQ(model.get("sheet_names")->items().front().as_text(), "Sheet1");
    EXPECT_EQ(model.get("sheets")->get("Sheet1")->get("cells")->get("A1")->get("value")->as_int64(), 1);
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
