#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zedo::base {

/// Length of the well-formed UTF-8 sequence that starts at `pos` (1 for ASCII), or 0 when none starts there. The
/// second-byte ranges exclude overlong forms, surrogates and values above U+10FFFF, as the Unicode table of
/// well-formed byte sequences demands. Inline because the JSON reader calls it for every non-ASCII character.
inline std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (pos + length > bytes.size()) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(bytes[pos + 1]);
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((static_cast<unsigned char>(bytes[pos + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

/// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

/// Offset of the first byte that does not start a well-formed sequence, or nullopt when `bytes` is valid.
std::optional<std::size_t> utf8_error_offset(std::string_view bytes);

/// Throws ValueError naming the first bad byte offset unless `bytes` is well-formed UTF-8.
void require_utf8(std::string_view bytes);

/// Decodes the code point that starts at `pos` in valid UTF-8 and advances `pos` past it.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);

/// Appends the UTF-8 form of one Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

/// Decodes valid UTF-8 into code points; ValueError when it is not valid.
std::u32string utf8_to_u32(std::string_view utf8);

/// Encodes code points as UTF-8; ValueError for a surrogate or a value above U+10FFFF.
std::string u32_to_utf8(std::u32string_view code_points);

} // namespace zedo::base
