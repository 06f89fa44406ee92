/*
 * Works on UTF-8 text by code point: classifies it, strips and splits it, and writes quoted,
 * escaped forms of texts and byte strings. Most text functions call require_utf8 first and then
 * walk with next_code_point, which moves the position it is given past one code point; the
 * internal helpers leading_end and trailing_start leave that check to their callers. Positions are
 * byte offsets that stay on code point boundaries. The last few functions, for ASCII comparison,
 * trimming and hex digits, look at single bytes and do no such check.
 */
#include "base/text.h"

#include <cstdio>

#include "base/errors.h"
#include "base/utf8.h"

namespace zedo::base {

bool is_space(char32_t cp)
{
    // Besides the blank, tab to carriage return and the separators 0x1C to 0x1F count as space.
    if (cp < 0x80) {
        return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
    }
    switch (cp) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // The range ends at U+200A, so the zero width space U+200B is not a space here.
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool is_line_boundary(char32_t cp)
{
    // Narrower than is_space: 0x1F is a space but does not end a line, while vertical tab and form
    // feed do both.
    return (cp >= 0x0A && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1E) || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

std::size_t code_point_length(std::string_view text)
{
    require_utf8(text);
    std::size_t count = 0;
    for (const char c : text) {
        // Counts each byte that is not a continuation byte, thus one per code point: C3 A9 counts
        // as 1.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

namespace {

// True when `text` is non-empty and every code point passes `test`.
template <typename Test>
bool all_of_text(std::string_view text, Test test)
{
    require_utf8(text);
    // Without this case an empty text would pass every test, as the loop would find nothing to
    // reject.
    if (text.empty()) {
        return false;
    }
    for (std::size_t pos = 0; pos < text.size();) {
        if (!test(next_code_point(text, pos))) {
            return false;
        }
    }
    return true;
}

// Byte offset just past the leading run of code points that pass `test`.
template <typename Test>
std::size_t leading_end(std::string_view text, Test test)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decodes on a copy of the position, so that a code point failing the test is not skipped.
        std::size_t next = pos;
        if (!test(next_code_point(text, next))) {
            break;
        }
        pos = next;
    }
    return pos;
}

// Byte offset of the start of the trailing run of code points that pass `test`, never before `floor`.
template <typename Test>
std::size_t trailing_start(std::string_view text, std::size_t floor, Test test)
{
    std::size_t end = text.size();
    while (end > floor) {
        std::size_t start = end - 1;
        // Steps back over continuation bytes to the first byte of the last code point, which can
        // then be decoded forwards.
        while (start > floor && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        std::size_t probe = start;
        if (!test(next_code_point(text, probe))) {
            break;
        }
        end = start;
    }
    return end;
}

template <typename Test>
std::string strip_by(std::string_view text, bool left, bool right, Test test)
{
    require_utf8(text);
    const std::size_t begin = left ? leading_end(text, test) : 0;
    // The leading end serves as the floor, so a text made only of stripped characters gives an
    // empty result: for three blanks both offsets are 3.
    const std::size_t end = right ? trailing_start(text, begin, test) : text.size();
    return std::string(text.substr(begin, end - begin));
}

} // namespace

bool is_space_text(std::string_view text)
{
    return all_of_text(text, is_space);
}

bool is_alnum_text(std::string_view text)
{
    return all_of_text(text, is_alnum);
}

bool is_decimal_text(std::string_view text)
{
    return all_of_text(text, is_decimal);
}

std::string strip(std::string_view text)
{
    return strip_by(text, true, true, is_space);
}

std::string lstrip(std::string_view text)
{
    return strip_by(text, true, false, is_space);
}

std::string rstrip(std::string_view text)
{
    return strip_by(text, false, true, is_space);
}

std::string strip_chars(std::string_view text, std::string_view chars)
{
    // `chars` is a set of code points, not a prefix or suffix: stripping "xy" from "xyabyx" leaves
    // "ab". It is decoded once, since the test runs for each code point examined.
    const std::u32string set = utf8_to_u32(chars);
    return strip_by(text, true, true, [&set](char32_t cp) { return set.find(cp) != std::u32string::npos; });
}

std::vector<std::string> split_whitespace(std::string_view text)
{
    require_utf8(text);
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // leading_end counts from the start of the substring, so its result is added to the
        // position.
        pos += leading_end(text.substr(pos), is_space);
        const std::size_t start = pos;
        while (pos < text.size()) {
            std::size_t next = pos;
            if (is_space(next_code_point(text, next))) {
                break;
            }
            pos = next;
        }
        // Trailing spaces leave nothing after the skip, so no empty piece is added: " a  b " gives
        // "a" and "b".
        if (pos > start) {
            pieces.emplace_back(text.substr(start, pos - start));
        }
    }
    return pieces;
}

// A negative max_split means no limit. "a,b,c" split at "," with a limit of 1 gives "a" and "b,c";
// with 0 the whole text is one piece.
std::vector<std::string> split(std::string_view text, std::string_view separator, int max_split)
{
    if (separator.empty()) {
        throw ValueError("empty separator");
    }
    require_utf8(text);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (int splits = 0; max_split < 0 || splits < max_split; ++splits) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            break;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // The rest is added even when empty, so there is one piece more than splits made: an empty
    // text gives one empty piece and "a," gives "a" and an empty one.
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::vector<std::string> splitlines(std::string_view text, bool keep_ends)
{
    require_utf8(text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Remembers where the terminator starts, so it can be left out when keep_ends is false.
        const std::size_t boundary = pos;
        const char32_t cp = next_code_point(text, pos);
        if (!is_line_boundary(cp)) {
            continue;
        }
        // A carriage return followed by a newline is one line end; without this step "a\r\nb"
        // would gain an empty line in the middle.
        if (cp == '\r' && pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        lines.emplace_back(text.substr(start, (keep_ends ? pos : boundary) - start));
        start = pos;
    }
    // Text ending in a line boundary adds no empty last line: "a\n" is one line, and "a\n\n" is
    // "a" and an empty one.
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

namespace {

void append_escape(std::string& out, const char* format, unsigned value)
{
    // The longest escape used is a backslash, U and eight hex digits: 10 characters and the
    // closing zero fit.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

// Single quotes unless the content holds a single quote and no double quote.
char choose_quote(std::string_view content)
{
    const bool single = content.find('\'') != std::string_view::npos;
    const bool dbl = content.find('"') != std::string_view::npos;
    // A text with both kinds of quote gets single quotes, and append_common_escape then escapes
    // the single quotes inside.
    return single && !dbl ? '"' : '\'';
}

// The escapes shared by texts and byte strings; false when `value` needs its own treatment.
bool append_common_escape(std::string& out, char32_t value, char quote)
{
    // Only the chosen quote is escaped; the other kind is copied as it is.
    if (value == static_cast<char32_t>(quote) || value == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(value));
    } else if (value == '\t') {
        out += "\\t";
    } else if (value == '\n') {
        out += "\\n";
    } else if (value == '\r') {
        out += "\\r";
    } else if (value < 0x20 || value == 0x7F) {
        append_escape(out, "\\x%02x", static_cast<unsigned>(value));
    } else if (value < 0x7F) {
        out.push_back(static_cast<char>(value));
    } else {
        // Reached from 0x80 upwards, with nothing added to `out`, so the caller can write its own
        // form.
        return false;
    }
    return true;
}

} // namespace

std::string repr_text(std::string_view text)
{
    require_utf8(text);
    const char quote = choose_quote(text);
    std::string out(1, quote);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = next_code_point(text, pos);
        if (append_common_escape(out, cp, quote)) {
            continue;
        }
        if (is_printable(cp)) {
            // A printable code point is copied as its original UTF-8 bytes.
            out.append(text.substr(start, pos - start));
        } else if (cp <= 0xFF) {
            // The shortest escape that holds the code point is used: two, four or eight hex
            // digits, so U+00A0 when not printable becomes \xa0.
            append_escape(out, "\\x%02x", static_cast<unsigned>(cp));
        } else if (cp <= 0xFFFF) {
            append_escape(out, "\\u%04x", static_cast<unsigned>(cp));
        } else {
            append_escape(out, "\\U%08x", static_cast<unsigned>(cp));
        }
    }
    out.push_back(quote);
    return out;
}

// Takes any bytes, not only UTF-8: each byte from 0x80 up is written as an escape, so 0xE9 becomes
// \xe9.
std::string repr_bytes(std::string_view bytes)
{
    const char quote = choose_quote(bytes);
    std::string out = "b";
    out.push_back(quote);
    for (const char c : bytes) {
        // Converted to unsigned first, because a negative char would turn into a huge code point.
        const auto byte = static_cast<unsigned char>(c);
        if (!append_common_escape(out, byte, quote)) {
            append_escape(out, "\\x%02x", byte);
        }
    }
    out.push_back(quote);
    return out;
}

// Folds A to Z only, regardless of locale; bytes outside ASCII must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The result is a view into `text` and stays valid only as long as its storage. `blanks` is a set
// of single bytes.
std::string_view ascii_trim(std::string_view text, std::string_view blanks)
{
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) {
        return {};
    }
    // A byte that is not blank exists at this point, so the search from the end succeeds: "  ab "
    // gives begin 2, last 3 and length 2.
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Gives 0 to 15, with 'b' and 'B' both 11, and -1 for other characters, which callers must test
// before combining digits.
int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace zedo::base
