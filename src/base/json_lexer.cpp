#include "base/json_lexer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "base/text.h"
#include "base/utf8.h"
#include "base/utf8_simd.h"
#include "base/word_scan.h"

namespace zedo::base::json::detail {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::string hex_byte(unsigned char byte)
{
    constexpr char HEX[] = "0123456789ABCDEF";
    return std::string("0x") + HEX[byte >> 4] + HEX[byte & 0xF];
}

// For a literal whose value a double cannot hold: whether it is too large rather than too small, from the
// decimal exponent of its first significant digit.
bool too_large(std::string_view literal)
{
    const std::size_t e = literal.find_first_of("eE");
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        const bool negative = literal[e + 1] == '-';
        for (std::size_t i = e + 1; i < literal.size(); ++i) {
            if (is_digit(literal[i]) && exponent < 1000000000) {
                exponent = exponent * 10 + (literal[i] - '0');
            }
        }
        exponent = negative ? -exponent : exponent;
    }
    const std::string_view mantissa = literal.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    // Every digit is zero: zero is never out of range, but answer sensibly all the same.
    if (first == std::string_view::npos) {
        return false;
    }
    const auto lead = static_cast<std::int64_t>(point) - static_cast<std::int64_t>(first);
    return exponent + (first < point ? lead - 1 : lead) > 0;
}

// Skips four three-byte characters (twelve bytes) at a time while all of them have a lead byte E1..EF other
// than ED and two continuation bytes; those are well-formed whatever the continuation bytes are. Only lead
// bytes can equal E0 or ED, so testing every byte of the twelve for them is enough.
std::size_t three_byte_run(const char* text, std::size_t at, std::size_t end)
{
    using namespace base::detail;
    // The bytes in memory order: lead (1110xxxx), continuation (10xxxxxx), continuation, lead, ...
    constexpr std::uint64_t HEAD_MASK = 0xC0F0C0C0F0C0C0F0ULL;
    constexpr std::uint64_t HEAD_FORM = 0x80E08080E08080E0ULL;
    constexpr std::uint64_t TAIL_MASK = 0xC0C0F0C0ULL;
    constexpr std::uint64_t TAIL_FORM = 0x8080E080ULL;
    while (end - at >= 16) {
        const std::uint64_t head = load_word(text + at);
        const std::uint64_t tail = load_word(text + at + 8) & 0xFFFFFFFFULL;
        if ((head & HEAD_MASK) != HEAD_FORM || (tail & TAIL_MASK) != TAIL_FORM) {
            break;
        }
        // The tail's upper four bytes are zero, which never equals E0 or ED.
        if ((bytes_equal(head, 0xE0) | bytes_equal(head, 0xED) | bytes_equal(tail, 0xE0) | bytes_equal(tail, 0xED)) !=
            0) {
            break;
        }
        at += 12;
    }
    return at;
}

// What the escape of one letter after a backslash stands for (a line feed for 'n'), or NUL when it is not one.
char simple_escape(char kind)
{
    switch (kind) {
    case '"':
    case '\\':
    case '/':
        return kind;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return '\0';
    }
}

} // namespace

Value integer_value(std::string_view literal)
{
    // Up to 18 characters the value fits 64 bits whatever they are.
    if (literal.size() <= 18) {
        return Value(small_integer(literal));
    }
    return Value(Integer(std::string(literal), 10));
}

double double_value(std::string_view literal)
{
    double number = 0.0;
    const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), number);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        number = too_large(literal) ? HUGE_VAL : 0.0;
        return literal[0] == '-' ? -number : number;
    }
    return number;
}

std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset)
{
    offset = offset < text.size() ? offset : text.size();
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

std::string describe(std::string_view text, const SyntaxError& error)
{
    const auto [line, column] = line_and_column(text, error.offset);
    return "parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + error.what;
}

std::string describe_found(std::string_view text, std::size_t at)
{
    if (at >= text.size()) {
        return "end of input";
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte > 0x20 && byte < 0x7F) {
        return std::string("'") + text[at] + "'";
    }
    return "byte " + hex_byte(byte);
}

std::size_t Lexer::skip_plain(std::size_t at) const
{
    // Find the first quote, backslash or control byte sixteen bytes at a time; the run before it is checked for
    // well-formed UTF-8 only when it has bytes outside ASCII.
    using namespace base::detail;
    const std::size_t size = m_text.size();
    std::size_t end = at;
    unsigned high = 0;
    for (; size - end >= 16; end += 16) {
        const Block16 block = scan_block16<false>(m_text.data() + end);
        high |= block.high;
        if (block.special != 0) {
            end += static_cast<std::size_t>(std::countr_zero(block.special));
            return high == 0 ? end : checked_end(at, end);
        }
    }
    for (; end < size; ++end) {
        const auto c = static_cast<unsigned char>(m_text[end]);
        if (c < 0x20 || c == '"' || c == '\\') {
            break;
        }
        high |= c & 0x80U;
    }
    return high == 0 ? end : checked_end(at, end);
}

std::size_t Lexer::checked_end(std::size_t at, std::size_t end) const
{
    // Well-formed runs (nearly all) are confirmed in blocks; only a run with a fault is walked to find it.
    const std::size_t readable = m_text.size() - at;
    return base::detail::utf8_block_valid(m_text.data() + at, end - at, readable) ? end : utf8_end(at, end);
}

std::size_t Lexer::utf8_end(std::size_t at, std::size_t end) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
    while (at < end) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            while (end - at >= 8 && (base::detail::load_word(m_text.data() + at) & base::detail::WORD_HIGHS) == 0) {
                at += 8;
            }
            continue;
        }
        // Runs of three-byte characters whose second byte may be any continuation byte (most of CJK) take a
        // short cut that checks the three bytes at once; `end` is an ASCII byte or the end of the text, so the
        // bytes checked are inside the run.
        if (lead >= 0xE1 && lead != 0xED && lead <= 0xEF) {
            const std::size_t before = at;
            at = three_byte_run(m_text.data(), at, end);
            while (end - at >= 3) {
                const unsigned first = bytes[at];
                const unsigned three = first | (unsigned{bytes[at + 1]} << 8) | (unsigned{bytes[at + 2]} << 16);
                if ((three & 0xC0C0F0U) != 0x8080E0U || first == 0xE0 || first == 0xED) {
                    break;
                }
                at += 3;
            }
            if (at != before) {
                continue;
            }
        }
        const std::size_t length = utf8_sequence_length(m_text, at);
        if (length == 0) {
            break;
        }
        at += length;
    }
    return at;
}

std::string_view Lexer::read_other_string(std::size_t& at)
{
    const std::size_t start = at + 1;
    // Where the processor can, the end of the plain run and its check come from one pass.
    using base::detail::STRING_RUN_UNSETTLED;
    bool valid = false;
    std::size_t i = base::detail::string_run_end(m_text.data() + start, m_text.size() - start, valid);
    if (i == STRING_RUN_UNSETTLED) {
        i = skip_plain(start);
    } else {
        i = valid ? start + i : utf8_end(start, start + i);
    }
    if (i < m_text.size() && m_text[i] == '"') {
        at = i + 1;
        return m_text.substr(start, i - start);
    }
    m_scratch.assign(m_text.data() + start, i - start);
    if (i < m_text.size() && m_text[i] == '\\') {
        if (const std::size_t end = read_escaped(i); end != std::string_view::npos) {
            at = end + 1;
            return m_scratch;
        }
        // Something in the string is wrong: read it again step by step, which finds the first fault.
        m_scratch.assign(m_text.data() + start, i - start);
    }
    for (;;) {
        if (i >= m_text.size()) {
            throw SyntaxError{start - 1, "unterminated string"};
        }
        const auto c = static_cast<unsigned char>(m_text[i]);
        if (c == '"') {
            at = i + 1;
            return m_scratch;
        }
        if (c == '\\') {
            i = read_escape(i, m_scratch);
        } else if (c < 0x20) {
            throw SyntaxError{i, "invalid string: control character U+00" + hex_byte(c).substr(2) + " must be escaped"};
        } else {
            throw SyntaxError{i, "invalid string: ill-formed UTF-8 at byte " + hex_byte(c)};
        }
        const std::size_t run = skip_plain(i);
        m_scratch.append(m_text.data() + i, run - i);
        i = run;
    }
}

std::size_t Lexer::read_escaped(std::size_t at)
{
    // The bytes of well-formed escapes are ASCII, like the backslash before them, so the raw text from the first
    // backslash to the quote is well-formed UTF-8 exactly when every run between the escapes is: one check of
    // it all at the end does.
    using namespace base::detail;
    const std::size_t size = m_text.size();
    unsigned high = 0;
    std::size_t i = at;
    for (;;) {
        // `i` stands on a backslash.
        const char kind = i + 1 < size ? m_text[i + 1] : '\0';
        const char simple = simple_escape(kind);
        if (simple != '\0') {
            m_scratch += simple;
            i += 2;
        } else if (kind == 'u') {
            try {
                i = read_escape(i, m_scratch);
            } catch (const SyntaxError&) {
                return std::string_view::npos;
            }
        } else {
            return std::string_view::npos;
        }
        std::size_t stop = std::string_view::npos;
        for (std::size_t scan = i; stop == std::string_view::npos; scan += 16) {
            if (size - scan < 16) {
                for (; scan < size && stop == std::string_view::npos; ++scan) {
                    const auto c = static_cast<unsigned char>(m_text[scan]);
                    high |= c & 0x80U;
                    stop = c < 0x20 || c == '"' || c == '\\' ? scan : stop;
                }
                break;
            }
            const Block16 block = scan_block16<false>(m_text.data() + scan);
            high |= block.high;
            if (block.special != 0) {
                stop = scan + static_cast<std::size_t>(std::countr_zero(block.special));
            }
        }
        if (stop == std::string_view::npos || static_cast<unsigned char>(m_text[stop]) < 0x20) {
            return std::string_view::npos;
        }
        m_scratch.append(m_text.data() + i, stop - i);
        i = stop;
        if (m_text[i] == '"') {
            break;
        }
    }
    const bool valid = high == 0 || utf8_block_valid(m_text.data() + at, i - at, size - at);
    return valid ? i : std::string_view::npos;
}

unsigned Lexer::read_hex4(std::size_t at) const
{
    unsigned code = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = i < m_text.size() ? hex_digit_value(m_text[i]) : -1;
        if (digit < 0) {
            throw SyntaxError{at - 2, "invalid string: \\u must be followed by four hex digits"};
        }
        code = code * 16 + static_cast<unsigned>(digit);
    }
    return code;
}

std::size_t Lexer::read_escape(std::size_t at, std::string& out) const
{
    const char kind = at + 1 < m_text.size() ? m_text[at + 1] : '\0';
    const char simple = simple_escape(kind);
    if (simple != '\0') {
        out += simple;
        return at + 2;
    }
    if (kind != 'u') {
        throw SyntaxError{at, "invalid string: unknown escape after '\\'"};
    }
    char32_t code = read_hex4(at + 2);
    std::size_t end = at + 6;
    const auto lone = [&] {
        return SyntaxError{at, "invalid string: lone surrogate " + std::string(m_text.substr(at, 6))};
    };
    if (code >= 0xDC00 && code <= 0xDFFF) {
        throw lone();
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (m_text.substr(end, 2) != "\\u") {
            throw lone();
        }
        const unsigned low = read_hex4(end + 2);
        if (low < 0xDC00 || low > 0xDFFF) {
            throw lone();
        }
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        end += 6;
    }
    append_utf8(out, code);
    return end;
}

std::size_t Lexer::digits_end(std::size_t at, const char* after) const
{
    if (at >= m_text.size() || !is_digit(m_text[at])) {
        throw SyntaxError{at, std::string("invalid number: expected a digit ") + after};
    }
    while (at < m_text.size() && is_digit(m_text[at])) {
        ++at;
    }
    return at;
}

std::size_t Lexer::number_end(std::size_t at, bool& integral) const
{
    std::size_t i = at;
    if (m_text[i] == '-') {
        ++i;
    }
    if (i < m_text.size() && m_text[i] == '0') {
        ++i;
        if (i < m_text.size() && is_digit(m_text[i])) {
            throw SyntaxError{at, "invalid number: leading zeros are not allowed"};
        }
    } else {
        i = digits_end(i, "after '-'");
    }
    integral = true;
    if (i < m_text.size() && m_text[i] == '.') {
        integral = false;
        i = digits_end(i + 1, "after '.'");
    }
    if (i < m_text.size() && (m_text[i] == 'e' || m_text[i] == 'E')) {
        integral = false;
        ++i;
        if (i < m_text.size() && (m_text[i] == '+' || m_text[i] == '-')) {
            ++i;
        }
        i = digits_end(i, "in the exponent");
    }
    return i;
}

} // namespace zedo::base::json::detail
