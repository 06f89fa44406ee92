/*
 * Turns the raw name and the extra field of a ZIP header into text. Names that do not decode
 * throw, while problems in extra records are returned in the result.
 */
#include "formats/zip_names.h"

#include "base/codepage.h"
#include "base/utf8.h"
#include "formats/inflate.h"
#include "formats/zip_records.h"

namespace zedo::formats {

std::string decode_member_name(std::string_view raw, bool utf8_flag)
{
    return base::decode_bytes(raw, utf8_flag ? "utf-8" : "cp437");
}

namespace {

bool valid_unicode_path(std::string_view data, std::string_view raw_name)
{
    // One version byte and a four-byte CRC precede the name. The CRC ties the record to the raw
    // name, so a record left over from an earlier name fails.
    if (data.size() < 5 || static_cast<unsigned char>(data[0]) != 1) {
        return false;
    }
    if (zip_records::le32(data.data() + 1) != crc32_of(raw_name)) {
        return false;
    }
    const std::string_view name = data.substr(5);
    return !name.empty() && name.find('\0') == std::string_view::npos && base::is_valid_utf8(name);
}

} // namespace

// Stops at the first problem, and a unicode_path read before it stays set, so `problem` has to be
// looked at first. Records with other ids are skipped.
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
        // The subtraction cannot wrap after the test above. With 10 bytes left, a size of 6 fits
        // and 7 is malformed.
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
