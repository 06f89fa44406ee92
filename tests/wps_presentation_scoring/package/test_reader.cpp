/*
 * Checks which PPTX containers PptxPackage opens, what it finds in them and the exact message for
 * each refusal. Most tests start from a minimal valid presentation, spoil one thing and compare
 * the resulting text. Faults in the parts go through parts_error, which writes a changed part set;
 * faults in the archive go through zip_error, which edits the ZIP members before they are written.
 * Both end in open_error, where the text "opened" means that no error was raised. The last test
 * calls the part-name and target functions directly, without a package.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "wps_presentation_scoring/package/reader.h"
#include "wps_presentation_scoring/pptx_fixture.h"

using namespace zedo::wps_presentation_scoring;
using zedo::testing::minimal_presentation;
using zedo::testing::PptxParts;
using zedo::testing::relationships_xml;
using zedo::testing::TempDir;
using zedo::testing::ZipBuilder;

namespace {

std::string open_error(const std::filesystem::path& path)
{
    // Opening alone is the test, since validation happens in the constructor. Only
    // PptxPackageError is turned into text; an exception of another type escapes and fails the
    // calling test.
    try {
        PptxPackage package(path);
    } catch (const PptxPackageError& error) {
        return error.what();
    }
    return "opened";
}

std::string parts_error(const PptxParts& parts)
{
    // A fresh directory for each call lets one test check many variants under the same file name.
    TempDir dir;
    parts.write(dir / "deck.pptx");
    return open_error(dir / "deck.pptx");
}

// Writes the minimal package's members through the ZIP builder, letting a test adjust each member or the archive.
std::string zip_error(const std::function<void(ZipBuilder&)>& adjust)
{
    const PptxParts parts = minimal_presentation();
    ZipBuilder zip;
    // The content types are written first, so entries()[1] in the tests is the first member taken
    // from the part set.
    zip.file("[Content_Types].xml", parts.content_types());
    for (const auto& [name, bytes] : parts.parts) {
        zip.file(name, bytes);
    }
    // Runs after the regular members are in place, so a test can change them by index, and members
    // it adds come last.
    adjust(zip);
    TempDir dir;
    zip.write(dir / "deck.pptx");
    return open_error(dir / "deck.pptx");
}

} // namespace

TEST(PptxPackage, OpensAndDiscoversTheMinimalPresentation)
{
    TempDir dir;
    auto parts = minimal_presentation();
    parts.parts["ppt/media/image1.png"] = zedo::testing::tiny_png();
    // Replaces the slide's whole relationship list, so the layout link has to be listed again
    // beside the image and the external link.
    parts.parts["ppt/slides/_rels/slide1.xml.rels"] =
        relationships_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml", false},
                           {"rId2", "image", "../media/image1.png", false},
                           {"rId3", "hyperlink", "https://example.org/a?b=1", true}});
    parts.write(dir / "deck.pptx");
    const PptxPackage package(dir / "deck.pptx");
    EXPECT_EQ(package.presentation_part(), "ppt/presentation.xml");
    EXPECT_EQ(package.slide_parts(), std::vector<std::string>{"ppt/slides/slide1.xml"});
    EXPECT_EQ(package.master_parts(), std::vector<std::string>{"ppt/slideMasters/slideMaster1.xml"});
    EXPECT_EQ(package.layout_parts(), std::vector<std::string>{"ppt/slideLayouts/slideLayout1.xml"});
    EXPECT_EQ(package.theme_parts(), std::vector<std::string>{"ppt/theme/theme1.xml"});
    EXPECT_EQ(package.media_parts(), std::vector<std::string>{"ppt/media/image1.png"});
    EXPECT_EQ(package.media_bytes("ppt/media/image1.png"), zedo::testing::tiny_png());
    EXPECT_EQ(package.content_type("ppt/media/image1.png"), "image/png");
    EXPECT_EQ(package.content_type("ppt/slides/slide1.xml"),
              "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
    // An extension with no declared type gives no value instead of an error.
    EXPECT_EQ(package.content_type("ppt/x.UNKNOWN"), std::nullopt);

    const auto rels = package.relationships("ppt/slides/slide1.xml");
    ASSERT_EQ(rels.items().size(), 3u);
    // Lookup is by relationship id. The target "../media/image1.png" is relative to the slide's
    // folder ppt/slides, hence ppt/media/image1.png.
    const auto* image = rels.find("rId2");
    EXPECT_EQ(image->resolved_target, "ppt/media/image1.png");
    EXPECT_TRUE(image->target_exists);
    EXPECT_EQ(image->kind, "image");
    EXPECT_EQ(image->source_part_name, "ppt/slides/slide1.xml");
    const auto* link = rels.find("rId3");
    EXPECT_TRUE(link->is_external);
    // An external target names no part of the package, so there is nothing to resolve.
    EXPECT_EQ(link->resolved_target, std::nullopt);
    // Relationships of the package itself have no source part, which is told apart from an empty
    // name.
    EXPECT_EQ(package.relationships().items().front().source_part_name, std::nullopt);
    // Asking for the relationships of an absent part gives an empty list and does not throw.
    EXPECT_TRUE(package.relationships("ppt/none.xml").empty());

    // A well-formed name that is absent gives no value, while the malformed name two lines below
    // throws. Callers have to handle both outcomes.
    EXPECT_EQ(package.read_part("ppt/missing.xml"), std::nullopt);
    EXPECT_EQ(package.read_xml("ppt/missing.xml"), std::nullopt);
    EXPECT_THROW(package.read_part("../x"), PptxPackageError);
    // The part exists but is a PNG, so this is an error and not an empty result.
    EXPECT_THROW(package.read_xml("ppt/media/image1.png"), PptxPackageError);
    // media_bytes serves media parts only, even when the named part exists and is readable.
    EXPECT_THROW(package.media_bytes("ppt/presentation.xml"), PptxPackageError);
}

TEST(PptxPackage, RefusesLimitsAndMissingFiles)
{
    TempDir dir;
    EXPECT_EQ(open_error(dir / "none.pptx"), "PPTX file is missing: " + (dir / "none.pptx").string());
    minimal_presentation().write(dir / "deck.pptx");
    try {
        // The file itself is valid, so the refusal can only come from the limits; one zero among
        // the three is enough.
        PptxPackage package(dir / "deck.pptx", 1, 0, 200);
        // Reached only if the constructor did not throw.
        FAIL();
    } catch (const PptxPackageError& error) {
        EXPECT_STREQ(error.what(), "PPTX safety limits must be positive");
    }
}

TEST(PptxPackage, ContainerFaultsUseTheReaderMessages)
{
    TempDir dir;
    // Just the four signature bytes of the ZIP end record, with the rest missing. The stream is a
    // temporary, so it is closed and flushed before the file is opened on the next line.
    std::ofstream(dir / "short.pptx") << "PK\x05\x06";
    EXPECT_EQ(open_error(dir / "short.pptx"), "invalid PPTX central directory");
    // A single byte after the archive is already refused.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.trailing = 'x'; }), "invalid PPTX central directory");
    // Bit 0 of the ZIP flags marks an encrypted member.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.entries()[1].flags = 0x0001; }),
              "unsupported ZIP general-purpose flags");
    // Bit 1 is a deflate option and has no meaning for a stored member, so it is refused here; the
    // same flag on the unchanged member opens below.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) {
                  zip.entries()[1].method = ZipBuilder::STORED;
                  zip.entries()[1].flags = 0x0002;
              }),
              "unsupported ZIP general-purpose flags");
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.entries()[1].flags = 0x0002; }), "opened");
    // The signature in front of a data descriptor is optional in ZIP, so a descriptor without one
    // must be accepted.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) {
                  zip.entries()[1].descriptor = zedo::testing::ZipEntrySpec::Descriptor::without_signature;
              }),
              "opened");
    // The same descriptor with a stray byte between the data and itself no longer sits where the
    // reader expects it.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) {
                  zip.entries()[1].descriptor = zedo::testing::ZipEntrySpec::Descriptor::without_signature;
                  zip.entries()[1].after_data = 'x';
              }),
              "invalid PPTX data descriptor");
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.entries()[1].crc = 1; }), "PPTX member checksum or size mismatch");
    // Changes the compression method in the local header only, so the two headers of the member
    // disagree.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.entries()[1].local_method = 0; }),
              "central/local PPTX header mismatch");
}

TEST(PptxPackage, MemberNamesAndLimits)
{
    // Differs from ppt/presentation.xml only in case, which makes it the same member. The message
    // shows the name as written, not the normalized form.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.file("PPT/Presentation.xml", "x"); }),
              "duplicate normalized PPTX member: PPT/Presentation.xml");
    // ppt/media would be both a file and the folder of a.png.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) {
                  zip.file("ppt/media", "x");
                  zip.file("ppt/media/a.png", "y");
              }),
              "file/directory PPTX member alias");
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.file("ppt/../x.xml", "x"); }), "unsafe PPTX part name: 'ppt/../x.xml'");
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.file("ppt\\x.xml", "x"); }), "unsafe PPTX part name: 'ppt\\x.xml'");
    // A plain directory entry is allowed, even with nothing inside it.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) { zip.directory("ppt/empty"); }), "opened");
    EXPECT_EQ(zip_error([](ZipBuilder& zip) {
                  // 201 bytes declared against 1 compressed byte is a ratio of 201, just over the
                  // limit of 200.
                  auto& bomb = zip.file("ppt/bomb.bin", std::string(201, 'a'), ZipBuilder::STORED);
                  bomb.compressed_size = 1;
                  bomb.compressed = "a";
              }),
              "PPTX compression ratio exceeds safety limit");
    // Honest sizes overall, but the zero prefix inflates far past 200 times the bytes read so far.
    EXPECT_EQ(zip_error([](ZipBuilder& zip) {
                  std::string data(8u << 20, '\0');
                  std::uint32_t state = 1;
                  // Appends 200 KiB of noise that hardly compresses. The member then holds 8593408
                  // bytes against at least about 200000 compressed ones, a ratio near 42, so a
                  // check of the totals alone would let it pass. The fixed seed keeps the data the
                  // same on every run.
                  for (std::size_t i = 0; i < (200u << 10); ++i) {
                      state = state * 1103515245u + 12345u;
                      data.push_back(static_cast<char>(state >> 24));
                  }
                  zip.file("ppt/zeros.bin", data);
              }),
              "PPTX compression ratio exceeds safety limit");
    EXPECT_EQ(zip_error([](ZipBuilder& zip) {
                  // The minimal package accounts for 11 members, so 4086 more make 4097, one above
                  // the limit. The 11 has to change here and below if the minimal presentation
                  // gains or loses a member.
                  for (int i = 0; i < 4097 - 11; ++i) {
                      zip.file("ppt/extra/" + std::to_string(i) + ".bin", "", ZipBuilder::STORED);
                  }
              }),
              "PPTX member count exceeds safety limit");
    EXPECT_EQ(zip_error([](ZipBuilder& zip) {
                  // 4085 + 11 = 4096, exactly the limit, which is still allowed.
                  for (int i = 0; i < 4096 - 11; ++i) {
                      zip.file("ppt/extra/" + std::to_string(i) + ".bin", "", ZipBuilder::STORED);
                  }
              }),
              "opened");
}

TEST(PptxPackage, XmlAndRelationshipsPartsAreValidatedAtOpening)
{
    auto parts = minimal_presentation();
    // The root relationships are present but under a different case. That does not satisfy the
    // required name, although names differing in case count as duplicates elsewhere.
    parts.parts["_Rels/.rels"] = parts.parts["_rels/.rels"];
    parts.parts.erase("_rels/.rels");
    EXPECT_EQ(parts_error(parts), "PPTX package is missing required parts");

    parts = minimal_presentation();
    // By the naming rule this would hold the relationships of a part extra.xml at the package
    // root, which the test does not add.
    parts.parts["_rels/extra.xml.rels"] = relationships_xml({});
    EXPECT_EQ(parts_error(parts), "invalid relationships part name");

    parts = minimal_presentation();
    parts.overrides["ppt/slides/_rels/slide1.xml.rels"] = "application/xml";
    // Even application/xml is refused for a relationships part, and the message still reads "is
    // not XML".
    EXPECT_EQ(parts_error(parts), "PPTX part is not XML: ppt/slides/_rels/slide1.xml.rels");

    // The document type declaration must be spotted in each encoding. No byte order mark is
    // written, so the zero bytes around each character are the only sign of the width: "<" is 3C
    // 00 in utf-16le and 00 00 00 3C in utf-32be.
    for (const std::string encoding : {"utf-8", "utf-16le", "utf-16be", "utf-32le", "utf-32be"}) {
        std::string doctype;
        for (const char c : std::string("<!DOCTYPE x>")) {
            const std::string unit = encoding == "utf-8"      ? std::string(1, c)
                                     : encoding == "utf-16le" ? std::string{c, '\0'}
                                     : encoding == "utf-16be" ? std::string{'\0', c}
                                     : encoding == "utf-32le" ? std::string{c, '\0', '\0', '\0'}
                                                              : std::string{'\0', '\0', '\0', c};
            doctype += unit;
        }
        parts = minimal_presentation();
        parts.parts["ppt/theme/theme1.xml"] = doctype;
        EXPECT_EQ(parts_error(parts), "unsafe XML in ppt/theme/theme1.xml") << encoding;
    }
    parts = minimal_presentation();
    parts.parts["ppt/theme/theme1.xml"] = "<a:theme";
    // Only the start is compared, because the text after the colon carries the details of the
    // syntax error.
    EXPECT_EQ(parts_error(parts).rfind("invalid XML in ppt/theme/theme1.xml: ", 0), 0u);

    parts = minimal_presentation();
    // The local name is right but the element has no namespace, and that is enough to refuse the
    // root.
    parts.parts["[Content_Types].xml"] = "<Types/>";
    EXPECT_EQ(parts_error(parts), "invalid [Content_Types].xml root");
    parts = minimal_presentation();
    parts.overrides["ppt/slides/slide1.xml"] = parts.overrides["ppt/slides/slide1.xml"];
    parts.parts["[Content_Types].xml"] = parts.content_types();
    const auto duplicate = parts.parts["[Content_Types].xml"].find("<Override");
    parts.parts["[Content_Types].xml"].insert(duplicate, "<Default Extension=\"XML\" ContentType=\"text/xml\"/>");
    EXPECT_EQ(parts_error(parts), "invalid [Content_Types].xml default");
}

TEST(PptxPackage, RelationshipTargetsAndDiscovery)
{
    auto parts = minimal_presentation();
    // An absolute part name is the part it names from the package root; one that leaves the package is not.
    parts.parts["_rels/.rels"] = relationships_xml({{"rId1", "officeDocument", "/ppt/presentation.xml", false}});
    EXPECT_EQ(parts_error(parts), "opened");
    // The leading slash already stands for the package root, so the ".." after it would step
    // outside.
    parts.parts["_rels/.rels"] = relationships_xml({{"rId1", "officeDocument", "/../ppt/presentation.xml", false}});
    EXPECT_EQ(parts_error(parts), "invalid relationship target");

    parts = minimal_presentation();
    parts.parts["ppt/_rels/presentation.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml", false},
                           {"rId2", "slide", "https://example.org/x.xml", true},
                           {"rId3", "theme", "theme/theme1.xml", false}});
    TempDir dir;
    parts.write(dir / "external.pptx");
    // An external slide relationship does not make opening fail; it is simply not listed as a
    // slide part.
    EXPECT_TRUE(PptxPackage(dir / "external.pptx").slide_parts().empty());

    parts.parts["ppt/_rels/presentation.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml", false}});
    // With no slide relationship of any kind the package is refused, unlike in the external case
    // above. The next variants differ too: a target that does not exist is "invalid", and an
    // existing part of another kind has the "wrong content type".
    EXPECT_EQ(parts_error(parts), "slide relationship is missing");
    parts.parts["ppt/_rels/presentation.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml", false},
                           {"rId2", "slide", "slides/none.xml", false}});
    EXPECT_EQ(parts_error(parts), "slide relationship is invalid");
    parts.parts["ppt/_rels/presentation.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml", false},
                           {"rId2", "slide", "theme/theme1.xml", false}});
    EXPECT_EQ(parts_error(parts), "slide target has wrong content type");
    parts.parts["ppt/_rels/presentation.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml", false},
                           {"rId2", "slide", "slides/slide1.xml", false},
                           {"rId2", "slide", "slides/slide1.xml", false}});
    // Both rId2 entries are identical, and the repeated id is still an error.
    EXPECT_EQ(parts_error(parts), "invalid relationship id");
    parts.parts["ppt/_rels/presentation.xml.rels"] =
        relationships_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml", false},
                           {"rId2", "slide", "slides/slide1.xml", false},
                           {"rId9", "hyperlink", "no scheme", true}});
    // The fault sits in an unrelated hyperlink, so external targets are checked while the package
    // opens, not when they are used.
    EXPECT_EQ(parts_error(parts), "unsafe relationship target");

    parts = minimal_presentation();
    parts.overrides["ppt/presentation.xml"] = "application/xml";
    EXPECT_EQ(parts_error(parts), "presentation part has wrong content type");
    parts = minimal_presentation();
    parts.parts["_rels/.rels"] = relationships_xml({});
    EXPECT_EQ(parts_error(parts), "root officeDocument relationship is invalid");
}

TEST(PptxPackageNames, InternalTargetsFollowTheStrictEscapeRule)
{
    const std::string slide = "ppt/slides/slide1.xml";
    EXPECT_EQ(resolve_internal_target(slide, "media/a b.png"), "ppt/slides/media/a b.png");
    EXPECT_EQ(resolve_internal_target(slide, "../media/image1.png"), "ppt/media/image1.png");
    // An escaped non-ASCII character is decoded into its UTF-8 bytes.
    EXPECT_EQ(resolve_internal_target(slide, "media/%C3%A4.png"), "ppt/slides/media/\xC3\xA4.png");
    // The same escape is refused once the target also contains "..".
    EXPECT_THROW(resolve_internal_target(slide, "../media/%C3%A4.png"), PptxPackageError);
    EXPECT_EQ(resolve_internal_target("", "ppt/presentation.xml"), "ppt/presentation.xml");
    // An absolute part name is read from the package root, from any part.
    EXPECT_EQ(resolve_internal_target(slide, "/ppt/media/image1.png"), "ppt/media/image1.png");
    EXPECT_EQ(resolve_internal_target("", "/ppt/presentation.xml"), "ppt/presentation.xml");
    // Escapes of plain ASCII such as %20 are refused, though a raw space is accepted above. %C3
    // alone is not complete UTF-8. From ppt/slides two ".." steps reach the root, so the third in
    // "../../../x" leaves the package. Empty and "." segments, schemes, fragments, queries and an
    // empty target are refused as well.
    for (const char* refused : {"media/a%20b.png", "%2E%2E/x", "../media/%c3%a4.png", "%C3", "../../../x",
                                "media/./a.png", "media//a.png", "http://x/y", "a.png#frag", "a.png?q", "C:a.png",
                                "/../ppt/a.png", "/", "//ppt/a.png", "../%C3%A4/../x", ""}) {
        EXPECT_THROW(resolve_internal_target(slide, refused), PptxPackageError) << refused;
    }
    // An escaped non-ASCII character, a numeric port, a query and a fragment are all acceptable in
    // an external target.
    EXPECT_NO_THROW(check_external_target("https://example.org:8080/a%C3%A4?x=1#top"));
    EXPECT_NO_THROW(check_external_target("mailto:someone@example.org"));
    // %41 is an escaped plain "A" and is refused in the host, the query and the path alike. A
    // target also needs a scheme, and a port must be a number.
    for (const char* refused : {"", "relative/path", "https://exa%41mple.org/", "https://x.org/?q=%41",
                                "https://x.org:port/", "https://x.org/%41"}) {
        EXPECT_THROW(check_external_target(refused), PptxPackageError) << refused;
    }
    EXPECT_EQ(relationships_part_of("ppt/slides/slide1.xml"), "ppt/slides/_rels/slide1.xml.rels");
    // The empty name stands for the package itself, which gives the root relationships part.
    EXPECT_EQ(relationships_part_of(""), "_rels/.rels");
    // The first letter of the folder is a full-width S. Identity folds such compatibility forms as
    // well as case, so look-alike spellings count as one member.
    EXPECT_EQ(member_identity("PPT/Ｓlides/A.xml"), "ppt/slides/a.xml");
    // A trailing slash is accepted only when the second argument is true, and it is dropped from
    // the returned name.
    EXPECT_THROW(checked_part_name("ppt/", false), PptxPackageError);
    EXPECT_EQ(checked_part_name("ppt/", true), "ppt");
}
