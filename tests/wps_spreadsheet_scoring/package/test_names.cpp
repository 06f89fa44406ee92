/*
 * Pins down how package part names are checked, compared and derived, using tables of accepted and
 * refused spellings. Member names are tested as they stand in the archive, identities show which
 * spellings count as the same part, and relationship targets are resolved against the folder of
 * the part that holds them. The two kinds of input fail differently: a bad member name raises
 * XlsxPackageError, a bad target base::ValueError.
 */
#include <gtest/gtest.h>

#include "wps_spreadsheet_scoring/package/names.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

TEST(PackageNames, MemberNameRules)
{
    for (const char* good : {"xl/workbook.xml", "[Content_Types].xml", "_rels/.rels", "xl/media/图片 1.png"}) {
        EXPECT_NO_THROW(check_member_name(good, false)) << good;
    }
    // A trailing slash passes only when the second argument is true; the same "xl/" is refused
    // with false below.
    EXPECT_NO_THROW(check_member_name("xl/", true));
    // The last two names hold the fullwidth slash and backslash, which compatibility normalization
    // turns into real separators. Their literals are split because a hex escape would otherwise
    // take in the following "b" as another digit.
    const char* bad[] = {"",
                         "xl\\a.xml",
                         "/xl/a.xml",
                         "C:a.xml",
                         "xl/a:b.xml",
                         "xl/../a.xml",
                         "xl/./a",
                         "xl//a.xml",
                         "xl/",
                         "a\xef\xbc\x8f"
                         "b",
                         "a\xef\xbc\xbc"
                         "b"};
    for (const char* name : bad) {
        EXPECT_THROW(check_member_name(name, false), XlsxPackageError) << name;
    }
    // The explicit length keeps the NUL inside the string; without it the name would end at "a".
    EXPECT_THROW(check_member_name(std::string("a\0b", 3), false), XlsxPackageError);
    try {
        // The table above already proves that this name throws. Here the text is compared, and it
        // shows the backslash doubled inside the quotes.
        check_member_name("xl\\a.xml", false);
    } catch (const XlsxPackageError& error) {
        EXPECT_STREQ(error.what(), "unsafe XLSX part name: 'xl\\\\a.xml'");
    }
}

TEST(PackageNames, IdentityFoldsEachSegment)
{
    EXPECT_EQ(member_identity("xl/Styles.xml"), member_identity("xl/styles.xml"));
    // Full case folding turns "ß" into "ss", which plain lowercasing would not do.
    EXPECT_EQ(member_identity("XL/STRASSE.xml"), member_identity("xl/straße.xml"));
    EXPECT_EQ(member_identity("xl/ｓｔｙｌｅｓ.xml"), "xl/styles.xml");
    EXPECT_EQ(member_identity("xl/"), "xl/");
}

TEST(PackageNames, RelationshipPartsAndTargets)
{
    // An empty name stands for the package itself, whose relationships sit at the root.
    EXPECT_EQ(relationships_part_name(""), "_rels/.rels");
    EXPECT_EQ(relationships_part_name("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(relationships_part_name("book.xml"), "_rels/book.xml.rels");
    EXPECT_EQ(resolve_internal_target("worksheets/sheet1.xml", "xl"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(resolve_internal_target("../x.xml", "xl"), "x.xml");
    // Percent escapes are decoded, so "%20" gives a real space in the part name.
    EXPECT_EQ(resolve_internal_target("../media/a%20b.png", "xl/drawings"), "xl/media/a b.png");
    EXPECT_EQ(resolve_internal_target("xl/workbook.xml", ""), "xl/workbook.xml");
    // An absolute part name (as openpyxl writes its targets) is read from the package root, from any part.
    EXPECT_EQ(resolve_internal_target("/xl/worksheets/sheet1.xml", "xl"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(resolve_internal_target("/xl/workbook.xml", ""), "xl/workbook.xml");
    EXPECT_EQ(resolve_internal_target("/xl/media/a%20b.png", "xl/drawings"), "xl/media/a b.png");
    EXPECT_EQ(resolve_internal_target("/xl/../x.xml", "xl"), "x.xml");
    // Escapes are decoded before the result is judged: "%5C" becomes a backslash, "%00" a NUL and
    // "%ff" a byte that is not valid UTF-8. "/../a.xml" fails because nothing lies above the root,
    // whereas "/xl/../x.xml" stays inside it.
    for (const char* bad : {"../../x.xml", "a.xml?x=1", "a.xml#frag", "/../a.xml", "/", "//a.xml", "/xl//a.xml",
                            "C:/a.xml", "http://x/a", "//host/a",
                            "a//b.xml", "./a.xml", "a/", "", "a%5Cb.xml", "a%00b", "a%ffb"}) {
        EXPECT_THROW(resolve_internal_target(bad, "xl"), base::ValueError) << bad;
    }
    EXPECT_TRUE(has_uri_scheme("https://example.test/"));
    EXPECT_TRUE(has_uri_scheme("mailto:a@b"));
    EXPECT_FALSE(has_uri_scheme("sheet1.xml"));
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
