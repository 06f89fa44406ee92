/*
 * Holds the quick XML pass to the verdict and findings of the expat-based check. Both feed the
 * same kinds of scanner, and transcript() turns what those gathered into text, so one string
 * comparison covers cell keys, byte positions, shared formulas and string values. The rule behind
 * the tests is one-sided: the quick pass may refuse a good part, because expat then decides, but
 * whatever it accepts must give the transcript expat gives. Hand-written tables cover both
 * outcomes, and a sweep of one-byte changes over two realistic parts looks for disagreements the
 * tables do not name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json.h"
#include "wps_spreadsheet_scoring/package/namespaces.h"
#include "wps_spreadsheet_scoring/package/quick_xml_check.h"
#include "wps_spreadsheet_scoring/package/sheet_index.h"
#include "wps_spreadsheet_scoring/package/string_scan.h"
#include "wps_spreadsheet_scoring/package/xml_check.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

// Offset and size go into the text, so a span of 4 bytes at offset 10 reads "10+4". Two passes
// that find the same cells but slice the part differently therefore still compare as different.
std::string span_text(const ByteSpan& span)
{
    return std::to_string(span.begin) + "+" + std::to_string(span.size);
}

// What one pass found, as text: nothing when it did not pass, else the cell index and the shared strings.
std::optional<std::string> transcript(std::string_view bytes, bool quick, std::size_t max_depth = MAX_XML_DEPTH)
{
    // Fresh scanners for each call keep the findings of one pass out of the next. Both are
    // attached whatever the part is, so a worksheet also exercises the string scanner and a string
    // table also exercises the cell scanner.
    SheetScanner scanner;
    StringScanner strings;
    const bool passed = quick ? passes_quick_xml_check(bytes, max_depth, &scanner, &strings)
                              : passes_xml_check(bytes, max_depth, &scanner, &strings);
    if (!passed) {
        // Findings gathered before the refusal are dropped. Two refusals therefore compare equal,
        // which is why callers check has_value() before they compare transcripts.
        return std::nullopt;
    }
    std::string out = scanner.has_cell_table() ? "table\n" : "no table\n";
    // finish() is called only after a table was seen, and it may still yield no index. The text
    // then stays at "table", which differs from a part that has no table at all.
    if (const auto index = scanner.has_cell_table() ? scanner.finish(bytes) : std::nullopt) {
        // A missing content span is written as "-", so it cannot be mistaken for an empty one,
        // which would read as an offset followed by "+0".
        out += index->wrapper_start + "\n" + (index->content ? span_text(*index->content) : "-") + "\n";
        for (const IndexedItem& cell : index->cells) {
            out += "c " + index->cell_key(cell) + " " + span_text(cell.bytes) + (cell.shared_formula() ? " s\n" : "\n");
        }
        for (const IndexedItem& row : index->rows) {
            out += "r " + index->row_key(row) + " " + span_text(row.bytes) + "\n";
        }
    }
    const auto texts = strings.finish();
    return out + (texts ? base::json::dumps_canonical(*texts) : "no strings");
}

// SHEET, STRINGS and ACCEPTED are built from this at start-up in the order they are written, so it
// has to stay above them.
const std::string MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Mixes the forms a worksheet can use: both quote styles, a shared formula, an entity, a character
// reference next to raw UTF-8, an empty cell, and line breaks between tags. It is also a base of
// the one-byte sweep, so each byte added here costs twenty more variants.
const std::string SHEET = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" + MAIN +
                          "\" xmlns:r=\"urn:r\"><dimension ref=\"A1:B2\"/><sheetData>"
                          "<row r=\"1\" spans=\"1:2\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r='B1' s=\"2\"><f t=\"shared\" "
                          "ref=\"B1:B2\" si=\"0\">A1*2</f><v>4</v></c></row>\n<row r=\"2\"><c r=\"A2\" t=\"inlineStr\">"
                          "<is><t xml:space=\"preserve\"> a &amp; b &#x4E2D;\xE6\x96\x87 </t></is></c><c r=\"B2\"/>"
                          "</row></sheetData><pageMargins left=\"0.7\"/></worksheet>";
// Covers escaped plain text, an item split into runs, an item with a phonetic run beside its text,
// and an item with nothing in it.
const std::string STRINGS = "<sst xmlns=\"" + MAIN + "\" count=\"3\"><si><t>plain &lt;&gt;&quot;&apos;</t></si>"
                            "<si><r><rPr><b/></rPr><t>bold</t></r><r><t xml:space=\"preserve\"> tail</t></r></si>"
                            "<si><t>x</t><rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh></si><si/></sst>";

// Parts in the plain subset: the quick pass accepts them and reports what expat reports.
const std::pair<const char*, std::string> ACCEPTED[] = {
    {"worksheet", SHEET},
    {"shared strings", STRINGS},
    {"prefixed main namespace", "<x:worksheet xmlns:x=\"" + MAIN + "\"><x:sheetData><x:row r=\"3\"><x:c r=\"C3\">"
                                "<x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>"},
    {"default namespace undeclared", "<worksheet xmlns=\"" + MAIN + "\"><sheetData><row xmlns=\"\"><c r=\"A1\"/>"
                                     "</row></sheetData></worksheet>"},
    {"namespace declared on the table", "<worksheet xmlns=\"" + MAIN + "\"><sheetData xmlns:q=\"urn:q&amp;\">"
                                        "<row><c r=\"A1\" q:x=\"1\"/></row></sheetData></worksheet>"},
    {"repeated cells and rows", "<worksheet xmlns=\"" + MAIN + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                "<c r=\"A1\"><v>2</v></c><c r=\"a1\"/></row><row r=\"1\"/></sheetData></worksheet>"},
    {"empty table", "<worksheet xmlns=\"" + MAIN + "\"><sheetData/></worksheet>"},
    {"no namespace", "<a  b = 'x\"y' >\n\t<c d=\"&#60;&#x1F600;\"/> </a >\n"},
    {"declaration without encoding", "<?xml version='1.0'?><a/>"},
    {"UTF-8 at the edges of each length", "<a b=\"\xC2\x80\xDF\xBF\">\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"
                                          "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF</a>"},
    {"decimal references at the edges", "<a>&#9;&#10;&#13;&#32;&#55295;&#57344;&#65533;&#65536;&#1114111;</a>"},
};

TEST(QuickXmlCheck, AcceptsThePlainSubsetAndReportsWhatExpatReports)
{
    for (const auto& [label, body] : ACCEPTED) {
        const auto quick = transcript(body, true);
        // Has to come before the comparison: if both passes refused the part, two empty results
        // would be equal and the case would succeed without testing anything.
        ASSERT_TRUE(quick.has_value()) << label;
        EXPECT_EQ(quick, transcript(body, false)) << label;
    }
}

// Parts that are not well formed, or outside the subset: the quick pass leaves them to expat.
const std::pair<const char*, std::string> LEFT_TO_EXPAT[] = {
    {"mismatched tag", "<a><b></a>"},
    {"unclosed root", "<a><b/>"},
    {"unbound element prefix", "<x:a/>"},
    {"unbound attribute prefix", "<a x:b=\"1\"/>"},
    {"duplicate attribute", "<a b=\"1\" b=\"2\"/>"},
    {"duplicate through two prefixes", "<a xmlns:p=\"urn:x\" xmlns:q=\"urn:x\" p:b=\"1\" q:b=\"2\"/>"},
    {"undeclared prefix binding", "<a xmlns:p=\"\"/>"},
    {"xml prefix rebound", "<a xmlns:xml=\"urn:x\"/>"},
    {"xmlns namespace bound", "<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>"},
    {"undefined entity", "<a>&nope;</a>"},
    {"reference to a control character", "<a>&#1;</a>"},
    {"reference to a surrogate", "<a b=\"&#xD800;\"/>"},
    {"reference without digits", "<a>&#x;</a>"},
    {"unterminated reference", "<a>&amp</a>"},
    {"end of CDATA in text", "<a>]]></a>"},
    {"less-than in a value", "<a b=\"<\"/>"},
    {"unquoted value", "<a b=1/>"},
    {"no space between attributes", "<a b=\"1\"c=\"2\"/>"},
    {"overlong UTF-8", "<a>\xC0\x80</a>"},
    {"UTF-8 surrogate", "<a>\xED\xA0\x80</a>"},
    {"truncated UTF-8", "<a>\xE6\x96</a>"},
    {"U+FFFE", "<a>\xEF\xBF\xBE</a>"},
    {"beyond U+10FFFF", "<a>\xF4\x90\x80\x80</a>"},
    {"reference beyond U+10FFFF", "<a>&#x110000;</a>"},
    {"reference to U+FFFF", "<a>&#65535;</a>"},
    {"lone continuation byte", "<a>\x80</a>"},
    {"non-ASCII name", "<a\xC3\xA9/>"},
    {"control character", "<a>\x01</a>"},
    {"carriage return", "<a>x\r\ny</a>"},
    {"tab in a value", "<a b=\"\t\"/>"},
    {"comment", "<a><!-- c --></a>"},
    {"processing instruction", "<a><?p x?></a>"},
    {"CDATA section", "<a><![CDATA[x]]></a>"},
    {"doctype", "<!DOCTYPE a><a/>"},
    {"two roots", "<a/><b/>"},
    {"text after the root", "<a/>x"},
    {"text before the root", "x<a/>"},
    {"no root", "<?xml version=\"1.0\"?>"},
    {"empty", ""},
    {"byte-order mark", "\xEF\xBB\xBF<a/>"},
    {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"},
    {"other version", "<?xml version=\"1.1\"?><a/>"},
    {"declaration keys out of order", "<?xml encoding=\"UTF-8\" version=\"1.0\"?><a/>"},
    {"declaration after space", " <?xml version=\"1.0\"?><a/>"},
    {"colon at the end of a name", "<a:/>"},
    {"two colons in a name", "<a xmlns:a=\"urn:a\"><a:b:c/></a>"},
};

TEST(QuickXmlCheck, LeavesEverythingElseToExpat)
{
    // Only the refusal by the quick pass is asserted. Several of these parts, such as the comment
    // and the CDATA section, are well-formed XML that expat may accept, so expecting a refusal
    // from both would be wrong.
    for (const auto& [label, body] : LEFT_TO_EXPAT) {
        EXPECT_FALSE(transcript(body, true).has_value()) << label;
    }
}

TEST(QuickXmlCheck, LeavesPartsDeeperThanTheLimitToExpat)
{
    // The limit is inclusive. The elements a, b and c nest three deep, so a limit of 3 passes and
    // a limit of 2 does not.
    EXPECT_TRUE(transcript("<a><b><c/></b></a>", true, 3).has_value());
    EXPECT_FALSE(transcript("<a><b><c/></b></a>", true, 2).has_value());
}

// Every one-byte change of real parts: whatever the quick pass accepts, expat accepts with the same findings.
TEST(QuickXmlCheck, NeverAcceptsWhatExpatRefusesAfterAnyOneByteChange)
{
    // These bytes can open, close or break markup, references and UTF-8 sequences. NUL is appended
    // separately because building a string from a literal stops at the first NUL. With 19
    // replacements and one deletion, each position yields 20 variants.
    const std::string replacements = std::string("<>&;\"'=/: x1#\t\x01\x80\xC3]") + '\0';
    for (const std::string& base : {SHEET, STRINGS}) {
        // Counted separately for each base, so a base whose variants were nearly all refused
        // cannot hide behind the other.
        std::size_t accepted = 0;
        for (std::size_t at = 0; at < base.size(); ++at) {
            // The first variant deletes the byte; the loop below adds the replacements. At the
            // last position substr(at + 1) starts at the end of the string, which is allowed and
            // gives an empty tail.
            std::vector<std::string> variants{base.substr(0, at) + base.substr(at + 1)};
            for (const char c : replacements) {
                variants.push_back(base.substr(0, at) + c + base.substr(at + 1));
            }
            for (const std::string& variant : variants) {
                // A refusal needs no further check, since expat would then decide. The slower
                // second pass runs only for accepted variants, where a wrong acceptance shows up
                // as a missing transcript on the other side.
                const auto quick = transcript(variant, true);
                if (quick) {
                    ++accepted;
                    EXPECT_EQ(quick, transcript(variant, false)) << "at " << at << ": " << variant;
                }
            }
        }
        // Most changes inside texts and values keep a part well formed; those are the ones compared.
        EXPECT_GT(accepted, base.size());
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
