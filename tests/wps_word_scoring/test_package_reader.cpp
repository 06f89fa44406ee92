/*
 * Builds small DOCX archives in temporary directories, opens them with DocxPackage and checks the
 * refusals, the part reads and the JSON-like model made from the XML. The archive tests write
 * entries with ZipBuilder and compare error messages; the model tests wrap a body fragment in
 * DocxParts, run it through model_of and walk the result with at. Data thus flows from XML text to
 * a file on disk to a Value, and the expected numbers follow from the units in the XML, such as
 * twips and half-points. A last table checks list number formats without any package.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "base/text.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "wps_word_scoring/docx_fixture.h"
#include "wps_word_scoring/package_reader.h"
#include "wps_word_scoring/paragraph_view.h"

using namespace zedo::wps_word_scoring;
using zedo::base::Value;
using zedo::testing::docx_part;
using zedo::testing::docx_relationships;
using zedo::testing::docx_with_body;
using zedo::testing::DocxParts;
using zedo::testing::TempDir;
using zedo::testing::ZipBuilder;

namespace {

// Turns the outcome of opening into text, so that success and refusal fit the same comparison. An
// exception of another type is not caught and fails the calling test.
std::string open_error(const std::filesystem::path& path, std::int64_t limit = MAX_UNCOMPRESSED_BYTES)
{
    try {
        DocxPackage package(path, limit);
    } catch (const DocxPackageError& error) {
        return error.what();
    }
    return "opened";
}

// The package is a temporary that is gone before the caller sees the model, so the tests work on a
// model that outlives its reader.
Value model_of(const DocxParts& parts)
{
    TempDir dir;
    parts.write(dir / "wps.docx");
    return DocxPackage(dir / "wps.docx").document_model();
}

// Follows a path of keys through maps and lists; a key such as "#2" takes the list item at index
// 2. The returned reference points into the given value, so that value must be a named object that
// outlives the result, never a temporary.
const Value& at(const Value& value, std::initializer_list<std::string_view> keys)
{
    const Value* current = &value;
    for (std::string_view key : keys) {
        // The empty check comes first because front() on an empty string_view is undefined.
        if (!key.empty() && key.front() == '#') {
            current = &current->items().at(std::stoul(std::string(key.substr(1))));
        } else {
            current = current->get(key);
            // A missing key throws instead of yielding a null, so an is_null() check on the result
            // also proves that the key is present in the model.
            if (current == nullptr) {
                throw std::runtime_error("missing key " + std::string(key));
            }
        }
    }
    return *current;
}

} // namespace

TEST(DocxPackage, OpeningRefusesMissingBinaryDuplicateAndUnsafePackages)
{
    TempDir dir;
    EXPECT_EQ(open_error(dir / "none.docx"), "DOCX file is missing: " + (dir / "none.docx").string());
    {
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the file is opened for reading. The explicit length of 8 fixes how many signature
        // bytes are written.
        std::ofstream(dir / "old.doc", std::ios::binary)
            << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(600, '\0');
    }
    // rfind with position 0 tests whether the message starts with the prefix; the reason that
    // follows it is left open.
    EXPECT_EQ(open_error(dir / "old.doc").rfind("invalid DOCX package: ", 0), 0u) << open_error(dir / "old.doc");

    // Names are compared after backslashes become slashes, so the first two entries collide even
    // though their stored names differ. The other names are refused for climbing above the root,
    // for starting at it or for carrying a drive prefix, and the message quotes the name.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"word\\document.xml", "word/document.xml"}, "duplicate DOCX part: word/document.xml"},
        {{"../evil.xml"}, "unsafe DOCX part name: '../evil.xml'"},
        {{"/abs.xml"}, "unsafe DOCX part name: '/abs.xml'"},
        {{"C:doc.xml"}, "unsafe DOCX part name: 'C:doc.xml'"},
        {{"word/../../x.xml"}, "unsafe DOCX part name: 'word/../../x.xml'"},
    };
    for (const auto& [names, message] : cases) {
        ZipBuilder zip;
        for (const auto& name : names) {
            zip.file(name, "<x/>");
        }
        zip.write(dir / "case.docx");
        // The refusal comes from the constructor alone: no part is read before the names are
        // judged.
        EXPECT_EQ(open_error(dir / "case.docx"), message);
    }
}

TEST(DocxPackage, DeclaredTotalIsCheckedAgainstTheLimitBeforeInflating)
{
    TempDir dir;
    ZipBuilder zip;
    // The limit applies to the sum and is inclusive: 600 + 400 = 1000 opens with a limit of 1000
    // and fails with 999, although neither entry alone exceeds 999.
    zip.file("a.bin", std::string(600, 'a'));
    zip.file("b.bin", std::string(400, 'b'));
    zip.write(dir / "sizes.docx");
    EXPECT_EQ(open_error(dir / "sizes.docx", 1000), "opened");
    EXPECT_EQ(open_error(dir / "sizes.docx", 999), "DOCX uncompressed size exceeds safety limit");
}

TEST(DocxPackage, PartReadsNormaliseNamesAndReportFaults)
{
    TempDir dir;
    ZipBuilder zip;
    // The stored name holds a "." step. Lookup normalises it, so has_part finds word/document.xml,
    // but reading asks the archive for the normalised name, which no entry carries, and reports
    // that as a read error.
    zip.file("word/./document.xml", "<x/>");
    zip.file("word/bad.xml", "<x>");
    // The builder returns the entry, and its checksum is overwritten afterwards so that it does
    // not fit the four bytes of content; reading the part then has to fail.
    zip.file("word/crc.xml", "<x/>").crc = 0x12345678;
    zip.write(dir / "parts.docx");
    const DocxPackage package(dir / "parts.docx");
    EXPECT_TRUE(package.has_part("word/document.xml"));
    // An absent part is an empty optional and no exception, unlike a part that is present but
    // cannot be read.
    EXPECT_FALSE(package.read_part("word/missing.xml").has_value());
    auto error_of = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const DocxPackageError& error) {
            // The message is copied into a string because what() points into the exception, which
            // is destroyed when the handler ends. Both returns must also have the same type for
            // the lambda's return type to be deduced.
            return std::string(error.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(error_of([&] { package.read_part("word/document.xml"); }),
              "cannot read DOCX part word/document.xml: there is no item named 'word/document.xml' in the archive");
    EXPECT_EQ(error_of([&] { package.read_part("word/crc.xml"); }).rfind("cannot read DOCX part word/crc.xml: ", 0),
              0u);
    EXPECT_EQ(error_of([&] { package.xml("word/bad.xml"); }).rfind("invalid XML in word/bad.xml: ", 0), 0u);
    // The name is checked on reads as well as on opening. The message shows the name as given,
    // with its backslash doubled as in a quoted literal.
    EXPECT_EQ(error_of([&] { package.read_part("..\\x"); }), "unsafe DOCX part name: '..\\\\x'");
    EXPECT_EQ(error_of([&] { package.document_model(); }),
              "cannot read DOCX part word/document.xml: there is no item named 'word/document.xml' in the archive");

    // With no entry for the main part at all, the model reports that the part is missing; above,
    // the part was listed but unreadable, which gave the read error.
    ZipBuilder empty;
    empty.file("[Content_Types].xml", "<Types/>");
    empty.write(dir / "empty.docx");
    EXPECT_EQ(error_of([&] { DocxPackage(dir / "empty.docx").document_model(); }),
              "DOCX package has no word/document.xml");
}

TEST(DocumentModel, RunsAndParagraphsReadDirectPropertiesInFixedUnits)
{
    // Twentieths of a point and half-points become points: a spacing of 156 gives 7.8 and a size
    // of 21 gives 10.5, while line and indent stay in twips. The empty eastAsia font is passed
    // over for the ascii one. A size of "x" gives null, as does an empty page height, and neither
    // stops the model.
    const Value model = model_of(docx_with_body(
        "<w:p><w:pPr><w:jc w:val=\"center\"/><w:spacing w:before=\"156\" w:line=\"360\" w:lineRule=\"auto\"/>"
        "<w:ind w:firstLine=\"420\"/></w:pPr>"
        "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:eastAsia=\"\"/><w:b/><w:sz w:val=\"21\"/></w:rPr>"
        "<w:tab/><w:t>a</w:t><w:tab/></w:r>"
        "<w:r><w:rPr><w:b w:val=\"0\"/><w:i w:val=\"Off\"/><w:sz w:val=\"x\"/></w:rPr><w:t>b</w:t></w:r>"
        "<w:r><w:t>c</w:t></w:r></w:p>"
        "<w:p><w:hyperlink><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>"
        "<w:sectPr><w:pgSz w:w=\"1440\" w:h=\"\"/><w:pgMar w:top=\"1440\"/></w:sectPr>"));
    const Value& first = at(model, {"paragraphs", "#0"});
    // The tab before the first text is dropped and the one after it is kept, and the three runs
    // are joined without a separator.
    EXPECT_EQ(at(first, {"text"}).as_text(), "a\tbc");
    EXPECT_EQ(at(first, {"alignment"}).as_text(), "center");
    EXPECT_DOUBLE_EQ(at(first, {"space_before_pt"}).as_float(), 7.8);
    EXPECT_TRUE(at(first, {"space_after_pt"}).is_null());
    EXPECT_DOUBLE_EQ(at(first, {"line_twips"}).as_float(), 360.0);
    EXPECT_DOUBLE_EQ(at(first, {"first_line_twips"}).as_float(), 420.0);
    // The model's own run list holds the three direct runs; the run inside the hyperlink is not
    // among them.
    const Value& runs = at(model, {"runs"});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(at(runs, {"#0", "font_name"}).as_text(), "Arial");
    EXPECT_DOUBLE_EQ(at(runs, {"#0", "font_size_pt"}).as_float(), 10.5);
    EXPECT_TRUE(at(runs, {"#1", "font_size_pt"}).is_null());
    // An element without a value switches bold on, "0" switches it off, and a run without
    // properties is not bold. For italic, "Off" with a capital counts as off.
    const bool bold[] = {true, false, false};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(at(runs, {"#" + std::to_string(i), "bold"}).as_bool(), bold[i]) << i;
        EXPECT_FALSE(at(runs, {"#" + std::to_string(i), "italic"}).as_bool()) << i;
    }
    // A paragraph whose text sits wholly inside a hyperlink still takes its place and index, with
    // empty text and no runs.
    const Value& linked = at(model, {"paragraphs", "#1"});
    EXPECT_EQ(at(linked, {"text"}).as_text(), "");
    EXPECT_EQ(at(linked, {"runs"}).size(), 0u);
    EXPECT_EQ(at(linked, {"index"}).as_int64(), 1);
    const Value& section = at(model, {"sections", "#0"});
    EXPECT_EQ(at(section, {"orientation"}).as_text(), "portrait");
    // 1440 twips are one inch, hence 2.54 cm. The orientation is portrait although the page size
    // names none.
    EXPECT_DOUBLE_EQ(at(section, {"page_width_cm"}).as_float(), 2.54);
    EXPECT_TRUE(at(section, {"page_height_cm"}).is_null());
    // Without a styles part the map is empty but present.
    EXPECT_TRUE(at(model, {"styles"}).as_map().empty());
}

// A paragraph that anchors a text box at its start keeps its own text and runs: the anchoring run holds no
// text of the paragraph and is no run of it, and the box's paragraphs (in the drawing and again in its VML
// fallback) are paragraphs of their own.
TEST(DocumentModel, ARunThatAnchorsATextBoxIsNoRunOfItsParagraph)
{
    // The size of 52 half-points differs from the title's 44, so a leak of the box's run into the
    // title would show in the run checks.
    const std::string box_paragraph = "<w:txbxContent><w:p><w:r><w:rPr><w:sz w:val=\"52\"/></w:rPr><w:t>框内</w:t>"
                                      "<w:tab/></w:r></w:p></w:txbxContent>";
    const Value model = model_of(docx_with_body(
        "<w:p><w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx>" +
        box_paragraph +
        "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict>"
        "<v:rect><v:textbox>" +
        box_paragraph +
        "</v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
        "<w:r><w:rPr><w:rFonts w:eastAsia=\"黑体\"/><w:sz w:val=\"44\"/></w:rPr><w:t>中国四大名山</w:t></w:r></w:p>"));
    const Value& paragraphs = at(model, {"paragraphs"});
    // The title is one paragraph and the box contributes two, one for the drawing and one for the
    // fallback. The title comes first because its element opens before those nested in it.
    ASSERT_EQ(paragraphs.size(), 3u);
    const Value& title = paragraphs.items()[0];
    EXPECT_EQ(at(title, {"text"}).as_text(), "中国四大名山");
    ASSERT_EQ(at(title, {"runs"}).size(), 1u);
    EXPECT_EQ(at(title, {"runs", "#0", "font_name"}).as_text(), "黑体");
    EXPECT_DOUBLE_EQ(at(title, {"runs", "#0", "font_size_pt"}).as_float(), 22.0);
    // Both copies keep the tab that follows their text, so a trailing tab is not trimmed away.
    for (const std::size_t box : {1u, 2u}) {
        EXPECT_EQ(at(paragraphs, {"#" + std::to_string(box), "text"}).as_text(), "框内\t") << box;
    }
}

TEST(DocumentModel, TablesRecordCellsMergesAndRowHeights)
{
    // The first row has one cell that spans two columns and holds a nested table; the second has
    // two cells, of which the first continues the vertical merge. Only the first row states a
    // height.
    const Value model = model_of(docx_with_body(
        "<w:tbl><w:tblPr><w:jc w:val=\"center\"/></w:tblPr>"
        "<w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"exact\"/></w:trPr>"
        "<w:tc><w:tcPr><w:tcW w:w=\"2000\"/><w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/></w:tcPr>"
        "<w:p><w:r><w:t>A</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>B</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "</w:tc></w:tr>"
        "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"));
    const Value& tables = at(model, {"tables"});
    // The nested table is an entry of its own after the outer one, while its text also counts in
    // the cell that contains it, giving "AB".
    ASSERT_EQ(tables.size(), 2u);
    const Value& outer = at(tables, {"#0"});
    EXPECT_EQ(at(outer, {"row_count"}).as_int64(), 2);
    EXPECT_EQ(at(outer, {"column_count"}).as_int64(), 2);
    EXPECT_EQ(at(outer, {"rows", "#0", "#0", "text"}).as_text(), "AB");
    EXPECT_EQ(at(outer, {"rows", "#0", "#0", "grid_span"}).as_int64(), 2);
    EXPECT_EQ(at(outer, {"rows", "#0", "#0", "vertical_merge"}).as_text(), "restart");
    // A merge element without a value means continue, and a cell without the element gives null,
    // so the two cases stay distinct.
    EXPECT_EQ(at(outer, {"rows", "#1", "#0", "vertical_merge"}).as_text(), "continue");
    EXPECT_TRUE(at(outer, {"rows", "#1", "#1", "vertical_merge"}).is_null());
    EXPECT_DOUBLE_EQ(at(outer, {"row_heights", "#0", "value_twips"}).as_float(), 400.0);
    // A row without a height still has its entry, filled with nulls, so the heights line up with
    // the rows by index.
    EXPECT_TRUE(at(outer, {"row_heights", "#1", "value_twips"}).is_null());
    EXPECT_TRUE(at(outer, {"row_heights", "#1", "rule"}).is_null());

    // A span that is no number raises a ValueError and no model results, in contrast to a run size
    // of "x", which turns into null.
    EXPECT_THROW(model_of(docx_with_body("<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"two\"/></w:tcPr></w:tc>"
                                         "</w:tr></w:tbl>")),
                 zedo::base::ValueError);
}

TEST(DocumentModel, StoriesFieldsMediaStylesAndRelationships)
{
    // The instruction is trimmed to PAGE, and the simple field with a blank instruction is left
    // out of the field list.
    DocxParts parts = docx_with_body("<w:p><w:r><w:instrText> PAGE </w:instrText></w:r>"
                                     "<w:fldSimple w:instr=\"  \"/></w:p>");
    // Header parts are found by name: digits or nothing may follow the word, so headerx.xml is
    // left out. They are ordered as text, which puts header10 before header2. No relationship
    // below names them, yet they are listed.
    parts.parts["word/header10.xml"] = docx_part("w:hdr", "<w:p><w:r><w:t>ten</w:t></w:r></w:p>");
    parts.parts["word/header2.xml"] = docx_part("w:hdr", "<w:p><w:fldSimple w:instr=\" NUMPAGES \"/></w:p>");
    parts.parts["word/header3.xml"] =
        docx_part("w:hdr", "<w:p><w:r><w:t>un</w:t></w:r><w:r><w:t>used</w:t></w:r></w:p>");
    parts.parts["word/headerx.xml"] = docx_part("w:hdr", "<w:p/>");
    parts.parts["word/footer.xml"] = docx_part("w:ftr", "<w:p><w:r><w:instrText>NUMPAGES</w:instrText></w:r></w:p>");
    parts.parts["word/media/image1.png"] = "abc";
    // Both styles have the id a. The later one replaces the earlier as a whole: the default mark
    // of the first does not survive, as the null below shows.
    parts.parts["word/styles.xml"] = docx_part(
        "w:styles", "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"a\"><w:name w:val=\"Normal\"/></w:style>"
                    "<w:style w:type=\"paragraph\" w:styleId=\"a\"><w:name w:val=\"Later\"/><w:basedOn w:val=\"b\"/>"
                    "</w:style>");
    parts.parts["word/_rels/document.xml.rels"] =
        docx_relationships({{{"rId7", "image", "media/image1.png", ""}}, {{"rId8", "hyperlink", "http://x", "1"}}});
    const Value model = model_of(parts);
    const Value& headers = at(model, {"headers"});
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(at(headers, {"#0", "part_name"}).as_text(), "word/header10.xml");
    EXPECT_EQ(at(headers, {"#1", "part_name"}).as_text(), "word/header2.xml");
    EXPECT_EQ(at(headers, {"#2", "text"}).as_text(), "unused");
    // Fields are listed part by part, with the main document first, then the headers and then the
    // footers.
    const std::string fields = zedo::base::json::dumps_canonical(at(model, {"fields"}));
    EXPECT_EQ(fields, "[{\"instruction\":\"PAGE\",\"part_name\":\"word/document.xml\"},"
                      "{\"instruction\":\"NUMPAGES\",\"part_name\":\"word/header2.xml\"},"
                      "{\"instruction\":\"NUMPAGES\",\"part_name\":\"word/footer.xml\"}]");
    EXPECT_EQ(at(model, {"media", "#0", "size"}).as_int64(), 3);
    // The digest is SHA-256 over the raw bytes of the part, here the three letters abc.
    EXPECT_EQ(at(model, {"media", "#0", "sha256"}).as_text(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const Value& style = at(model, {"styles", "a"});
    EXPECT_EQ(at(style, {"name"}).as_text(), "Later");
    EXPECT_TRUE(at(style, {"default"}).is_null());
    EXPECT_EQ(at(style, {"based_on"}).as_text(), "b");
    EXPECT_EQ(at(model, {"relationships", "rId8", "target_mode"}).as_text(), "External");
    EXPECT_EQ(at(model, {"relationships", "rId7", "target_mode"}).as_text(), "Internal");
}

TEST(DocumentModel, ParagraphsShowTheirListLabelStyleAndIndentInCharacters)
{
    // Builds a list paragraph from its list id, level and text; extra goes inside the paragraph
    // properties, after the numbering element.
    auto numbered = [](const char* num, const char* level, const char* extra, const char* text) {
        return std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"") + level + "\"/><w:numId w:val=\"" + num +
               "\"/></w:numPr>" + extra + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    // The paragraphs are indexed in document order: 0 is the title, 1 to 5 are list items, 6 has
    // the outline style, 7 has two run sizes and 8 sits in the table.
    DocxParts parts = docx_with_body(
        "<w:p><w:pPr><w:pStyle w:val=\"H\"/></w:pPr><w:r><w:t>title</w:t></w:r></w:p>" + numbered("1", "0", "", "a") +
        numbered("1", "1", "", "b") + numbered("1", "0", "", "c") +
        numbered("2", "0", "<w:ind w:left=\"0\" w:firstLine=\"420\"/>", "d") + numbered("2", "0", "", "e") +
        "<w:p><w:pPr><w:pStyle w:val=\"O\"/><w:ind w:firstLineChars=\"200\" w:firstLine=\"1\"/></w:pPr></w:p>"
        "<w:p><w:pPr><w:ind w:firstLine=\"420\"/></w:pPr><w:r><w:t>x</w:t></w:r>"
        "<w:r><w:rPr><w:sz w:val=\"28\"/></w:rPr><w:t>y</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc>" +
        numbered("1", "0", "", "cell") + "</w:tc></w:tr></w:tbl>");
    // The default size of 21 half-points is 10.5 pt, or 210 twips per character. Style H has no
    // alignment and takes center from its base B; its spacing of 227 twips is 11.35 pt. The
    // outline level counts from zero, so 2 is heading level 3, and the space before "Heading 1"
    // does not hide the heading.
    parts.parts["word/styles.xml"] = docx_part(
        "w:styles",
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"21\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:name w:val=\"Base\"/><w:pPr><w:jc w:val=\"center\"/>"
        "</w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"H\"><w:name w:val=\" Heading 1\"/><w:basedOn w:val=\"B\"/>"
        "<w:rPr><w:spacing w:val=\"227\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"O\"><w:name w:val=\"Custom\"/><w:pPr>"
        "<w:outlineLvl w:val=\"2\"/></w:pPr></w:style>");
    // Level 0 of the first list has no start value and counts from 1. The second list is separate,
    // so its items are numbered 1 and 2 after the first has reached 2.
    parts.parts["word/numbering.xml"] = docx_part(
        "w:numbering",
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"taiwaneseCountingThousand\"/>"
        "<w:lvlText w:val=\"%1、\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/>"
        "<w:lvlText w:val=\"%1.%2)\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1．\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/>"
        "</w:num>");
    const Value model = model_of(parts);
    const Value& paragraphs = at(model, {"paragraphs"});
    const struct {
        std::size_t index;
        const char* record;
        const char* key;
        const char* shown;
    } cases[] = {
        // One list counts on over a deeper level; a level shows its own number in its own format.
        {1, "list", "label", "\"一、\""},
        {2, "list", "label", "\"%1.a)\""},
        {3, "list", "label", "\"二、\""},
        {3, "list", "format", "\"taiwaneseCountingThousand\""},
        {3, "list", "number", "2"},
        {4, "list", "label", "\"1．\""},
        {5, "list", "label", "\"2．\""},
        {0, "list", "label", "null"},
        // A paragraph in a table is not counted in the body's lists.
        {8, "list", "num_id", "null"},
        {0, "style", "heading_level", "1"},
        {0, "style", "alignment", "\"center\""},
        {0, "style", "character_spacing_pt", "11.35"},
        {6, "style", "heading_level", "3"},
        {6, "style", "name", "\"Custom\""},
        {1, "style", "id", "null"},
    };
    for (const auto& c : cases) {
        // The concatenated index is a temporary string, and the view made from it is valid until
        // the end of this statement, which covers the call.
        EXPECT_EQ(zedo::base::json::dumps_canonical(at(paragraphs, {zedo::base::concat("#", std::to_string(c.index)), c.record, c.key})),
                  c.shown)
            << c.index << " " << c.record << "." << c.key;
    }
    // The own first-line indent overrides the level's hanging indent; without it the hanging indent gives none;
    // characters come before twips; mixed run sizes give none.
    const char* const indents[] = {"null", "null", "null", "null", "2.0", "null", "2.0", "null"};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(zedo::base::json::dumps_canonical(at(paragraphs, {zedo::base::concat("#", std::to_string(i)), "first_line_chars"})),
                  indents[i])
            << i;
    }

    // A list whose definition is missing leaves every list empty, not the rest of the model.
    DocxParts broken = docx_with_body(numbered("7", "0", "", "a"));
    // The borrowed part defines lists 1 and 2, so the id 7 leads nowhere.
    broken.parts["word/numbering.xml"] = parts.parts["word/numbering.xml"];
    const Value without = model_of(broken);
    EXPECT_EQ(at(without, {"paragraphs", "#0", "text"}).as_text(), "a");
    EXPECT_TRUE(at(without, {"paragraphs", "#0", "list", "label"}).is_null());
}

TEST(ListNumbers, EachFormatShowsItsNumbers)
{
    // Ten is 十 without a leading one, and 99 is the last value tested in Chinese numerals, since
    // 100 falls back to digits. Letters go on after Z, so 27 is AA. 1994 splits into M, CM, XC and
    // IV. A bullet, or no format at all, gives plain digits.
    const struct {
        std::int64_t number;
        const char* format;
        const char* shown;
    } cases[] = {{1, "chineseCounting", "一"},
                 {10, "chineseCountingThousand", "十"},
                 {11, "taiwaneseCounting", "十一"},
                 {20, "ideographDigital", "二十"},
                 {99, "japaneseCounting", "九十九"},
                 {100, "chineseCounting", "100"},
                 {27, "upperLetter", "AA"},
                 {3, "lowerLetter", "c"},
                 {4, "lowerRoman", "iv"},
                 {1994, "upperRoman", "MCMXCIV"},
                 {12, "decimalFullWidth", "１２"},
                 {3, "decimal", "3"},
                 {5, "bullet", "5"}};
    for (const auto& c : cases) {
        EXPECT_EQ(shown_list_number(c.number, std::string(c.format)), c.shown) << c.number << " " << c.format;
    }
    EXPECT_EQ(shown_list_number(2, std::nullopt), "2");
}
