/*
 * Pins the behaviour of decode_bytes and encode_text for the three supported encodings, utf-8, gbk
 * and cp437, with text held as UTF-8 in between. Names are resolved first, then each encoding is
 * tried with bytes it must map and input it must refuse. Refusals are checked down to the message
 * wording and the reported position, so a change of either breaks these tests. The archive-name
 * test chains two encodings to show that cp437 loses no bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/codepage.h"
#include "base/errors.h"

using namespace zedo::base;

TEST(Codepage, NamesAreMatchedLikeTheCodecRegistry)
{
    // Case, underscores, and spaces around or inside the name make no difference: " Utf 8 " still
    // resolves to "utf-8".
    for (const char* name : {"utf-8", "UTF8", "utf_8", " Utf 8 ", "u8"}) {
        EXPECT_EQ(canonical_encoding(name), "utf-8") << name;
    }
    for (const char* name : {"gbk", "GBK", "cp936", "CP936", "936", "ms936"}) {
        EXPECT_EQ(canonical_encoding(name), "gbk") << name;
    }
    for (const char* name : {"cp437", "IBM437", "437"}) {
        EXPECT_EQ(canonical_encoding(name), "cp437") << name;
    }
    // Related encodings such as gb2312 and gb18030 are refused, not treated as gbk. The input "a"
    // is plain ASCII, so the ValueError must come from the name.
    for (const char* name : {"", "latin-1", "gb2312", "utf-16", "gb18030", "cp 9 36x"}) {
        EXPECT_THROW(canonical_encoding(name), ValueError) << name;
        EXPECT_THROW(decode_bytes("a", name), ValueError) << name;
        EXPECT_THROW(encode_text("a", name), ValueError) << name;
    }
}

TEST(Codepage, GbkPinsTheBytesWhereWindowsTablesDiffer)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Each pair is checked in both directions, so the bytes must also be the ones the encoder
    // picks for that text. ASCII stays one byte: "ab中.txt" takes eight bytes, two of them for 中.
    const Case cases[] = {
        {"\xA1\xA4", "\u00B7"},          // middle dot, not the katakana middle dot of GB 2312
        {"\xA1\xAA", "\u2014"},          // em dash
        {"\xA8\x44", "\u2015"},          // horizontal bar
        {"\xA1\xA1", "\u3000"},          // ideographic space
        {"\xD6\xD0\xCE\xC4", "中文"},
        {"\x81\x40", "\u4E02"},          // first GBK extension character
        {"\xFE\x4F", "\uFA29"},
        {"\xA8\xA6", "\u00E9"},
        {"ab\xD6\xD0.txt", "ab中.txt"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_bytes(c.bytes, "gbk"), c.text);
        EXPECT_EQ(decode_bytes(c.bytes, "cp936"), c.text);
        EXPECT_EQ(encode_text(c.text, "gbk"), c.bytes);
    }
}

TEST(Codepage, GbkRefusesWhatItsTableLeavesUnmapped)
{
    // A lone 0x80 (the euro sign in other tables), 0xFF, user-defined areas, truncated and bad trail bytes.
    for (const std::string bytes : {"\x80", "a\x80", "\xFF", "\xAA\xA1", "\xF8\xA1", "\xA1\x40", "\xA1", "\x81\x7F"}) {
        EXPECT_THROW(decode_bytes(bytes, "gbk"), ValueError) << bytes;
    }
    // Positions count bytes from the start of the input: in "\xD6\xD0\xA1" the first pair decodes,
    // so the fault is at 2. A 0x80 at the end counts as incomplete, but with a byte after it as
    // illegal. The literal "\x80" "a" is split because the hex escape would otherwise take in the
    // letter a.
    const std::pair<std::string, std::string> messages[] = {
        {"ok\x80", "'gbk' codec can't decode byte 0x80 in position 2: incomplete multibyte sequence"},
        {"\x80" "a", "'gbk' codec can't decode byte 0x80 in position 0: illegal multibyte sequence"},
        {"\xAA\xA1", "'gbk' codec can't decode byte 0xaa in position 0: illegal multibyte sequence"},
        {"\xD6\xD0\xA1", "'gbk' codec can't decode byte 0xa1 in position 2: incomplete multibyte sequence"},
    };
    for (const auto& [bytes, message] : messages) {
        try {
            decode_bytes(bytes, "gbk");
            // Reached only when nothing was thrown; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << message;
        } catch (const ValueError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // The euro sign, private-use characters, a soft hyphen and a zero-width space have no GBK bytes; they are
    // refused instead of being dropped.
    for (const std::string text : {"\u20AC", "\uE000", "\uF8F5", "a\u00ADb", "\u200B", "😀"}) {
        EXPECT_THROW(encode_text(text, "gbk"), ValueError) << text;
    }
}

TEST(Codepage, Cp437CoversEveryByteAndRoundTrips)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const std::string text = decode_bytes(all, "cp437");
    // Getting all 256 bytes back shows that no two of them share a character, since one of the two
    // would then come back changed.
    EXPECT_EQ(encode_text(text, "cp437"), all);
    EXPECT_EQ(decode_bytes("\x82\x9E\xE1\xFF", "cp437"), "é₧ß\u00A0");
    EXPECT_THROW(encode_text("中", "cp437"), ValueError);
    try {
        encode_text("ab中", "cp437");
        ADD_FAILURE();
    } catch (const ValueError& error) {
        // Both sides are C strings here, so EXPECT_STREQ is needed to compare the text; EXPECT_EQ
        // would compare pointers. Position 2 is the index of 中 after the two letters.
        EXPECT_STREQ(error.what(), "'cp437' codec can't encode character '\\u4e2d' in position 2: character maps to <undefined>");
    }
    try {
        encode_text("\u20AC", "gbk");
        ADD_FAILURE();
    } catch (const ValueError& error) {
        EXPECT_STREQ(error.what(), "'gbk' codec can't encode character '\\u20ac' in position 0: illegal multibyte sequence");
    }
    EXPECT_THROW(encode_text("\u20AC", "cp437"), ValueError);
}

TEST(Codepage, ArchiveNameStoredInGbkIsRecoveredThroughCp437)
{
    // A ZIP reader shows a name without the UTF-8 flag as code page 437; re-encoding gives back the GBK bytes.
    const std::string as_read = decode_bytes("\xD6\xD0\xCE\xC4.mp4", "cp437");
    // Each byte becomes one character: D6, D0, CE and C4 turn into four box-drawing characters,
    // while the ASCII ending stays as it is.
    EXPECT_EQ(as_read, "╓╨╬─.mp4");
    EXPECT_EQ(decode_bytes(encode_text(as_read, "cp437"), "gbk"), "中文.mp4");
}

TEST(Codepage, Utf8IsStrict)
{
    EXPECT_EQ(decode_bytes("\xEF\xBB\xBFok", "utf-8"), "\xEF\xBB\xBFok"); // the mark is kept, like the codec
    // In order: an overlong slash, a surrogate, a value above U+10FFFF, a truncated sequence, a
    // byte that is never valid, and a continuation byte without a lead.
    for (const std::string bytes : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\xFF", "a\x80"}) {
        EXPECT_THROW(decode_bytes(bytes, "utf-8"), ValueError) << bytes;
    }
    // A truncated sequence reports all the bytes present, so "\xE4\xB8" gives the range 0-1 and a
    // lone 0xE4 a single position. A bad second byte is reported at its lead. 0xED 0xA0 falls
    // under this too, because after 0xED the second byte may not exceed 0x9F.
    const std::pair<std::string, std::string> messages[] = {
        {"a\xFF", "'utf-8' codec can't decode byte 0xff in position 1: invalid start byte"},
        {"\xE4\xB8", "'utf-8' codec can't decode bytes in position 0-1: unexpected end of data"},
        {"a\xE4", "'utf-8' codec can't decode byte 0xe4 in position 1: unexpected end of data"},
        {"\xE4\x41", "'utf-8' codec can't decode byte 0xe4 in position 0: invalid continuation byte"},
        {"\xED\xA0\x80", "'utf-8' codec can't decode byte 0xed in position 0: invalid continuation byte"},
    };
    for (const auto& [bytes, message] : messages) {
        try {
            decode_bytes(bytes, "utf-8");
            ADD_FAILURE() << message;
        } catch (const ValueError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // The text to encode must itself be valid UTF-8, even when the target encoding is utf-8 and no
    // conversion is needed.
    EXPECT_THROW(encode_text("\xFF", "gbk"), ValueError);
    EXPECT_THROW(encode_text("\xED\xA0\x80", "utf-8"), ValueError);
}
