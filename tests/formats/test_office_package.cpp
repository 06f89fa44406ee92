// The first look at a student's office file: real producers' files whole, cut in half, empty, of another kind
// or of another kind of document are told apart the same way for documents, workbooks and presentations; an
// archive that is no package at all is left to the engines.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "formats/office_package.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace zedo::formats {
namespace {

namespace fs = std::filesystem;
using zedo::testing::source_path;
using zedo::testing::TempDir;
using zedo::testing::ZipBuilder;

// Declares the type of the .rels files and of the workbook part, with no other parts listed.
// Leaving this member out of an archive is one of the cases below.
const char* const CONTENT_TYPES =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
// Names the main part by an absolute target, /xl/workbook.xml. The matching ZIP member is stored
// without the leading slash, so a lookup has to bridge that difference.
const char* const PACKAGE_RELATIONSHIPS =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"/xl/workbook.xml\"/></Relationships>";

std::string corpus(const std::string& file)
{
    return (source_path("tests/pages/corpus") / file).string();
}

TEST(OfficePackage, RealProducersFilesAndTheirDamageAreToldApart)
{
    TempDir dir;
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when the path is returned. Returning the path lets a table row create its own file.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    // Copies a corpus file under a new name, which is how a document comes to carry a workbook's
    // extension. copy_file throws when the target exists, so each row needs a name of its own.
    const auto copy = [&](const std::string& from, const std::string& name) {
        fs::copy_file(corpus(from), dir / name);
        return dir / name;
    };
    // The archive itself is sound and its relationship leads to the main part, but that part's XML
    // stops with two elements open. Expecting damaged here means the main part has to be parsed
    // and not merely found.
    ZipBuilder broken_main;
    broken_main.file("[Content_Types].xml", CONTENT_TYPES);
    broken_main.file("_rels/.rels", PACKAGE_RELATIONSHIPS);
    broken_main.file("xl/workbook.xml", "<workbook><sheets>");
    broken_main.write(dir / "broken.xlsx");
    // The relationship and a well-formed main part are enough: the missing [Content_Types].xml
    // must not make the file count as damaged.
    ZipBuilder no_types;
    no_types.file("_rels/.rels", PACKAGE_RELATIONSHIPS);
    no_types.file("xl/workbook.xml", "<workbook/>");
    no_types.write(dir / "no_types.xlsx");
    ZipBuilder no_main;
    // The reverse case: types and relationship both name /xl/workbook.xml, but no such member
    // exists, so the package counts as damaged.
    no_main.file("[Content_Types].xml", CONTENT_TYPES);
    no_main.file("_rels/.rels", PACKAGE_RELATIONSHIPS);
    no_main.write(dir / "no_main.xlsx");

    // Each row gives a path, the kind expected of it and the resulting state. Files that are
    // empty, plain text or absent are reported as damaged through the return value, not by an
    // exception. A whole package of another kind gives other_kind, even when its extension matches
    // the expected kind, as with the document renamed to .xlsx.
    const std::tuple<fs::path, OfficeKind, OfficePackageState> cases[] = {
        {corpus("14/WPSWORD-Q001/libreoffice_full.docx"), OfficeKind::document, OfficePackageState::readable},
        {corpus("14/WPSWORD-Q001/python-docx_full.docx"), OfficeKind::document, OfficePackageState::readable},
        {corpus("15/MSEXCEL-Q001/openpyxl_full.xlsx"), OfficeKind::workbook, OfficePackageState::readable},
        {corpus("15/MSPRESENT-Q001/libreoffice_full.pptx"), OfficeKind::presentation, OfficePackageState::readable},
        {corpus("14/WPSWORD-Q001/libreoffice_damaged.docx"), OfficeKind::document, OfficePackageState::damaged},
        {corpus("14/WPSPRESENT-Q001/libreoffice_damaged.pptx"), OfficeKind::presentation,
         OfficePackageState::damaged},
        {corpus("15/MSEXCEL-Q001/libreoffice_damaged.xlsx"), OfficeKind::workbook, OfficePackageState::damaged},
        {write("empty.docx", ""), OfficeKind::document, OfficePackageState::damaged},
        {write("text.docx", "这不是文档"), OfficeKind::document, OfficePackageState::damaged},
        {dir / "no_types.xlsx", OfficeKind::workbook, OfficePackageState::readable},
        {dir / "no_main.xlsx", OfficeKind::workbook, OfficePackageState::damaged},
        {dir / "broken.xlsx", OfficeKind::workbook, OfficePackageState::damaged},
        {dir / "missing.docx", OfficeKind::document, OfficePackageState::damaged},
        // A document saved under a workbook's name, and a workbook under a presentation's.
        {copy("14/WPSWORD-Q001/python-docx_full.docx", "renamed.xlsx"), OfficeKind::workbook,
         OfficePackageState::other_kind},
        {copy("15/MSEXCEL-Q001/openpyxl_full.xlsx", "renamed.pptx"), OfficeKind::presentation,
         OfficePackageState::other_kind},
    };
    // The path is added to the message because one loop covers all the rows, and the states alone
    // would not tell which file failed.
    for (const auto& [path, kind, state] : cases) {
        EXPECT_EQ(office_package_state(path, kind), state) << path;
    }
}

TEST(OfficePackage, TheKindComesFromTheExtensionInAnyCase)
{
    EXPECT_EQ(office_kind_of_name("WPS.docx"), OfficeKind::document);
    EXPECT_EQ(office_kind_of_name("ET.XLSX"), OfficeKind::workbook);
    // Macro-enabled workbooks and slide shows count as their general kind, so .xlsm is a workbook
    // and .ppsx a presentation.
    EXPECT_EQ(office_kind_of_name("Book.xlsm"), OfficeKind::workbook);
    EXPECT_EQ(office_kind_of_name("PPT.pptx"), OfficeKind::presentation);
    EXPECT_EQ(office_kind_of_name("show.ppsx"), OfficeKind::presentation);
    EXPECT_EQ(office_kind_of_name("WPP.zip"), std::nullopt);
    // A bare "docx" has no dot and therefore no extension; matching only the end of the name would
    // wrongly accept it.
    EXPECT_EQ(office_kind_of_name("docx"), std::nullopt);
}

} // namespace
} // namespace zedo::formats
