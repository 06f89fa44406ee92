/*
 * Checks that the streaming XML check and the shared tree reader give the same verdict on one
 * table of bodies, and that a refused part is reported in the shared reader's words. The first
 * test calls both directly under the same depth limit. The second places each refused body in an
 * otherwise valid package and compares the full message of the error raised on opening it.
 */
#include <gtest/gtest.h>

#include "formats/xml_tree.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/package/namespaces.h"
#include "wps_spreadsheet_scoring/package/reader.h"
#include "wps_spreadsheet_scoring/package/xml_check.h"
#include "wps_spreadsheet_scoring/xlsx_fixture.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

// The result is as deep as the number given: nested(2) is "<a><a></a></a>". This lets the table
// test the depth limit exactly and one level beyond it.
std::string nested(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += "<a>";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        text += "</a>";
    }
    return text;
}

// Writes the little-endian byte-order mark and then each character with a zero high byte, which is
// correct only for ASCII input.
std::string utf16le(std::string_view ascii)
{
    std::string text = "\xff\xfe";
    for (char c : ascii) {
        text += c;
        text += '\0';
    }
    return text;
}

// Parts the shared reader accepts and parts it refuses, for the bounds the package uses.
const std::pair<const char*, std::string> BODIES[] = {
    {"plain", "<a x=\"1\"><b>t</b></a>"},
    {"declared utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
    {"utf-16 with bom", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>")},
    {"namespaces", "<m:a xmlns:m=\"urn:x\"><m:b/></m:a>"},
    {"deepest allowed", nested(MAX_XML_DEPTH)},
    {"one level too deep", nested(MAX_XML_DEPTH + 1)},
    {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"},
    {"ascii", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a/>"},
    {"empty", ""},
    {"only a declaration", "<?xml version=\"1.0\"?>"},
    {"mismatched tag", "<a><b></a>"},
    {"unbound prefix", "<x:a/>"},
    {"two roots", "<a/><b/>"},
    {"undefined entity", "<a>&nope;</a>"},
    {"doctype", "<!DOCTYPE a><a/>"},
    {"bad utf-8", "<a>\xff</a>"},
};

bool shared_reader_accepts(const std::string& body)
{
    formats::XmlParseOptions options;
    // Has to be the limit given to the streaming check, or the two would disagree on the bodies
    // around the deepest level.
    options.max_depth = MAX_XML_DEPTH;
    try {
        static_cast<void>(formats::parse_xml(body, options));
        return true;
    } catch (const formats::XmlError&) {
        return false;
    }
}

// The streaming check must never pass a part the shared reader would refuse: the open would then accept a
// package whose model cannot be built.
TEST(XmlCheck, AgreesWithTheSharedReader)
{
    for (const auto& [label, body] : BODIES) {
        // Equality works in both directions, so a check that is stricter than the shared reader
        // fails here as well.
        EXPECT_EQ(passes_xml_check(body, MAX_XML_DEPTH), shared_reader_accepts(body)) << label;
    }
}

// A part the check refuses is reported with the shared reader's own message.
TEST(XmlCheck, RefusedPartsCarryTheSharedReadersMessage)
{
    for (const auto& [label, body] : BODIES) {
        // Accepted bodies have no message to compare. Those with a DOCTYPE or entity declaration
        // are refused by the package under a message of its own.
        if (shared_reader_accepts(body) || formats::has_doctype_or_entity(body)) {
            continue;
        }
        formats::XmlParseOptions options;
        options.max_depth = MAX_XML_DEPTH;
        std::string expected;
        try {
            static_cast<void>(formats::parse_xml(body, options));
        } catch (const formats::XmlError& error) {
            expected = std::string("invalid XML in xl/extra.xml: ") + error.what();
        }
        testing::XlsxFixture fixture;
        fixture.sheet("Sheet1", "<sheetData/>");
        testing::ZipBuilder zip = fixture.builder();
        zip.file("xl/extra.xml", body);
        testing::TempDir dir;
        try {
            XlsxPackage package(testing::XlsxFixture::write(zip, dir.path()));
            // Records the failure without leaving the loop, so the remaining bodies are still
            // tried.
            ADD_FAILURE() << label << " opened";
        } catch (const XlsxPackageError& error) {
            EXPECT_EQ(error.what(), expected) << label;
        }
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
