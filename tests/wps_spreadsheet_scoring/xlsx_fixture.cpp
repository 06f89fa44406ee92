/*
 * Builds small XLSX packages from pieces of XML and reads them back through the real package
 * reader. The builder turns the fixture's sheets, styles, strings and extra parts into ZIP
 * entries, and collects the matching content types and relationships on the way. The result can be
 * written to disk as it is, or changed first as a ZipBuilder to make a damaged package. The model
 * helpers write it to a temporary folder, open it and return either the workbook model or the text
 * of the refusal.
 */
#include "xlsx_fixture.h"

#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"

namespace zedo::testing {

// The r prefix must be declared because the sheet elements of the workbook refer to their parts by
// r:id.
const char* const MAIN_NAMESPACES = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

namespace {

const char* const XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Left open on purpose: whoever uses it appends the relationships and the closing tag.
const char* const REL_HEAD = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Content types name parts from the package root, so the slash is added here and `part` comes
// without one: "xl/styles.xml" becomes "/xl/styles.xml".
std::string override_type(const std::string& part, const std::string& type)
{
    return "<Override PartName=\"/" + part + "\" ContentType=\"" + type + "\"/>";
}

std::string sml_type(const std::string& kind)
{
    return "application/vnd.openxmlformats-officedocument.spreadsheetml." + kind + "+xml";
}

} // namespace

// The texts go into the XML unescaped, so a target with "&" or quotes must already be escaped by
// the caller. An external target gets TargetMode, which marks it as lying outside the package.
std::string office_relationship(const std::string& id, const std::string& kind, const std::string& target,
                                bool external)
{
    return "<Relationship Id=\"" + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind + "\" Target=\"" +
           target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// Returns the stored sheet so that the caller can go on to set it up, for example its extra
// attributes.
FixtureSheet& XlsxFixture::sheet(std::string name, std::string body, std::string relationships)
{
    sheets.push_back({std::move(name), std::move(body), std::move(relationships), {}});
    return sheets.back();
}

// Three texts grow side by side: the content types, the workbook and its relationships. They stay
// open until all parts are known, which is why their entries are added last.
ZipBuilder XlsxFixture::builder() const
{
    ZipBuilder zip;
    std::string types = std::string(XML_HEAD) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                        "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                        override_type("xl/workbook.xml", sml_type("sheet.main"));
    std::string workbook =
        std::string(XML_HEAD) + "<workbook " + MAIN_NAMESPACES + ">" + workbook_properties + "<sheets>";
    std::string rels = std::string(XML_HEAD) + REL_HEAD;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Numbers start at 1 and tie the pieces together: the first sheet is sheet1.xml with
        // sheetId 1 and rId1 in both the workbook and its relationships.
        const std::string n = std::to_string(i + 1);
        const std::string part = "worksheets/sheet" + n + ".xml";
        workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"" +
                    sheets[i].attributes + "/>";
        // The target is relative to the folder of the workbook, xl/, while the content type and
        // the ZIP entry need the full name.
        rels += office_relationship("rId" + n, "worksheet", part);
        types += override_type("xl/" + part, sml_type("worksheet"));
        zip.file("xl/" + part,
                 std::string(XML_HEAD) + "<worksheet " + MAIN_NAMESPACES + ">" + sheets[i].body + "</worksheet>");
        if (!sheets[i].relationships.empty()) {
            zip.file("xl/worksheets/_rels/sheet" + n + ".xml.rels",
                     std::string(XML_HEAD) + REL_HEAD + sheets[i].relationships + "</Relationships>");
        }
    }
    workbook += "</sheets>" + workbook_children + "</workbook>";
    // Without styles there is no part, no relationship and no content type, so a test can cover a
    // workbook that lacks them.
    if (styles) {
        rels += office_relationship("rIdStyles", "styles", "styles.xml");
        types += override_type("xl/styles.xml", sml_type("styles"));
        zip.file("xl/styles.xml",
                 std::string(XML_HEAD) + "<styleSheet " + MAIN_NAMESPACES + ">" + *styles + "</styleSheet>");
    }
    // A list that is set but empty still writes an empty table, unlike one that is not set. Each
    // item is the inner XML of its <si>, and cells refer to it by position from 0, so the order
    // matters.
    if (shared_strings) {
        std::string sst = std::string(XML_HEAD) + "<sst " + MAIN_NAMESPACES + ">";
        for (const auto& item : *shared_strings) {
            sst += "<si>" + item + "</si>";
        }
        rels += office_relationship("rIdStrings", "sharedStrings", "sharedStrings.xml");
        types += override_type("xl/sharedStrings.xml", sml_type("sharedStrings"));
        zip.file("xl/sharedStrings.xml", sst + "</sst>");
    }
    for (const auto& part : parts) {
        // A part without its own type falls back to the default for its extension. Extra parts are
        // not linked here; a test that needs a link adds the relationship itself.
        if (!part.content_type.empty()) {
            types += override_type(part.name, part.content_type);
        }
        zip.file(part.name, part.content);
    }
    zip.file("xl/workbook.xml", workbook);
    // Relationships added by a test need ids other than rId1 to rIdN of the sheets, rIdStyles and
    // rIdStrings.
    zip.file("xl/_rels/workbook.xml.rels", rels + workbook_relationships + "</Relationships>");
    zip.file("_rels/.rels", std::string(XML_HEAD) + REL_HEAD +
                                office_relationship("rId1", "officeDocument", "xl/workbook.xml") + root_relationships +
                                "</Relationships>");
    zip.file("[Content_Types].xml", types + "</Types>");
    return zip;
}

std::filesystem::path XlsxFixture::write(const std::filesystem::path& folder, const std::string& name) const
{
    return write(builder(), folder, name);
}

// Takes a finished builder, so a test can alter the ZIP entries between building and writing.
std::filesystem::path XlsxFixture::write(const ZipBuilder& zip, const std::filesystem::path& folder,
                                         const std::string& name)
{
    const auto path = folder / name;
    zip.write(path);
    return path;
}

base::Value model_of(const ZipBuilder& zip)
{
    // Declared before the package so that it is destroyed after it: the folder is still there for
    // as long as the package is open.
    TempDir dir;
    const wps_spreadsheet_scoring::XlsxPackage package(XlsxFixture::write(zip, dir.path()));
    return package.workbook_model();
}

base::Value model_of(const XlsxFixture& fixture)
{
    return model_of(fixture.builder());
}

// Returns an empty text when the model can be built. Only XlsxPackageError counts as a refusal;
// other exceptions pass through to the test.
std::string model_refusal(const XlsxFixture& fixture)
{
    try {
        static_cast<void>(model_of(fixture));
        return "";
    } catch (const wps_spreadsheet_scoring::XlsxPackageError& error) {
        return error.what();
    }
}

} // namespace zedo::testing
