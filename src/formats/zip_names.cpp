#include "formats/zip_names.h"

#include <cstdio>

#include "base/errors.h"
#include "formats/inflate.h"
#include "formats/zip_records.h"

namespace zedo::formats {

namespace {

std::string decode_error(std::string_view bytes, std::size_t position, const char* reason)
{
    char text[96];
    std::snprintf(text, sizeof text, "'utf-8' codec can't decode byte 0x%02x in position %zu: %s",
                  static_cast<unsigned char>(bytes[position]), position, reason);
    return text;
}

// The length of the sequence a lead byte starts and the smallest and largest allowed second byte, which
// excludes overlong forms, surrogates and code points past U+10FFFF.
bool lead_byte(unsigned char lead, int& length, unsigned char& low, unsigned char& high)
{
    low = 0x80;
    high = 0xBF;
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
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> utf8_error(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0;
        unsigned char high = 0;
        if (!lead_byte(lead, length, low, high)) {
            return decode_error(bytes, i, "invalid start byte");
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= bytes.size()) {
                return decode_error(bytes, i, "unexpected end of data");
            }
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return decode_error(bytes, i, "invalid continuation byte");
            }
        }
        i += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

namespace {

bool is_ascii(std::string_view bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string decode_cp437(std::string_view raw)
{
    // FIXME: decode through base/codepage.h once it is on main.
    (void)raw;
    throw base::ValueError("'cp437' codec is not available");
}

} // namespace

std::string decode_member_name(std::string_view raw, bool utf8_flag)
{
    if (utf8_flag) {
        if (auto error = utf8_error(raw)) {
            throw base::ValueError(*error);
        }
        return std::string(raw);
    }
    // Code page 437 agrees with ASCII below 0x80.
    return is_ascii(raw) ? std::string(raw) : decode_cp437(raw);
}

namespace {

bool valid_unicode_path(std::string_view data, std::string_view raw_name)
{
    if (data.size() < 5 || static_cast<unsigned char>(data[0]) != 1) {
        return false;
    }
    if (zip_records::le32(data.data() + 1) != crc32_of(raw_name)) {
        return false;
    }
    const std::string_view name = data.substr(5);
    return !name.empty() && name.find('\0') == std::string_view::npos && !utf8_error(name);
}

} // namespace

ExtraRecords read_extra_records(std::string_view extra, std::string_view raw_name)
{
    using Problem = ExtraRecords::Problem;
    ExtraRecords result;
    while (!extra.empty()) {
        if (extra.size() < 4) {
            result.problem = Problem::malformed;
            return result;
        }
        const std::uint16_t id = zip_records::le16(extra.data());
        const std::uint16_t size = zip_records::le16(extra.data() + 2);
        if (size > extra.size() - 4) {
            result.problem = Problem::malformed;
            return result;
        }
        const std::string_view data = extra.substr(4, size);
        extra.remove_prefix(4 + std::size_t{size});
        if (id == zip_records::EXTRA_ZIP64) {
            result.problem = Problem::zip64;
            return result;
        }
        if (id == zip_records::EXTRA_UNICODE_PATH) {
            if (result.unicode_path || !valid_unicode_path(data, raw_name)) {
                result.problem = Problem::invalid_unicode;
                return result;
            }
            result.unicode_path = std::string(data.substr(5));
        }
    }
    return result;
}

} // namespace zedo::formats
