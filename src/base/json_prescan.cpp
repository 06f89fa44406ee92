/*
 * Walks the text once, token by token, and swaps the scalars a JSON reader would refuse or lose
 * for placeholders in a copy. The scan reads the original while the writes go to the copy; since
 * lengths match, one offset serves both. Each replaced literal is recorded with the count of
 * scalars before it, so a consumer that counts scalars the same way can put it back.
 */
#include "base/json_prescan.h"

#include <charconv>
#include <system_error>

namespace zedo::base::json::detail {

namespace {

// Accepts characters, not grammar: a run such as 1-2 passes as one token.
bool is_number_char(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// An escaped character is stepped over unseen, so \" does not end the string. Unterminated text
// can yield a position past its end, which the caller's loop condition tolerates.
std::size_t skip_string(std::string_view text, std::size_t at)
{
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '"') {
            return at + 1;
        }
    }
    return at;
}

// Numbers that a double cannot hold: integers of many digits (kept exactly by the reader) and float literals
// whose value overflows.
bool needs_substitution(std::string_view literal)
{
    if (literal.find_first_of(".eE") == std::string_view::npos) {
        return literal.size() > 20;
    }
    const std::string_view body = literal.substr(literal[0] == '-' ? 1 : 0);
    double value = 0.0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    (void)end;
    if (error != std::errc::result_out_of_range) {
        return false;
    }
    // The conversion reports the same error for too large and too small, so the exponent's sign
    // decides: 1e400 is replaced, 1e-400 stays.
    const std::size_t e_pos = literal.find_first_of("eE");
    return e_pos == std::string_view::npos || e_pos + 1 >= literal.size() || literal[e_pos + 1] != '-';
}

// A number of exactly `length` characters (at least 3) that every JSON reader accepts: "0.0…".
void write_placeholder(std::string& text, std::size_t at, std::size_t length)
{
    text[at] = '0';
    text[at + 1] = '.';
    for (std::size_t i = 2; i < length; ++i) {
        text[at + i] = '0';
    }
}

std::size_t constant_length(std::string_view text, std::size_t at)
{
    for (const std::string_view word : {"NaN", "Infinity", "-Infinity"}) {
        if (text.substr(at, word.size()) == word) {
            return word.size();
        }
    }
    return 0;
}

} // namespace

Prescan prescan_constants(std::string_view text)
{
    Prescan result{std::string(text), {}};
    std::size_t scalars = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '{' || c == '}' || c == '[' || c == ']' ||
            c == ',' || c == ':') {
            ++at;
            continue;
        }
        std::size_t end = at;
        // Constants are tried before numbers because -Infinity starts with a number character.
        if (c == '"') {
            end = skip_string(text, at);
        } else if (const std::size_t length = constant_length(text, at)) {
            end = at + length;
            // Keys count too: in {"a": NaN} the index is 1, and NaN becomes 0.0.
            result.substitutions.push_back({scalars, std::string(text.substr(at, length))});
            write_placeholder(result.text, at, length);
        } else if (is_number_char(c)) {
            while (end < text.size() && is_number_char(text[end])) {
                ++end;
            }
            const std::string_view literal = text.substr(at, end - at);
            if (literal.size() >= 3 && needs_substitution(literal)) {
                result.substitutions.push_back({scalars, std::string(literal)});
                write_placeholder(result.text, at, literal.size());
            }
        } else if (c == 't' || c == 'f' || c == 'n') {
            while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') {
                ++end;
            }
        } else {
            // Whatever follows stays as written, later constants included.
            break;
        }
        ++scalars;
        at = end;
    }
    return result;
}

} // namespace zedo::base::json::detail
