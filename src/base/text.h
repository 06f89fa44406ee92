#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text helpers on UTF-8 strings. Functions that take text expect well-formed UTF-8 and raise ValueError
// otherwise; none of them silently replaces bad bytes.
namespace zedo::base {

// --- Characters -------------------------------------------------------------------------------------------

/// White space as the classic string model defines it: the ASCII controls \t \n \v \f \r and U+001C-U+001F,
/// the space, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_space(char32_t cp);
/// Line boundaries of splitlines: \n \r \v \f, U+001C-U+001E, U+0085, U+2028 and U+2029 (and \r\n as one).
bool is_line_boundary(char32_t cp);
/// A letter of any script (general category Lu, Ll, Lt, Lm or Lo).
bool is_letter(char32_t cp);
/// A decimal digit of any script (category Nd), for example "7" and the full-width "７".
bool is_decimal(char32_t cp);
/// A character with a numeric value of any kind (decimal, digit or numeric, such as "²", "Ⅻ" and "三").
bool is_numeric(char32_t cp);
/// A letter or a numeric character of any script: the "letters and digits" test of names and answers.
bool is_alnum(char32_t cp);
/// The value 0-9 of a decimal digit of any script, or -1.
int decimal_value(char32_t cp);
/// The value 0-9 of a digit in the Unicode sense (numeric type decimal or digit: "７", "٢", "²", "①"), or -1.
int digit_value(char32_t cp);
/// Printable for quoting: everything except categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs, the space excepted.
bool is_printable(char32_t cp);

// --- Whole texts --------------------------------------------------------------------------------------------

/// Number of code points.
std::size_t code_point_length(std::string_view text);
/// True when every character is white space and there is at least one.
bool is_space_text(std::string_view text);
/// True when every character is a letter or numeric and there is at least one.
bool is_alnum_text(std::string_view text);
/// True when every character is a decimal digit of any script and there is at least one.
bool is_decimal_text(std::string_view text);

/// Removes white space (is_space) from both ends, the start or the end.
std::string strip(std::string_view text);
std::string lstrip(std::string_view text);
std::string rstrip(std::string_view text);
/// Removes from both ends every character that occurs in `chars`.
std::string strip_chars(std::string_view text, std::string_view chars);

/// Splits at runs of white space, dropping empty pieces (so blank text gives no pieces).
std::vector<std::string> split_whitespace(std::string_view text);
/// Splits at every occurrence of the non-empty `separator`, at most `max_split` times when that is not negative.
std::vector<std::string> split(std::string_view text, std::string_view separator, int max_split = -1);
/// Splits into lines at every line boundary; with `keep_ends` the boundaries stay on their lines. A final
/// boundary does not start an empty line.
std::vector<std::string> splitlines(std::string_view text, bool keep_ends = false);

/// Full upper-case mapping of the root locale ("ß" becomes "SS").
std::string to_upper(std::string_view text);
/// Full lower-case mapping of the root locale, final sigma included ("İ" becomes "i̇").
std::string to_lower(std::string_view text);
/// Full case folding for case-insensitive comparison ("ß" and "SS" both fold to "ss").
std::string casefold(std::string_view text);
/// Compatibility composition (NFKC): full-width letters and digits become their ordinary forms.
std::string nfkc(std::string_view text);

/// The texts one after the other, made with one allocation: concat("Q", padded(n, 3), "-S", step). Each argument
/// is anything a std::string_view is made from.
template <class... Texts> std::string concat(const Texts&... texts)
{
    std::string joined;
    if constexpr (sizeof...(Texts) > 0) {
        const std::string_view parts[] = {std::string_view(texts)...};
        std::size_t size = 0;
        for (const std::string_view part : parts) {
            size += part.size();
        }
        joined.reserve(size);
        for (const std::string_view part : parts) {
            joined.append(part);
        }
    }
    return joined;
}

/// The quoted form of a text used in messages and signatures: single quotes, or double quotes when the text
/// holds a single quote and no double quote; backslash and the quote escaped; \t \n \r; other non-printable
/// characters as \xhh, \uhhhh or \Uhhhhhhhh; printable characters, non-ASCII ones included, as they are.
std::string repr_text(std::string_view text);
/// The quoted form of a byte string: b'...' with the same quote rule and every byte outside printable ASCII
/// as \xhh.
std::string repr_bytes(std::string_view bytes);

// --- ASCII ------------------------------------------------------------------------------------------------

/// The ASCII white space that protocols and number grammars trim: space, \t, \n, \v, \f and \r.
inline constexpr std::string_view kAsciiBlanks = " \t\n\v\f\r";

/// True when both texts are equal with ASCII letters compared without case; other bytes must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b);

/// `text` without the characters of `blanks` (bytes, ASCII) at either end.
std::string_view ascii_trim(std::string_view text, std::string_view blanks = kAsciiBlanks);

/// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int hex_digit_value(char c);

} // namespace zedo::base
