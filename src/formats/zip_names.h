#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zedo::formats {

/// Decodes a raw member name: UTF-8 when the name carries flag bit 11, else code page 437. Throws
/// base::ValueError with the decoder's message when the bytes do not decode.
std::string decode_member_name(std::string_view raw, bool utf8_flag);

/// The result of reading a header's extra field.
struct ExtraRecords {
    std::optional<std::string> unicode_path;
    enum class Problem { none, malformed, zip64, invalid_unicode } problem = Problem::none;
};

/// Reads the (id, size, data) records of an extra field. A Unicode Path record (0x7075) must appear at most
/// once, hold version 1, carry the CRC-32 of `raw_name` and a non-empty UTF-8 name without NUL.
ExtraRecords read_extra_records(std::string_view extra, std::string_view raw_name);

} // namespace zedo::formats
