#pragma once

// Character-level rules of the quick XML pass: which bytes end a plain run, which code points are XML
// characters, and how UTF-8 is checked and written. Not part of the public API.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zedo::wps_spreadsheet_scoring::quick_xml {

/// White space inside markup; a carriage return is left to the full pass, which normalises line ends.
inline constexpr bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

/// The ASCII characters a name may start with.
inline constexpr bool is_name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

/// The ASCII characters a name may go on with, ":" aside.
inline constexpr bool is_name_char(char c)
{
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

/// Bytes that end a run of plain characters, by byte value.
using Stops = std::array<bool, 256>;

/// The bytes a name may go on with, ":" included, by byte value.
inline constexpr std::array<bool, 256> NAME_CHARS = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = is_name_char(static_cast<char>(c)) || c == ':';
    }
    return table;
}();
/// The stops of text: markup, references, "]", carriage returns, control characters, DEL and non-ASCII.
extern const Stops TEXT_STOPS;
/// The stops of attribute values: as in text, with both quotes, tabs and line feeds but without "]".
extern const Stops ATTRIBUTE_STOPS;

/// Equality of two short texts; a plain loop beats a library call for names of a few bytes.
inline bool same(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

/// Whether the code point is a character of XML 1.0.
bool is_xml_char(std::uint32_t c);
/// Appends the code point as UTF-8.
void append_utf8(std::string& out, std::uint32_t c);
/// Reads the reference at `pos` (at its "&"): one of the five predefined entities, or a character reference to
/// an XML character; appends what it stands for to `out` when given and moves `pos` past it. False for any
/// other reference, which the full pass judges.
bool read_reference(std::string_view in, std::size_t& pos, std::string* out);
/// The length of the well-formed UTF-8 sequence of an XML character at the start of `text`, or 0.
std::size_t utf8_length(std::string_view text);

} // namespace zedo::wps_spreadsheet_scoring::quick_xml
