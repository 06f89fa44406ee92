/*
 * Tests parse_xml and the element tree it builds: expanded names, text and tail, namespaces in
 * scope, typed errors, size and depth limits, and the screen that refuses DOCTYPE and ENTITY
 * declarations. Small literal documents pin down exact results, while generated ones of many
 * elements or many megabytes test the storage blocks and the parsing in pieces. The helpers at the
 * top re-encode ASCII as UTF-16 or UTF-32 and turn a refused parse into its error kind.
 */
#include <gtest/gtest.h>

#include "formats/xml_tree.h"

using namespace zedo::formats;

namespace {

const std::string MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Widens each character with a zero byte, which is correct for ASCII input only: '<' becomes 00 3C
// in big-endian order and 3C 00 in little-endian. The byte order mark can be left out to embed the
// result inside other data.
std::string utf16(std::string_view ascii, bool big_endian, bool bom = true)
{
    std::string out = bom ? (big_endian ? "\xfe\xff" : "\xff\xfe") : "";
    for (const char c : ascii) {
        // The braces build the string from a list of characters, so the zero byte is kept; a C
        // string literal would end at it.
        out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

// Pads each character to four bytes and writes no byte order mark, so '<' becomes 00 00 00 3C in
// big-endian order.
std::string utf32(std::string_view ascii, bool big_endian)
{
    std::string out;
    for (const char c : ascii) {
        out += big_endian ? std::string{'\0', '\0', '\0', c} : std::string{c, '\0', '\0', '\0'};
    }
    return out;
}

// Returns the kind of the XmlError that parsing raises. If the input parses, the test is marked as
// failed and the returned syntax kind is only a filler, so even a caller expecting syntax cannot
// pass by accident.
XmlError::Kind error_kind(std::string_view bytes, const XmlParseOptions& options = {})
{
    try {
        parse_xml(bytes, options);
    } catch (const XmlError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "parsed: " << bytes;
    return XmlError::Kind::syntax;
}

} // namespace

TEST(XmlTree, NamesAttributesTextAndTailAreExact)
{
    // Text is what stands before an element's first child, and tail is what follows its end tag up
    // to the next tag of a sibling or the parent. The dropped comment and the CDATA section do not
    // split a run, so "one" and "<two>" join, and the \r\n before "end" is read as a single \n.
    const auto document = parse_xml("<?xml version='1.0'?>\n<w:doc xmlns:w='" + MAIN +
                                    "' xmlns:r='urn:r' plain='1' r:id='rId1'>  lead<w:p>one<!-- dropped -->"
                                    "<![CDATA[<two>]]></w:p> tail &amp; more<w:q/>\r\nend</w:doc>");
    const XmlElement& root = document.root();
    EXPECT_EQ(root.tag(), "{" + MAIN + "}doc");
    EXPECT_EQ(root.namespace_uri(), MAIN);
    EXPECT_EQ(root.local_name(), "doc");
    ASSERT_EQ(root.attributes().size(), 2u); // the xmlns declarations are not attributes
    EXPECT_EQ(root.attributes()[0].name, "plain");
    EXPECT_EQ(*root.attribute("{urn:r}id"), "rId1");
    // A prefixed attribute is found by its expanded name only; the bare "id" must not match r:id.
    EXPECT_FALSE(root.attribute("id"));
    EXPECT_EQ(root.text(), "  lead");
    ASSERT_EQ(root.children().size(), 2u);
    EXPECT_EQ(root.children()[0]->text(), "one<two>");
    EXPECT_EQ(root.children()[0]->tail(), " tail & more");
    EXPECT_EQ(root.children()[1]->tail(), "\nend");
    EXPECT_EQ(root.children()[1]->parent(), &root);
    EXPECT_EQ(root.find_child("{" + MAIN + "}q"), root.children()[1]);
}

TEST(XmlTree, NamespaceDeclarationsInScope)
{
    const auto document = parse_xml("<a xmlns='urn:default' xmlns:p='urn:p1'><b xmlns:p='urn:p2' xmlns:q='urn:q'>"
                                    "<c xmlns=''/></b></a>");
    const XmlElement& c = *document.root().children()[0]->children()[0];
    EXPECT_EQ(c.tag(), "c");
    // The scope merges the declarations from the root down to c, with the nearest one winning: p
    // comes from b, q is inherited from b, and the default namespace is reset by c itself.
    const auto scope = c.namespaces_in_scope();
    // A default namespace that was switched off stays in the map as an empty URI instead of
    // disappearing from it.
    EXPECT_EQ(scope.at(""), "");
    EXPECT_EQ(scope.at("p"), "urn:p2");
    EXPECT_EQ(scope.at("q"), "urn:q");
    EXPECT_EQ(document.root().namespaces_in_scope().at("p"), "urn:p1");
    // This list holds only what the element itself declares, in source order, so the default
    // namespace comes before p.
    ASSERT_EQ(document.root().namespace_declarations().size(), 2u);
    EXPECT_EQ(document.root().namespace_declarations()[0].prefix, "");
}

TEST(XmlTree, NamespaceAliasesRewriteNamesOnly)
{
    XmlParseOptions options;
    options.namespace_aliases["urn:strict"] = "urn:transitional";
    const auto document = parse_xml("<s:a xmlns:s='urn:strict' s:v='1'><s:b/></s:a>", options);
    EXPECT_EQ(document.root().tag(), "{urn:transitional}a");
    EXPECT_EQ(document.root().attributes()[0].name, "{urn:transitional}v");
    EXPECT_EQ(document.root().children()[0]->tag(), "{urn:transitional}b");
    // The alias changes the names of elements and attributes, but the prefix still maps to the URI
    // written in the document.
    EXPECT_EQ(document.root().namespaces_in_scope().at("s"), "urn:strict");
}

TEST(XmlTree, DoctypeAndEntityScreenCoversEveryUtfEncoding)
{
    for (const std::string decl : {"<!DOCTYPE a>", "<!doctype a>", "<!DocType a>", "<!ENTITY x 'y'>"}) {
        EXPECT_TRUE(has_doctype_or_entity(decl)) << decl;
        EXPECT_TRUE(has_doctype_or_entity(utf16(decl, false))) << decl;
        EXPECT_TRUE(has_doctype_or_entity(utf16(decl, true))) << decl;
        // One leading byte puts the 16-bit units at odd offsets and there is no byte order mark,
        // so the screen may not rely on alignment or on a detected encoding.
        EXPECT_TRUE(has_doctype_or_entity("x" + utf16(decl, true, false))) << "odd offset " << decl;
        EXPECT_TRUE(has_doctype_or_entity(utf32(decl, false))) << decl;
        EXPECT_TRUE(has_doctype_or_entity(utf32(decl, true))) << decl;
    }
    // The words alone must not trigger the screen: it needs "<!" directly before them. The line
    // below stops one letter short of DOCTYPE.
    EXPECT_FALSE(has_doctype_or_entity("<a>!doctype <!-- doctype --> &lt;!DOCTYPE</a>"));
    EXPECT_FALSE(has_doctype_or_entity(utf16("<a><!DOCTYP/></a>", false)));
}

TEST(XmlTree, RefusalsAreTyped)
{
    using Kind = XmlError::Kind;
    // The byte screen and the parser both refuse a declaration that would parse.
    EXPECT_EQ(error_kind(utf16("<?xml version='1.0' encoding='UTF-16'?><!DOCTYPE a><a/>", false)),
              Kind::forbidden_declaration);
    // The bytes of these three documents are plain ASCII and would read the same as UTF-8; the
    // declared encoding alone gets them refused.
    EXPECT_EQ(error_kind("<?xml version='1.0' encoding='ISO-8859-1'?><a/>"), Kind::unsupported_encoding);
    EXPECT_EQ(error_kind("<?xml version='1.0' encoding='US-ASCII'?><a/>"), Kind::unsupported_encoding);
    EXPECT_EQ(error_kind("<?xml version='1.0' encoding='windows-1252'?><a/>"), Kind::unsupported_encoding);
    EXPECT_EQ(error_kind("<a><b></a>"), Kind::syntax);
    EXPECT_EQ(error_kind(""), Kind::syntax);
    EXPECT_EQ(error_kind("<a>&undefined;</a>"), Kind::syntax);
    EXPECT_EQ(error_kind("<p:a/>"), Kind::syntax); // an undeclared prefix
    XmlParseOptions small;
    // The document is 17 bytes long, 7 of them tags, so it exceeds the limit of 10.
    small.max_bytes = 10;
    EXPECT_EQ(error_kind("<a>0123456789</a>", small), Kind::too_large);
    try {
        parse_xml("<a>\n  <b></a>");
        FAIL();
    } catch (const XmlError& error) {
        // Columns count from 0: two spaces take 0 and 1, <b> takes 2 to 4 and </ takes 5 and 6, so
        // column 7 is the name in the closing tag.
        EXPECT_STREQ(error.what(), "mismatched tag: line 2, column 7");
    }
}

TEST(XmlTree, Utf16DocumentsParse)
{
    const auto le = parse_xml(utf16("<?xml version='1.0' encoding='UTF-16'?><a k='v'>t</a>", false));
    EXPECT_EQ(le.root().text(), "t");
    // This input has a byte order mark but no XML declaration, so the mark alone must be enough to
    // select big-endian UTF-16.
    const auto be = parse_xml(utf16("<a k='v'>t</a>", true));
    EXPECT_EQ(*be.root().attribute("k"), "v");
}

TEST(XmlTree, DeepDocumentsAreBoundedAndBuiltWithoutRecursion)
{
    const std::size_t depth = 200000;
    std::string deep;
    for (std::size_t i = 0; i < depth; ++i) {
        deep += "<e>";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        deep += "</e>";
    }
    // The default options refuse this depth. With max_depth equal to the depth the same text
    // parses, so the limit is inclusive.
    EXPECT_EQ(error_kind(deep), XmlError::Kind::too_deep);
    XmlParseOptions unbounded;
    unbounded.max_depth = depth;
    const auto document = parse_xml(deep, unbounded);
    EXPECT_EQ(document.element_count(), depth);
    std::size_t visited = 0;
    // Walking 200000 nested levels would risk exhausting the stack if each level took a call of
    // its own.
    document.root().walk([&](const XmlElement&) { ++visited; });
    EXPECT_EQ(visited, depth);
}

TEST(XmlTree, WalkIsDocumentOrder)
{
    const auto document = parse_xml("<a><b><c/></b><d/></a>");
    std::string order;
    document.root().walk([&](const XmlElement& element) { order += element.tag(); });
    // A parent is visited before its children and a whole subtree before the next sibling, so c
    // comes before d.
    EXPECT_EQ(order, "abcd");
}

TEST(XmlTree, LongTextRunsStayWholeAcrossArenaBlocks)
{
    // Entity references and line ends split character data into many events; the text and tail built from
    // them must come out whole, also when they outgrow the arena's blocks between many small elements.
    std::string text_xml;
    std::string text;
    // Each round adds four characters after decoding, so the expected run is 240000 characters
    // long.
    for (int i = 0; i < 60000; ++i) {
        text_xml += "ab&amp;\n";
        text += "ab&\n";
    }
    std::string xml = "<r>";
    for (int i = 0; i < 3000; ++i) {
        xml += "<e k='" + std::to_string(i) + "'>" + std::to_string(i) + "</e>";
    }
    // The same long run is used twice, as the text of <big> and then as its tail, because the two
    // are stored for different purposes and both must be whole.
    xml += "<big>" + text_xml + "</big>" + text_xml + "<last/></r>";
    const auto document = parse_xml(xml);
    const auto children = document.root().children();
    // The 3000 small elements take positions 0 to 2999, <big> is at 3000 and <last/> at 3001.
    ASSERT_EQ(children.size(), 3002u);
    EXPECT_EQ(children[1234]->text(), "1234");
    EXPECT_EQ(*children[2999]->attribute("k"), "2999");
    EXPECT_EQ(children[3000]->text(), text);
    EXPECT_EQ(children[3000]->tail(), text);
    EXPECT_EQ(children[3001]->tail(), "");
}

TEST(XmlTree, DocumentsKeepTheirContentWhileOthersComeAndGo)
{
    // Large documents reuse the blocks of destroyed ones; a live document's bytes must never be handed on.
    const auto make = [](char letter) {
        std::string xml = "<r>";
        for (int i = 0; i < 40000; ++i) {
            xml += std::string("<") + letter + " v='" + std::to_string(i) + "'>" + letter + "</" + letter + ">";
        }
        return xml + "</r>";
    };
    const auto check = [](const XmlDocument& document, char letter) {
        const auto children = document.root().children();
        ASSERT_EQ(children.size(), 40000u);
        // Steps of 997 sample 41 of the 40000 elements, spread from the first to near the last,
        // which keeps the check quick.
        for (std::size_t i = 0; i < children.size(); i += 997) {
            EXPECT_EQ(children[i]->tag(), std::string(1, letter));
            EXPECT_EQ(children[i]->text(), std::string(1, letter));
            EXPECT_EQ(*children[i]->attribute("v"), std::to_string(i));
        }
    };
    std::vector<XmlDocument> kept;
    // Before each kept document another one is parsed and destroyed, so that freed blocks are at
    // hand when the kept one is built.
    for (const char letter : {'a', 'b', 'c'}) {
        { const auto dropped = parse_xml(make('x')); }
        kept.push_back(parse_xml(make(letter)));
    }
    // Erasing b destroys a document between two live ones and moves c down a place. Parsing d
    // afterwards gives its blocks a chance to be reused, and a, c and d must all still read
    // correctly.
    kept.erase(kept.begin() + 1);
    kept.push_back(parse_xml(make('d')));
    check(kept[0], 'a');
    check(kept[1], 'c');
    check(kept[2], 'd');
}

TEST(XmlTree, ScreenCoversLargeDocumentsWhateverErrorComesFirst)
{
    // Documents past 16 MiB reach the parser in pieces, each screened just before it is parsed. A
    // declaration straddling a piece boundary, or lying behind a syntax error in an earlier piece, is still
    // refused as a declaration.
    const std::size_t boundary = 16u << 20;
    // Fills with spaces after the head so that the declaration starts exactly at byte offset at.
    // The offset must not be smaller than the head, or the unsigned subtraction would wrap.
    const auto padded = [&](std::string_view head, std::size_t at, std::string_view declaration) {
        std::string xml(head);
        xml.append(at - xml.size(), ' ');
        return xml.append(declaration).append(" <x/>");
    };
    const struct {
        std::string xml;
        XmlError::Kind kind;
    } cases[] = {
        {padded("<a>", boundary - 4, "<!DOCTYPE a>"), XmlError::Kind::forbidden_declaration},
        {padded("<a>", boundary - 1, "<!ENTITY x 'y'>"), XmlError::Kind::forbidden_declaration},
        {padded("<a><b></a>", boundary + 100, "<!DOCTYPE a>"), XmlError::Kind::forbidden_declaration},
        {padded("<a><b></a>", boundary + 100, "<!-- fine -->"), XmlError::Kind::syntax},
        {padded("<a>", boundary - 2, utf16("<!DOCTYPE a>", true, false)), XmlError::Kind::forbidden_declaration},
    };
    // At boundary - 4 the first piece ends in "<!DO" and the next begins with "CTYPE", so neither
    // holds the whole word. The two rows at boundary + 100 share one mismatched tag in the first
    // piece: followed by a DOCTYPE the result is a forbidden declaration, followed by a harmless
    // comment it is the syntax error.
    for (const auto& entry : cases) {
        EXPECT_EQ(error_kind(entry.xml), entry.kind) << entry.xml.substr(0, 12);
    }
    // A text run longer than a piece, and than any arena block, comes out whole.
    const auto large = parse_xml(padded("<a>", boundary + 10, "<b>t</b>") + "</a>");
    // The child starts at offset boundary + 10 and "<a>" takes 3 bytes, which leaves boundary + 7
    // spaces of text.
    EXPECT_EQ(large.root().text(), std::string(boundary + 7, ' '));
    // The second child is the <x/> that padded appends after the declaration.
    ASSERT_EQ(large.root().children().size(), 2u);
    EXPECT_EQ(large.root().children()[0]->text(), "t");
}
