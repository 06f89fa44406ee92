/*
 * Searches raw bytes for two declaration openings by jumping from one "<" byte to the next and
 * testing both patterns there in each of five code-unit layouts. Nothing is decoded: a layout says
 * where the ASCII byte of a unit sits, and the unit's other bytes must be zero.
 */
#include "wps_spreadsheet_scoring/xml_screen.h"

#include <array>
#include <cstring>

namespace zedo::wps_spreadsheet_scoring {

namespace {

// One code-unit layout: its width and the position of the ASCII byte inside a unit.
struct Layout {
    std::size_t width;
    std::size_t ascii_offset;
};

// In order: single bytes, two-byte units in little and big endian, four-byte units in little and
// big endian.
constexpr std::array<Layout, 5> LAYOUTS = {{{1, 0}, {2, 0}, {2, 1}, {4, 0}, {4, 3}}};

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the pattern is encoded in this layout with the "<" byte at `pos`.
bool matches_at(std::string_view bytes, std::size_t pos, const Layout& layout, std::string_view pattern)
{
    if (pos < layout.ascii_offset) {
        return false;
    }
    // In big-endian layouts the unit begins before the "<" byte: with pos 7 and layout {4, 3} it
    // starts at 4, and the nine characters of "<!doctype" need bytes 4 to 39.
    const std::size_t start = pos - layout.ascii_offset;
    if (start + pattern.size() * layout.width > bytes.size()) {
        return false;
    }
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const std::size_t unit = start + k * layout.width;
        for (std::size_t b = 0; b < layout.width; ++b) {
            const char byte = bytes[unit + b];
            if (b == layout.ascii_offset ? lower(byte) != pattern[k] : byte != '\0') {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool has_forbidden_xml_declaration(std::string_view bytes)
{
    static constexpr std::string_view patterns[] = {"<!doctype", "<!entity"};
    const char* data = bytes.data();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const void* hit = std::memchr(data + pos, '<', bytes.size() - pos);
        if (hit == nullptr) {
            return false;
        }
        pos = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        for (const Layout& layout : LAYOUTS) {
            for (std::string_view pattern : patterns) {
                if (matches_at(bytes, pos, layout, pattern)) {
                    return true;
                }
            }
        }
        // One byte, not one unit, so a match at an odd offset is found too.
        ++pos;
    }
    return false;
}

} // namespace zedo::wps_spreadsheet_scoring
