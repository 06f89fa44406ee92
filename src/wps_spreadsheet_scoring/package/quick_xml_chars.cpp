/*
 * Sorts bytes for the quick pass: two lookup tables end plain runs, and the functions below decide
 * what happens at the byte that ended one. In QuickChecker::characters, an "&" goes to
 * read_reference and a byte from 0x80 up to utf8_length; a false or 0 from them makes the quick
 * check fail. References are decoded through is_xml_char and then append_utf8, so only XML
 * characters are written. The tables are built from constant expressions and nothing here changes
 * shared state.
 */
#include "wps_spreadsheet_scoring/package/quick_xml_chars.h"

#include <utility>

namespace zedo::wps_spreadsheet_scoring::quick_xml {

namespace {

constexpr Stops make_stops(bool in_attribute)
{
    Stops stops{};
    for (int c = 0; c < 256; ++c) {
        stops[c] = c < 0x20 || c >= 0x7F || c == '<' || c == '&';
    }
    // Tab and line feed are stops from the loop above, so text has to clear them here. In
    // attribute values they stay stops, and characters() then refuses them. A carriage return
    // stays a stop in both tables.
    stops['\t'] = in_attribute;
    stops['\n'] = in_attribute;
    stops[']'] = !in_attribute;
    stops['"'] = in_attribute;
    stops['\''] = in_attribute;
    return stops;
}

// The value of a decimal or hexadecimal digit, or -1.
int digit_value(char c, bool hex)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

const Stops TEXT_STOPS = make_stops(false);
const Stops ATTRIBUTE_STOPS = make_stops(true);


bool is_xml_char(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Does not check its argument: surrogates or values above 0x10FFFF would give malformed bytes, so
// callers test is_xml_char first. For example, 0x20AC takes the three-byte branch and gives E2 82
// AC.
void append_utf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t utf8_length(std::string_view text)
{
    // Reading past the end gives 0, which is no continuation byte, so empty or cut-off input
    // yields length 0.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(0);
    const auto continued = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if ((byte(i) & 0xC0) != 0x80) {
                return false;
            }
        }
        return true;
    };
    // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continued(1, 2) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = byte(1);
        // After 0xE0 a lower second byte would be an overlong form; after 0xED a higher one would
        // encode a surrogate.
        const bool range_ok = (lead == 0xE0 ? second >= 0xA0 : true) && (lead == 0xED ? second <= 0x9F : true);
        // U+FFFE and U+FFFF are no characters.
        const bool not_char = lead == 0xEF && second == 0xBF && (byte(2) == 0xBE || byte(2) == 0xBF);
        return range_ok && !not_char && continued(1, 3) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = byte(1);
        // The same bounds here exclude overlong forms below U+10000 and values above U+10FFFF.
        const bool range_ok = (lead == 0xF0 ? second >= 0x90 : true) && (lead == 0xF4 ? second <= 0x8F : true);
        return range_ok && continued(1, 4) ? 4 : 0;
    }
    return 0;
}

bool read_reference(std::string_view in, std::size_t& pos, std::string* out)
{
    static constexpr std::pair<std::string_view, char> ENTITIES[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, character] : ENTITIES) {
        if (same(in.substr(pos, entity.size()), entity)) {
            pos += entity.size();
            if (out != nullptr) {
                *out += character;
            }
            return true;
        }
    }
    const bool hex = same(in.substr(pos, 3), "&#x");
    if (!hex && !same(in.substr(pos, 2), "&#")) {
        return false;
    }
    std::size_t at = pos + (hex ? 3 : 2);
    std::uint32_t value = 0;
    std::size_t digits = 0;
    // Seven digits reach past every code point; more are left to the full pass.
    for (; at < in.size() && digits < 8; ++at, ++digits) {
        const int digit = digit_value(in[at], hex);
        if (digit < 0) {
            break;
        }
        // Eight digits at most keep this within 32 bits; "&#65;" goes 6, then 65.
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (digits == 0 || digits >= 8 || at >= in.size() || in[at] != ';' || !is_xml_char(value)) {
        return false;
    }
    // Moved only on success, so a refused reference leaves both the position and the output
    // untouched.
    pos = at + 1;
    if (out != nullptr) {
        append_utf8(*out, value);
    }
    return true;
}

} // namespace zedo::wps_spreadsheet_scoring::quick_xml
