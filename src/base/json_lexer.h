#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/value.h"
#include "base/word_scan.h"

namespace zedo::base::json::detail {

/// A malformed spot in a JSON text: the byte offset where it is and what is wrong there.
struct SyntaxError {
    std::size_t offset = 0;
    std::string what;
};

/// A refusal of something well-formed (a limit, an option, the float hook); the reader adds where it stands.
struct Refusal {
    std::string what;
};

/// The int that an integer literal (JSON grammar, already checked) stands for, of any size.
Value integer_value(std::string_view literal);

/// The number an integer literal of at most 18 characters (JSON grammar, already checked) stands for.
inline std::int64_t small_integer(std::string_view literal)
{
    const bool negative = literal[0] == '-';
    std::int64_t number = 0;
    for (std::size_t i = negative ? 1 : 0; i < literal.size(); ++i) {
        number = number * 10 + (literal[i] - '0');
    }
    return negative ? -number : number;
}

/// The double nearest to a number literal (JSON grammar, already checked): ±inf when it is too large, ±0.0
/// when it is too small.
double double_value(std::string_view literal);

/// The message of a syntax error as the reader reports it: "parse error at line L, column C: what", counting
/// lines from 1 and columns in code points from 1.
std::string describe(std::string_view text, const SyntaxError& error);

/// The line and the column (both from 1, columns in code points) of a byte offset in the text.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset);

/// What the byte at `at` is, for messages: "'x'" for printable ASCII, "end of input", else "byte 0xNN".
std::string describe_found(std::string_view text, std::size_t at);

/// The tokens of a strict JSON text (RFC 8259 strings and numbers, and the constants NaN, Infinity and
/// -Infinity). The functions throw SyntaxError.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    std::string_view text() const { return m_text; }

    /// The offset of the first byte at or after `at` that is not JSON white space (space, tab, LF, CR).
    std::size_t skip_blanks(std::size_t at) const
    {
        // Every blank is at most a space, and most calls stand on a token already: one comparison settles those;
        // the bits of a mask tell the blanks among the rest.
        constexpr std::uint64_t BLANKS = (1ULL << ' ') | (1ULL << '\n') | (1ULL << '\r') | (1ULL << '\t');
        while (at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[at]);
            if (c > ' ' || ((BLANKS >> c) & 1U) == 0) {
                break;
            }
            ++at;
        }
        return at;
    }

    /// Reads the string whose opening quote is at `at`, decoding escapes; moves `at` past the closing quote.
    /// The text must be well-formed UTF-8; an escaped surrogate must be half of a pair. The result views the
    /// input when the string has no escapes, else the lexer's scratch text; it lasts until the next call.
    std::string_view read_string(std::size_t& at)
    {
        // Most strings (keys above all) are short ASCII: one block shows their end without the general scan,
        // which stays out of line so that this check inlines into the reader.
        const std::size_t start = at + 1;
        if (m_text.size() - start >= 16) {
            const base::detail::Block16 block = base::detail::scan_block16<false>(m_text.data() + start);
            const auto first = static_cast<unsigned>(std::countr_zero(block.special));
            if (block.special != 0 && m_text[start + first] == '"' && (block.high & ((1U << first) - 1)) == 0) {
                at = start + first + 1;
                return m_text.substr(start, first);
            }
        }
        return read_other_string(at);
    }

    /// The end of the number literal that starts at `at`; `integral` tells whether it has neither a fraction
    /// nor an exponent.
    std::size_t number_end(std::size_t at, bool& integral) const;

private:
    // read_string for the strings that one block does not settle.
    std::string_view read_other_string(std::size_t& at);
    // The offset of the first byte at or after `at` that ends a run of plain string content: a quote, a
    // backslash, a control character, a byte that does not start well-formed UTF-8, or the end.
    std::size_t skip_plain(std::size_t at) const;
    // The end of the well-formed UTF-8 from `at`, at most `end`, for a run that has bytes outside ASCII.
    std::size_t checked_end(std::size_t at, std::size_t end) const;
    // The end of the well-formed UTF-8 from `at`, at most `end`, found byte by byte.
    std::size_t utf8_end(std::size_t at, std::size_t end) const;
    // Appends to the scratch text the rest of a string whose first backslash is at `at`, escapes decoded, and
    // returns where its closing quote is; npos when anything in it is wrong (the scratch text is then spoiled).
    std::size_t read_escaped(std::size_t at);
    // Decodes the escape whose backslash is at `at` into `out`; returns the offset after it.
    std::size_t read_escape(std::size_t at, std::string& out) const;
    unsigned read_hex4(std::size_t at) const;
    std::size_t digits_end(std::size_t at, const char* after) const;

    std::string_view m_text;
    std::string m_scratch;
};

} // namespace zedo::base::json::detail
