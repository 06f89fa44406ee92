/*
 * Checks, decodes and encodes UTF-8 one sequence at a time. The three checking functions rest on a
 * single scan that steps by utf8_sequence_length, so they agree on what is well-formed. Conversion
 * to code points checks the whole text before decoding it, whereas conversion back checks each
 * value just before encoding it.
 */
#include "base/utf8.h"

#include "base/errors.h"

namespace zedo::base {

std::optional<std::size_t> utf8_error_offset(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t length = utf8_sequence_length(bytes, pos);
        // A zero length could not advance the scan. For the bytes 61 C3 the first step moves to 1,
        // where C3 lacks its second byte, so the result is 1.
        if (length == 0) {
            return pos;
        }
        pos += length;
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes)
{
    return !utf8_error_offset(bytes).has_value();
}

void require_utf8(std::string_view bytes)
{
    if (const auto offset = utf8_error_offset(bytes)) {
        throw ValueError("invalid UTF-8 at byte " + std::to_string(*offset));
    }
}

char32_t next_code_point(std::string_view utf8, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for two, three or
    // four bytes. C3 9F gives 3, then (3 << 6) | 0x1F = 0xDF.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && pos + i < utf8.size(); ++i) {
        value = (value << 6) | (static_cast<unsigned char>(utf8[pos + i]) & 0x3F);
    }
    pos += length;
    return value;
}

// Does not check its argument, so callers must rule out surrogates and values above U+10FFFF, as
// u32_to_utf8 does.
void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u32string utf8_to_u32(std::string_view utf8)
{
    require_utf8(utf8);
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room for the result.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        out.push_back(next_code_point(utf8, pos));
    }
    return out;
}

std::string u32_to_utf8(std::u32string_view code_points)
{
    std::string out;
    out.reserve(code_points.size());
    for (const char32_t cp : code_points) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            throw ValueError("not a Unicode scalar value");
        }
        append_utf8(out, cp);
    }
    return out;
}

} // namespace zedo::base
