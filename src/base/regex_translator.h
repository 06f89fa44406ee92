/*
 * Turns a pattern of the classic dialect into PCRE2 text in one pass from left to right, or throws
 * a PatternError that gives a position. The run loop calls step, which takes one character and
 * hands longer constructs to their own handler, together with the position they began at for error
 * messages. A quantifier is appended to m_out behind the item it repeats, and m_last records
 * whether that item may be repeated. Literals go out as plain word characters, spaces or escapes,
 * so that they cannot turn into PCRE2 syntax.
 */
#pragma once

// The walker behind translate_classic_pattern. It follows the classic parser closely enough to refuse what that
// dialect refuses (so content that works here works with the classic engine too) and rewrites the few constructs
// whose meaning differs. Private to base/regex_translate.cpp.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"
#include "base/utf8.h"

namespace zedo::base {

namespace detail {

// The classic white-space set of \s, which differs from PCRE2's (U+001C-U+001F in, U+180E out).
inline constexpr const char* kSpaceSet = "\\t-\\r\\x{1c}-\\x{20}\\x{85}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}"
                                  "\\x{202f}\\x{205f}\\x{3000}";

// What the last item was, for the checks "nothing to repeat" and "multiple repeat".
enum class Last { Nothing, Anchor, Atom, Repeat };

inline bool is_digit(char32_t c)
{
    return c >= '0' && c <= '9';
}

/// Compares two runs of decimal digits by their values, of any length: negative, zero or positive. Counts and
/// group numbers come from content, so they are never converted to a machine integer that they might overflow.
inline int compare_decimal_digits(std::string_view left, std::string_view right)
{
    // Leading zeros are dropped first, so that the number of digits left can decide: "007" against
    // "12" becomes "7" against "12", and one digit is less than two. An empty run or a run of
    // zeros becomes empty and counts as zero.
    const auto significant = [](std::string_view digits) {
        const auto first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    left = significant(left);
    right = significant(right);
    if (left.size() != right.size()) {
        return left.size() < right.size() ? -1 : 1;
    }
    // With equal lengths, the character order of the digits is also their numeric order.
    return left.compare(right);
}

inline bool is_octal(char32_t c)
{
    return c >= '0' && c <= '7';
}

// Limited to ASCII, so an accented letter after a backslash stands for itself in char_escape
// instead of being refused.
inline bool is_ascii_alnum(char32_t c)
{
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Gives -1 for anything else, which hex_escape reports as an incomplete escape.
inline int hex_digit(char32_t c)
{
    if (is_digit(c)) {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    return -1;
}

inline std::string code_point_escape(char32_t cp)
{
    // A surrogate cannot occur in a valid UTF-8 subject, so it is a pattern that never matches.
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        return "(?!)";
    }
    // The longest result, for U+10FFFF, is 10 characters and a terminator, so 16 bytes are enough.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(cp));
    return buffer;
}

class Translator {
public:
    Translator(std::string_view pattern, RegexOptions options) : m_chars(utf8_to_u32(pattern)), m_options(options) {}

    TranslatedPattern run()
    {
        while (m_pos < m_chars.size()) {
            step();
        }
        if (!m_open.empty()) {
            // The last entry is the innermost group still open, so the message points there and
            // not at the outermost one.
            fail("missing ), unterminated subpattern", m_open_at.back());
        }
        return {m_out, m_options};
    }

private:
    [[noreturn]] void fail(const std::string& message, std::size_t at) const
    {
        throw PatternError(message + " at position " + std::to_string(at));
    }

    bool at_end() const { return m_pos >= m_chars.size(); }
    char32_t peek(std::size_t ahead = 0) const
    {
        // The null character returned past the end may also occur in the pattern itself. Where
        // that difference matters, ask has or at_end.
        return m_pos + ahead < m_chars.size() ? m_chars[m_pos + ahead] : U'\0';
    }
    bool has(std::size_t ahead) const { return m_pos + ahead < m_chars.size(); }

    void emit_literal(char32_t cp)
    {
        // These characters mean themselves in PCRE2. The rest, such as "}" or "é", becomes a
        // numeric escape, which also keeps the pushed value within one byte.
        if (is_ascii_alnum(cp) || cp == '_' || cp == ' ') {
            m_out.push_back(static_cast<char>(cp));
        } else {
            m_out += code_point_escape(cp);
        }
    }

    void step()
    {
        const std::size_t start = m_pos;
        const char32_t c = m_chars[m_pos++];
        // Skipped text returns before m_last changes, so in verbose mode "a +" still repeats the
        // "a".
        if (m_options.verbose && skip_verbose(c)) {
            return;
        }
        switch (c) {
        case '\\':
            escape(start);
            return;
        case '[':
            char_class(start);
            m_last = Last::Atom;
            return;
        case '(':
            group_open(start);
            return;
        case ')':
            group_close(start);
            return;
        case '*':
        case '+':
        case '?':
            repeat(start, std::string(1, static_cast<char>(c)));
            return;
        case '{':
            brace(start);
            return;
        case '|':
            m_out.push_back('|');
            // A new alternative starts empty, so "a|*" is refused as having nothing to repeat.
            m_last = Last::Nothing;
            return;
        case '^':
        case '$':
            m_out.push_back(static_cast<char>(c));
            m_last = Last::Anchor;
            return;
        case '.':
            m_out.push_back('.');
            m_last = Last::Atom;
            return;
        default:
            emit_literal(c);
            m_last = Last::Atom;
        }
    }

    // In verbose mode white space is dropped and "#" starts a comment that runs to the end of the line.
    bool skip_verbose(char32_t c)
    {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            return true;
        }
        if (c != '#') {
            return false;
        }
        // The newline itself is left unread; the next step drops it as white space.
        while (!at_end() && m_chars[m_pos] != '\n') {
            ++m_pos;
        }
        return true;
    }

    // Appends a quantifier to the item before it, with an optional "?" that makes it lazy. Setting
    // m_last to Repeat refuses a second one: "a++" fails here, where PCRE2 would accept it as a
    // possessive quantifier.
    void repeat(std::size_t start, const std::string& quantifier)
    {
        if (m_last == Last::Nothing || m_last == Last::Anchor) {
            fail("nothing to repeat", start);
        }
        if (m_last == Last::Repeat) {
            fail("multiple repeat", start);
        }
        m_out += quantifier;
        if (peek() == '?') {
            m_out.push_back('?');
            ++m_pos;
        }
        m_last = Last::Repeat;
    }

    // "{m,n}", "{m}", "{,n}", "{m,}" and "{,}" repeat; any other "{" is a literal brace.
    void brace(std::size_t start)
    {
        // The scan moves its own index and leaves m_pos behind the brace until the whole
        // quantifier is recognised, so that nothing is lost when it turns out to be literal.
        std::size_t look = m_pos;
        std::string low;
        std::string high;
        while (look < m_chars.size() && is_digit(m_chars[look])) {
            low.push_back(static_cast<char>(m_chars[look++]));
        }
        const bool comma = look < m_chars.size() && m_chars[look] == ',';
        if (comma) {
            ++look;
            while (look < m_chars.size() && is_digit(m_chars[look])) {
                high.push_back(static_cast<char>(m_chars[look++]));
            }
        }
        // The first test catches "{}", which would otherwise pass as a quantifier with no digits.
        // Since m_pos has not moved, the following characters are read as ordinary ones: "a{2,x"
        // comes out as "a\{2\x{2c}x".
        if (peek() == '}' || look >= m_chars.size() || m_chars[look] != '}') {
            m_out += "\\{";
            m_last = Last::Atom;
            return;
        }
        m_pos = look + 1;
        // A missing lower bound is written out as zero, so "{,5}" becomes "{0,5}" and "{,}"
        // becomes "{0,}". A missing upper bound stays empty and means no limit.
        const std::string lower = low.empty() ? "0" : low;
        if (!comma) {
            repeat(start, "{" + lower + "}");
        } else {
            // Compared only when both bounds are given: "{3,2}" is refused, while "{02,2}" passes
            // because the values are equal.
            if (!high.empty() && !low.empty() && detail::compare_decimal_digits(high, low) < 0) {
                fail("min repeat greater than max repeat", start);
            }
            repeat(start, "{" + lower + "," + high + "}");
        }
    }

    void escape(std::size_t start)
    {
        if (at_end()) {
            fail("bad escape (end of pattern)", start);
        }
        const char32_t c = m_chars[m_pos++];
        switch (c) {
        case 'A':
        case 'b':
        case 'B':
            m_out += std::string("\\") + static_cast<char>(c);
            m_last = Last::Anchor;
            return;
        case 'Z':
            // In PCRE2, \Z also matches before a final newline; \z matches at the very end alone,
            // which is the classic meaning of \Z.
            m_out += "\\z";
            m_last = Last::Anchor;
            return;
        case 'd':
        case 'D':
        case 'w':
        case 'W':
            m_out += std::string("\\") + static_cast<char>(c);
            break;
        case 's':
            m_out += std::string("[") + kSpaceSet + "]";
            break;
        case 'S':
            m_out += std::string("[^") + kSpaceSet + "]";
            break;
        default:
            // A leading zero always starts an octal escape, so it goes to char_escape with the
            // other single characters.
            if (is_digit(c) && c != '0') {
                back_reference(start, c);
            } else {
                // The result is written as a number and not copied, so an escaped "." becomes
                // "\x{2e}" and an escaped space survives verbose mode.
                m_out += code_point_escape(char_escape(start, c, false));
            }
        }
        m_last = Last::Atom;
    }

    // The escapes that stand for one character, in or outside a set; other letters and digits are refused.
    char32_t char_escape(std::size_t start, char32_t c, bool in_set)
    {
        switch (c) {
        case 'a':
            return 0x07;
        case 'f':
            return 0x0C;
        case 'n':
            return 0x0A;
        case 'r':
            return 0x0D;
        case 't':
            return 0x09;
        case 'v':
            return 0x0B;
        case 'x':
            return hex_escape(start, 2, "\\x");
        case 'u':
            return hex_escape(start, 4, "\\u");
        case 'U':
            return hex_escape(start, 8, "\\U");
        default:
            break;
        }
        // Inside a set \b is a backspace. Outside one, escape has already taken it as a word
        // boundary.
        if (c == 'b' && in_set) {
            return 0x08;
        }
        // Outside a set, \1 to \7 have gone to back_reference, so there only \0 arrives here.
        if (is_octal(c) && (c == '0' || in_set)) {
            return octal_escape(start, c);
        }
        // What is left of the letters and digits has no meaning here, such as \q, or \8 in a set.
        // Punctuation and characters beyond ASCII fall through and stand for themselves.
        if (is_ascii_alnum(c)) {
            std::string name;
            append_utf8(name, c);
            fail("bad escape \\" + name, start);
        }
        return c;
    }

    // Reads exactly the given number of digits; a shorter run is an error and not a shorter
    // escape.
    char32_t hex_escape(std::size_t start, std::size_t digits, const std::string& name)
    {
        char32_t value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const int digit = has(0) ? hex_digit(peek()) : -1;
            if (digit < 0) {
                fail("incomplete escape " + name, start);
            }
            value = value * 16 + static_cast<char32_t>(digit);
            ++m_pos;
        }
        // Eight digits just fit into 32 bits, so the value has not wrapped before this check. Two
        // or four digits cannot exceed the limit.
        if (value > 0x10FFFF) {
            fail("bad escape " + name, start);
        }
        return value;
    }

    // \0 takes up to two more octal digits; in a set \1-\7 start an octal escape of up to three digits.
    char32_t octal_escape(std::size_t start, char32_t first)
    {
        // For \012 the value goes from 0 to 1 to 10, a newline. In a set, \400 gives 256 and is
        // refused below, as the limit is 255.
        char32_t value = first - '0';
        for (int i = 0; i < 2 && is_octal(peek()) && has(0); ++i) {
            value = value * 8 + (peek() - '0');
            ++m_pos;
        }
        if (value > 0377) {
            fail("octal escape value outside of range 0-0o377", start);
        }
        return value;
    }

    // \1-\99 refer to a closed group; three octal digits form an octal escape instead.
    void back_reference(std::size_t start, char32_t first)
    {
        // Tested before any group number, so \101 is the letter "A" (64 + 0 + 1 = 65) even when
        // many groups exist.
        if (is_octal(first) && is_octal(peek()) && is_octal(peek(1)) && has(1)) {
            m_pos += 2;
            const char32_t value = (first - '0') * 64 + (m_chars[m_pos - 2] - '0') * 8 + (m_chars[m_pos - 1] - '0');
            if (value > 0377) {
                fail("octal escape value outside of range 0-0o377", start);
            }
            m_out += code_point_escape(value);
            return;
        }
        // At most two digits are taken, and the second one whenever it is there: \10 means group
        // 10 even if only one group exists, and \189 is group 18 followed by a literal "9".
        std::size_t group = first - '0';
        if (is_digit(peek()) && has(0)) {
            group = group * 10 + (m_chars[m_pos++] - '0');
        }
        if (group > m_group_count) {
            fail("invalid group reference " + std::to_string(group), start + 1);
        }
        // A group cannot refer to itself from inside. The lookup needs an entry in m_closed for
        // every number up to m_group_count.
        if (!m_closed[group]) {
            fail("cannot refer to an open group", start);
        }
        // The braces end the number, so a literal digit after the reference cannot be read as part
        // of it.
        m_out += "\\g{" + std::to_string(group) + "}";
    }

    void char_class(std::size_t start);
    void emit_to(std::string& out, char32_t cp);
    static std::string assemble_class(const std::string& body, bool negated, bool non_space);
    void group_open(std::size_t start);
    void group_close(std::size_t start);
    void named_group(std::size_t start);
    void conditional(std::size_t start);
    void inline_flags(std::size_t start);
    std::string group_name(std::size_t start, char32_t terminator);
    void open_capture(std::size_t start, const std::string& name);
    void open_plain(std::size_t start, const std::string& text);

    // Decoded to code points, so m_pos and the positions in error messages count characters and
    // not UTF-8 bytes.
    std::u32string m_chars;
    RegexOptions m_options;
    std::size_t m_pos = 0;
    std::string m_out;
    // Starting as Nothing makes a quantifier at the very beginning an error.
    Last m_last = Last::Nothing;
    std::size_t m_group_count = 0;
    // Indexed by group number; the first entry fills index 0, so group 1 is at index 1.
    std::vector<bool> m_closed{true};
    std::vector<std::size_t> m_open;
    // Must grow and shrink together with m_open: run checks that one for being empty and then
    // reads the last entry here.
    std::vector<std::size_t> m_open_at;
    std::vector<std::string> m_names;

};

} // namespace detail

} // namespace zedo::base
