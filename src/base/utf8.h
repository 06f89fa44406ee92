#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zedo::base {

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
