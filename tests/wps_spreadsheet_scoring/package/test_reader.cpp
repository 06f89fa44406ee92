/*
 * Opens small workbooks written to a temporary directory and checks what the package reader
 * reports or how it refuses them. Most tests start from an honest fixture, bend one detail of its
 * ZIP container or parts, and compare the text of the resulting XlsxPackageError. That text is
 * part of what is tested, since it shows which check fired and for which member. Further tests
 * cover the lookups of an opened package, the order in which faults are reported when members are
 * read on several threads, and the size limits.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/model/workbook_model.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

using testing::XlsxFixture;
using testing::ZipBuilder;
using testing::ZipEntrySpec;

// One cell is enough here, because these tests are about the container and the links between parts
// rather than sheet content.
const char* const SHEET = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";

// Built anew on each call, so a change made for one case does not reach the next.
XlsxFixture basic()
{
    XlsxFixture fixture;
    fixture.sheet("Sheet1", SHEET);
    return fixture;
}

// Returns a reference into the builder's own list, so a case can change the member in place before
// the archive is written. An unknown name throws, because a mistyped one would otherwise leave the
// package unbent and the case meaningless.
ZipEntrySpec& entry(ZipBuilder& zip, const std::string& name)
{
    for (auto& desc : zip.entries()) {
        if (desc.name == name) {
            return desc;
        }
    }
    throw std::runtime_error("no fixture member " + name);
}

// Opens the package and returns the refusal message, or "" when it opened.
std::string refusal(const ZipBuilder& zip, std::uint64_t limit = MAX_UNCOMPRESSED_BYTES)
{
    // Declared before the package so that it is destroyed after it; the file stays in place for as
    // long as the package is open.
    testing::TempDir dir;
    try {
        XlsxPackage package(XlsxFixture::write(zip, dir.path()), limit);
        // Some faults show only when the model is built, such as a sheet without a relationship
        // id, so this call is part of what counts as opening.
        static_cast<void>(package.workbook_model());
        return "";
    } catch (const XlsxPackageError& error) {
        // Only the package's own error type is turned into text. Any other exception leaves this
        // function and fails the test, so an error that was not translated is noticed.
        return error.what();
    }
}

TEST(XlsxPackage, OpensAnHonestPackage)
{
    testing::TempDir dir;
    XlsxFixture fixture = basic();
    // One link is external and the other is a relative path to a part that does not exist. Both
    // must survive opening, so that the lookups below can show how each is described.
    fixture.sheets[0].relationships =
        testing::office_relationship("rId1", "hyperlink", "https://example.test/a", true) +
        testing::office_relationship("rId2", "table", "../x.xml");
    ZipBuilder zip = fixture.builder();
    zip.directory("xl/media");
    const XlsxPackage package(XlsxFixture::write(zip, dir.path()));
    EXPECT_TRUE(package.path().is_absolute());
    EXPECT_EQ(package.workbook_part_name(), "xl/workbook.xml");
    EXPECT_TRUE(package.part_names().contains("xl/worksheets/sheet1.xml"));
    // The directory is listed without its trailing slash, and it appears here rather than among
    // the parts.
    EXPECT_EQ(package.directory_names(), std::set<std::string>{"xl/media"});
    EXPECT_GT(package.actual_uncompressed_bytes(), 0u);
    EXPECT_EQ(package.content_type("xl/worksheets/sheet1.xml"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    // With no type of its own, a part falls back to its extension, which is matched without regard
    // to case. A png has no entry in this package, so the answer is empty instead of an error.
    EXPECT_EQ(package.content_type("xl/other.XML"), "application/xml");
    EXPECT_FALSE(package.content_type("xl/a.png"));

    const base::Value rels = package.relationships("xl/worksheets/sheet1.xml");
    const base::Value& link = *rels.get("rId1");
    // An external link has no part to resolve to, so its resolved target is null. The mode is kept
    // as written and also in lower case, which lets callers compare without losing the source
    // text.
    EXPECT_TRUE(link.get("is_external")->as_bool());
    EXPECT_TRUE(link.get("resolved_target")->is_null());
    EXPECT_EQ(link.get("target_mode")->as_text(), "External");
    EXPECT_EQ(link.get("target_mode_normalized")->as_text(), "external");
    // The target is resolved against the folder of the source part: "../x.xml" seen from
    // xl/worksheets/ becomes xl/x.xml. A missing target is recorded as a flag and does not refuse
    // the package.
    EXPECT_EQ(rels.get("rId2")->get("resolved_target")->as_text(), "xl/x.xml");
    EXPECT_FALSE(rels.get("rId2")->get("target_exists")->as_bool());
    EXPECT_EQ(rels.get("rId2")->get("source_part_name")->as_text(), "xl/worksheets/sheet1.xml");
    // Passing no part name asks for the relationships of the package itself, which have no source
    // part. A part without relationships gives an empty map, so callers need no special case.
    EXPECT_TRUE(package.relationships(std::nullopt).get("rId1")->get("source_part_name")->is_null());
    EXPECT_TRUE(package.relationships("xl/styles.xml").as_map().empty());

    // A well-formed name that is not in the package gives an empty result, while a malformed one
    // throws. Trailing slashes, ".." segments and leading slashes count as malformed.
    EXPECT_FALSE(package.read_part("xl/none.xml"));
    EXPECT_FALSE(package.xml("xl/none.xml"));
    EXPECT_THROW(package.read_part("xl/media/"), XlsxPackageError);
    EXPECT_THROW(package.read_part("xl/../x.xml"), XlsxPackageError);
    EXPECT_THROW(package.xml("xl/../x.xml"), XlsxPackageError);
    EXPECT_THROW(package.content_type("/xl/workbook.xml"), XlsxPackageError);
    EXPECT_TRUE(package.read_part("xl/workbook.xml")->starts_with("<?xml"));
    EXPECT_EQ(XlsxPackage::qualified("main", "c"), "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}c");
    // The kind is the single segment after a known relationship prefix, and the purl.oclc.org form
    // counts as well. Two segments, as in "a/b", or a value that is not text give no kind.
    EXPECT_EQ(XlsxPackage::relationship_type_kind(
                  base::Value("http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet")),
              "worksheet");
    EXPECT_FALSE(XlsxPackage::relationship_type_kind(
        base::Value("http://schemas.openxmlformats.org/officeDocument/2006/relationships/a/b")));
    EXPECT_FALSE(XlsxPackage::relationship_type_kind(base::Value(3)));
}

TEST(XlsxPackage, DataDescriptorsAndComments)
{
    // A data descriptor may or may not begin with a signature, so the reader has to recognise both
    // forms.
    for (auto kind : {ZipEntrySpec::Descriptor::with_signature, ZipEntrySpec::Descriptor::without_signature}) {
        ZipBuilder zip = basic().builder();
        entry(zip, "xl/workbook.xml").descriptor = kind;
        EXPECT_EQ(refusal(zip), "");
    }
    ZipBuilder odd = basic().builder();
    entry(odd, "xl/workbook.xml").descriptor = ZipEntrySpec::Descriptor::without_signature;
    // A descriptor without a signature takes 12 bytes. Four more make 16, the length of the signed
    // form, but no signature stands at the start, so the bytes fit neither form.
    entry(odd, "xl/workbook.xml").after_data = std::string(4, '\0');
    EXPECT_EQ(refusal(odd), "invalid XLSX data descriptor: xl/workbook.xml");
    ZipBuilder sized = basic().builder();
    entry(sized, "xl/workbook.xml").descriptor = ZipEntrySpec::Descriptor::with_signature;
    // When a descriptor is in use, a wrong size is reported against the descriptor and not as a
    // mismatch between the headers.
    entry(sized, "xl/workbook.xml").local_uncompressed_size = 5;
    EXPECT_EQ(refusal(sized), "invalid XLSX data descriptor: xl/workbook.xml");

    ZipBuilder comment = basic().builder();
    // The comment length is a 16-bit field, so 65535 is the longest comment possible, and the end
    // record lies that far from the end of the file.
    comment.comment = std::string(65535, 'c');
    EXPECT_EQ(refusal(comment), "");
    // One byte more and the comment no longer ends where the file does, so the end record is not
    // accepted.
    comment.trailing = "x";
    EXPECT_EQ(refusal(comment), "invalid XLSX central directory");
}

// One way to spoil an honest package and the refusal it must cause. A message ending in ": " is
// compared as a prefix, because the detail after it comes from a lower layer; any other message
// must match in full. The limit is given only where a case depends on it.
struct RefusalCase {
    const char* label;
    std::function<void(ZipBuilder&)> bend;
    std::string message;
    std::uint64_t limit = MAX_UNCOMPRESSED_BYTES;
};

TEST(XlsxPackage, RefusesBrokenContainers)
{
    const RefusalCase cases[] = {
        {"garbage between members", [](ZipBuilder& z) { entry(z, "xl/workbook.xml").after_data = "xx"; },
         "unexpected data after XLSX member: xl/workbook.xml"},
        {"shared local header",
         [](ZipBuilder& z) {
             // The twin is listed in the central directory but has no local record of its own; it
             // points at that of member 0. Two entries then claim the same bytes, which the layout
             // check refuses.
             ZipEntrySpec twin;
             twin.name = "xl/twin.xml";
             twin.data = "<x/>";
             twin.share_local_of = 0;
             twin.central_only = true;
             z.add(twin);
         },
         "invalid XLSX local member layout"},
        {"crc one bit off",
         [](ZipBuilder& z) {
             // Flipping the lowest bit of the true checksum leaves the data and the headers
             // consistent with each other, so only the comparison with the inflated bytes can find
             // the fault.
             entry(z, "xl/workbook.xml").crc = testing::zip_crc(entry(z, "xl/workbook.xml").data) ^ 1u;
         },
         "XLSX CRC check failed: xl/workbook.xml"},
        {"case duplicate",
         [](ZipBuilder& z) {
             // The names differ only in the case of one letter and become the same name once
             // normalized.
             z.file("xl/Styles.xml", "<a/>");
             z.file("xl/styles.xml", "<a/>");
         },
         "duplicate normalized XLSX member: xl/styles.xml"},
        {"file beside folder", [](ZipBuilder& z) { z.file("xl", "x"); }, "file/directory XLSX member alias: xl"},
        {"backslash", [](ZipBuilder& z) { z.file("xl\\a.xml", "<a/>"); }, "unsafe XLSX part name: 'xl\\\\a.xml'"},
        {"drive", [](ZipBuilder& z) { z.file("C:a.xml", "<a/>"); }, "unsafe XLSX part name: 'C:a.xml'"},
        {"leading slash", [](ZipBuilder& z) { z.file("/a.xml", "<a/>"); }, "unsafe XLSX part name: '/a.xml'"},
        {"colon", [](ZipBuilder& z) { z.file("xl/a:b.xml", "<a/>"); }, "unsafe XLSX part name: 'xl/a:b.xml'"},
        {"dot dot", [](ZipBuilder& z) { z.file("xl/../a.xml", "<a/>"); }, "unsafe XLSX part name: 'xl/../a.xml'"},
        {"nul", [](ZipBuilder& z) { z.file(std::string("a\0b", 3), "x"); }, "unsafe XLSX part name contains NUL"},
        {"encrypted", [](ZipBuilder& z) { entry(z, "xl/workbook.xml").flags = 1; },
         "encrypted XLSX members are not supported"},
        {"method", [](ZipBuilder& z) { z.file("xl/a.bin", "abc", 12); }, "unsupported XLSX compression method"},
        {"zip64 size", [](ZipBuilder& z) { entry(z, "xl/workbook.xml").compressed_size = 0xFFFFFFFFu; },
         "ZIP64 XLSX packages are not supported"},
        {"multi disk", [](ZipBuilder& z) { z.disk_number = 1; }, "multi-disk XLSX packages are not supported"},
        {"directory with data",
         [](ZipBuilder& z) {
             auto& dir = z.directory("xl/media");
             dir.data = "x";
         },
         "XLSX directory member contains data: xl/media/"},
        {"missing parts",
         [](ZipBuilder& z) {
             auto& items = z.entries();
             // Removes the member before the archive is written, so the container itself stays
             // well formed and only the check for required parts can object.
             std::erase_if(items, [](const ZipEntrySpec& e) { return e.name == "_rels/.rels"; });
         },
         "XLSX package is missing required parts: _rels/.rels"},
        {"bomb", [](ZipBuilder& z) { z.file("xl/media/big.bin", std::string(1 << 20, '\0')); },
         "XLSX member exceeds safety limit: xl/media/big.bin", 65536},
        {"bomb that lies about its size",
         [](ZipBuilder& z) {
             auto& bomb = z.file("xl/media/bomb.bin", std::string(1 << 20, '\0'));
             bomb.uncompressed_size = 5000;
         },
         "XLSX member exceeds safety limit: xl/media/bomb.bin", 4096},
        {"xml part that lies about its size", [](ZipBuilder& z) { entry(z, "xl/workbook.xml").uncompressed_size = 10; },
         "XLSX member size declaration mismatch: xl/workbook.xml"},
        {"total", [](ZipBuilder& z) { z.file("xl/media/a.bin", std::string(60000, 'a')); },
         "XLSX uncompressed size exceeds safety limit", 60000},
        {"utf16 doctype",
         [](ZipBuilder& z) {
             // A byte-order mark and a zero after each ASCII character make this little-endian
             // UTF-16. A plain byte search for "<!DOCTYPE" would miss it, so the check has to take
             // the encoding into account.
             std::string text = "\xff\xfe";
             for (char c : std::string("<!DOCTYPE x><x/>")) {
                 text += c;
                 text += '\0';
             }
             z.file("xl/extra.xml", text);
         },
         "forbidden XML DOCTYPE or entity declaration in xl/extra.xml"},
        {"bad xml", [](ZipBuilder& z) { z.file("xl/extra.xml", "<a><b></a>"); }, "invalid XML in xl/extra.xml: "},
    };
    for (const auto& c : cases) {
        // Each case bends its own copy; changes would otherwise pile up and an earlier fault would
        // mask the later ones.
        ZipBuilder zip = basic().builder();
        c.bend(zip);
        const std::string message = refusal(zip, c.limit);
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(message.starts_with(c.message)) << c.label << ": " << message;
        } else {
            EXPECT_EQ(message, c.message) << c.label;
        }
    }
}

// A package large enough for its members to be read and checked on several threads still reports the fault
// that reading them one after another in name order meets first.
TEST(XlsxPackage, SharedReadingReportsTheFirstFaultInOrder)
{
    std::string rows;
    // Stops once the rows reach 200 KiB, so the amount of work is set by size and not by a row
    // count.
    for (int r = 1; rows.size() < (200u << 10); ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c></row>";
    }
    XlsxFixture fixture;
    fixture.sheet("S", "<sheetData>" + rows + "</sheetData>");
    const auto broken = [](ZipBuilder& z, const std::string& name) {
        // In the first byte, 0xff, the lowest bit marks a final block and the next two bits, both
        // set, name a block type that DEFLATE does not define. That is why the expected detail is
        // "invalid block type".
        z.file(name, "abc").compressed = "\xff\xff\xff";
    };
    testing::TempDir dir;
    // The honest package's inflated size, so that a limit can be set that only the last member's lie breaks.
    const std::uint64_t honest = XlsxPackage(fixture.write(dir.path())).actual_uncompressed_bytes();
    const auto lying = [](ZipBuilder& z, const std::string& name) {
        // Holds four bytes but declares three, so sums over declared and over inflated sizes
        // differ by one for each such member.
        z.file(name, "abcd").uncompressed_size = 3;
    };
    const RefusalCase cases[] = {
        {"honest", [](ZipBuilder&) {}, ""},
        // The last member's fourth byte passes the total limit only when every member before it is counted.
        {"the total limit counts the members before",
         [&](ZipBuilder& z) { lying(z, "zz.bin"); },
         "XLSX uncompressed size exceeds safety limit", honest + 3},
        {"an earlier size lie before the total limit",
         [&](ZipBuilder& z) {
             // The liars are added in reverse name order. The limit of honest + 6 fits their
             // declared sizes but not the eight bytes they really hold. Reading meets
             // xl/media/a.bin first, while the total is still under the limit, so its size
             // mismatch is the fault to report.
             lying(z, "zz.bin");
             lying(z, "xl/media/a.bin");
         },
         "XLSX member size declaration mismatch: xl/media/a.bin", honest + 6},
        {"a read fault before an XML fault",
         [&](ZipBuilder& z) {
             // By name xl/a.xml comes first, yet the unreadable member wins: read faults anywhere
             // in the package go before XML faults.
             z.file("xl/a.xml", "<a><b></a>");
             broken(z, "xl/zz.bin");
         },
         "cannot read XLSX part xl/zz.bin: invalid block type"},
        {"XML faults in name order",
         [](ZipBuilder& z) {
             // Added with b before a, so a report that followed archive order would name the wrong
             // part.
             z.file("xl/b.xml", "<b>");
             z.file("xl/a.xml", "<a><b></a>");
         },
         "invalid XML in xl/a.xml: "},
        {"two broken members",
         [&](ZipBuilder& z) {
             // Also added against name order, so the expected answer does not depend on the
             // archive order or on which thread finishes first.
             broken(z, "xl/zz.bin");
             broken(z, "xl/media/a.bin");
         },
         "cannot read XLSX part xl/media/a.bin: invalid block type"},
    };
    for (const auto& c : cases) {
        ZipBuilder zip = fixture.builder();
        c.bend(zip);
        const std::string message = refusal(zip, c.limit);
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(message.starts_with(c.message)) << c.label << ": " << message;
        } else {
            EXPECT_EQ(message, c.message) << c.label;
        }
    }
}

TEST(XlsxPackage, RefusesBrokenMembers)
{
    // Gives the cases a genuine DEFLATE stream to damage, so that each one breaks in exactly the
    // place it means to.
    const auto deflated = [](std::string data) { return testing::zip_deflate(data); };
    const RefusalCase cases[] = {
        {"local signature", [](ZipBuilder& z) { entry(z, "xl/workbook.xml").local_signature = 0x01020304u; },
         "invalid XLSX local header: xl/workbook.xml"},
        {"local name", [](ZipBuilder& z) { entry(z, "xl/workbook.xml").local_name = "xl/workbook.xmX"; },
         "central/local XLSX header mismatch: xl/workbook.xml"},
        {"local method", [](ZipBuilder& z) { entry(z, "xl/workbook.xml").local_method = 0; },
         "central/local XLSX header mismatch: xl/workbook.xml"},
        {"local crc", [](ZipBuilder& z) { entry(z, "xl/workbook.xml").local_crc = 7; },
         "central/local XLSX header mismatch: xl/workbook.xml"},
        {"trailing deflate data",
         [&](ZipBuilder& z) {
             auto& member = z.file("xl/media/a.bin", "abc");
             // The stream is complete and inflates to the right text, but two compressed bytes are
             // left over after its end.
             member.compressed = deflated("abc") + "zz";
         },
         "trailing DEFLATE data in XLSX member: xl/media/a.bin"},
        {"truncated deflate stream",
         [&](ZipBuilder& z) {
             auto& member = z.file("xl/media/a.bin", std::string(5000, 'q'));
             const std::string full = deflated(std::string(5000, 'q'));
             // Without its last two bytes the stream runs out of input before it reaches its end
             // marker.
             member.compressed = full.substr(0, full.size() - 2);
         },
         "truncated DEFLATE stream in XLSX member: xl/media/a.bin"},
        {"invalid deflate stream",
         [](ZipBuilder& z) {
             auto& member = z.file("xl/media/a.bin", "abc");
             member.compressed = std::string("\xff\xff\xff\xff", 4);
         },
         "cannot read XLSX part xl/media/a.bin: "},
        {"member count",
         [](ZipBuilder& z) {
             // The members are empty and stored, so sizes stay negligible and only their number
             // can cause the refusal.
             for (int i = 0; i < 4097; ++i) {
                 z.file("xl/media/m" + std::to_string(i), "", ZipBuilder::STORED);
             }
         },
         "XLSX member count exceeds safety limit"},
        {"bad utf-8 name",
         [](ZipBuilder& z) {
             auto& member = z.file("xl/\xff.xml", "<a/>");
             // The byte 0xff cannot occur in UTF-8, while the flag declares the name to be UTF-8,
             // so decoding has to fail.
             member.utf8_flag = true;
         },
         "invalid XLSX member filename: "},
        {"relationship element",
         [](ZipBuilder& z) {
             std::string& rels = entry(z, "_rels/.rels").data;
             // The extra element keeps the XML well formed, so the refusal comes from reading the
             // relationships and not from the XML check.
             rels.insert(rels.find("</Relationships>"), "<Other/>");
         },
         "invalid relationship element in _rels/.rels"},
        {"external target without scheme",
         [](ZipBuilder& z) {
             std::string& rels = entry(z, "_rels/.rels").data;
             // An external target needs a scheme. The https link in the first test is accepted,
             // while this relative path is refused.
             rels.insert(rels.find("</Relationships>"),
                         "<Relationship Id=\"rX\" Type=\"t\" Target=\"docs/a.html\" TargetMode=\"External\"/>");
         },
         "invalid relationship target in _rels/.rels: 'docs/a.html': "},
    };
    for (const auto& c : cases) {
        ZipBuilder zip = basic().builder();
        c.bend(zip);
        const std::string message = refusal(zip, c.limit);
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(message.starts_with(c.message)) << c.label << ": " << message;
        } else {
            EXPECT_EQ(message, c.message) << c.label;
        }
    }
}

TEST(XlsxPackage, XmlPartsAreCappedWhileInflating)
{
    ZipBuilder zip = basic().builder();
    // One byte over the cap. Nothing but spaces would also be invalid XML, so the expected message
    // shows that the size is judged before the content.
    zip.file("xl/huge.xml", std::string(MAX_XML_BYTES + 1, ' '));
    EXPECT_EQ(refusal(zip), "XML part exceeds safety limit: xl/huge.xml");
}

TEST(XlsxPackage, ModelRefusesASheetWithoutARelationshipId)
{
    // The package graph accepts any attribute whose local name is "id"; the model reads the relationship one.
    ZipBuilder zip = basic().builder();
    std::string& workbook = entry(zip, "xl/workbook.xml").data;
    // The 5 is the length of "r:id=". The sheet keeps an id attribute but loses the namespace, so
    // the model finds an empty relationship id and the message ends right after the colon.
    workbook.replace(workbook.find("r:id="), 5, "id=");
    EXPECT_EQ(refusal(zip), "worksheet relationship is missing: ");
}

TEST(XlsxPackage, OpeningChecks)
{
    testing::TempDir dir;
    // Proves that opening throws. The block below only compares the text and would stay silent if
    // nothing were thrown.
    EXPECT_THROW(XlsxPackage(dir / "none.xlsx"), XlsxPackageError);
    try {
        XlsxPackage package(dir / "none.xlsx");
    } catch (const XlsxPackageError& error) {
        EXPECT_EQ(std::string(error.what()), "XLSX file is missing: " + (dir / "none.xlsx").string());
    }
    const auto path = basic().write(dir.path());
    try {
        XlsxPackage package(path, 0);
        // Reached only if a limit of zero was accepted. The file itself is honest, so the limit is
        // the only thing that can be refused.
        FAIL();
    } catch (const XlsxPackageError& error) {
        EXPECT_STREQ(error.what(), "XLSX uncompressed size limit must be positive");
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
