#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zedo::formats {

/// Every way in which the ZIP reader refuses a package. Each caller maps these to its own message texts.
enum class ZipFault : std::uint8_t {
    file_missing,                    // {path}
    io_error,                        // {detail}
    end_record_missing,              // no end record whose comment ends the file
    multi_disk,                      // disk numbers or per-disk counts
    zip64,                           // 0xFFFF / 0xFFFFFFFF markers in a record
    central_directory_out_of_range,  // offset plus size past the end record
    central_directory_too_large,     // declared size above the caller's limit
    central_header_truncated,        // a header, name, extra field or comment runs short
    central_header_invalid,          // a header without its signature
    central_directory_size_mismatch, // the headers do not fill the declared size exactly
    name_has_nul,                    // {name}: a NUL byte in the raw name
    name_undecodable,                // {name} {detail}
    unsupported_flags,               // general-purpose flags outside the allowed set
    unsupported_version,             // version needed outside the allowed range
    malformed_extra,                 // an extra record that overruns its field
    zip64_extra,                     // a ZIP64 extra record
    invalid_unicode_extra,           // a Unicode Path record that fails its checks
    unicode_name_mismatch,           // Unicode Path differs from a UTF-8 name
    too_many_members,                // more central records than allowed
    local_layout,                    // {name}: members that share or overrun their regions
    local_header_truncated,          // {name}
    local_header_invalid,            // {name}: no local signature
    header_mismatch,                 // {name}: central and local records differ
    unicode_local_mismatch,          // {name}: central and local Unicode Path names differ
    member_truncated,                // {name}: data runs past its region or the file
    descriptor_invalid,              // {name}
    data_after_member,               // {name}: bytes between a member's data and the next member
    encrypted,                       // {name}
    unsupported_method,              // {name}
    duplicate_member,                // {name}
    directory_has_data,              // {name}
    member_too_large,                // {name}: declared size above the member limit
    ratio_too_high,                  // {name}: declared sizes above the ratio limit
    total_too_large,                 // {name}: running sum of declared sizes above the total limit
    file_directory_alias,            // {name} {identity}
    inflated_member_too_large,       // {name}
    inflated_total_too_large,        // {name}
    inflated_ratio_too_high,         // {name}
    trailing_deflate_data,           // {name}
    invalid_deflate_stream,          // {name}
    truncated_deflate_stream,        // {name}
    read_failed,                     // {name} {detail}
    size_mismatch,                   // {name}: inflated size differs from the declared size
    crc_mismatch,                    // {name}
    count_                           // number of faults, not a fault
};

inline constexpr std::size_t ZIP_FAULT_COUNT = static_cast<std::size_t>(ZipFault::count_);

/// Details that a message template may name: {name}, {identity}, {path} and {detail}.
struct ZipFaultDetails {
    std::string name{};
    std::string identity{};
    std::string path{};
    std::string detail{};
};

/// The error raised for a refused package when the caller installs no raiser of its own.
class ZipError : public base::ValueError {
public:
    ZipError(ZipFault fault, const std::string& message) : ValueError(message), m_fault(fault) {}
    ZipFault fault() const { return m_fault; }

private:
    ZipFault m_fault;
};

/// The caller's message texts, one template per fault, and optionally the function that throws its own error
/// type. Templates name the details in braces ("cannot read part {name}: {detail}").
class ZipMessages {
public:
    /// Neutral English texts for every fault, used by tools and as the base that readers override.
    ZipMessages();

    /// Replaces the template of one fault.
    ZipMessages& set(ZipFault fault, std::string text);
    /// The template of one fault.
    const std::string& text(ZipFault fault) const { return m_texts[static_cast<std::size_t>(fault)]; }
    /// The template with its details filled in.
    std::string format(ZipFault fault, const ZipFaultDetails& details) const;

    /// Called with the formatted message; it should throw the caller's error type. When it returns or is
    /// empty, a ZipError is thrown.
    std::function<void(ZipFault, const std::string&)> raise;

    /// Throws the caller's error for a fault.
    [[noreturn]] void fail(ZipFault fault, const ZipFaultDetails& details = {}) const;

private:
    std::array<std::string, ZIP_FAULT_COUNT> m_texts;
};

/// Sizes that a package may not exceed. Declared sizes are screened before anything is inflated and actual
/// sizes again while inflating.
struct ZipLimits {
    std::uint32_t max_members = 4096;
    std::uint64_t max_member_bytes = 256ull << 20;
    std::uint64_t max_total_bytes = 256ull << 20;
    /// Uncompressed bytes allowed per compressed byte; no ratio check when absent.
    std::optional<std::uint64_t> max_ratio;
    std::uint64_t max_central_directory_bytes = 16ull << 20;
};

/// Whether `size` is more than `base` times `ratio`, without overflowing.
inline bool exceeds_ratio(std::uint64_t size, std::uint64_t base, std::uint64_t ratio)
{
    if (ratio == 0) {
        return size > 0;
    }
    return size / ratio > base || (size / ratio == base && size % ratio != 0);
}

/// The feature screen applied to central and local headers when a caller wants it.
struct ZipFeatureRule {
    std::uint16_t allowed_flags = 0x0808;         // data descriptor and UTF-8 names
    std::uint16_t allowed_deflate_flags = 0x0006; // the compression-level bits, for deflated members only
    std::uint16_t min_version_needed = 10;
    std::uint16_t max_version_needed = 20;
};

/// Everything a caller chooses about how strictly a package is read.
struct ZipOptions {
    ZipLimits limits;
    ZipMessages messages;
    /// Flags, version needed and disk number checked on both headers; local version needed must match.
    std::optional<ZipFeatureRule> features;
    /// Parse extra records (refusing malformed and ZIP64 ones, checking Unicode Path names) instead of
    /// skipping them.
    bool parse_extra_records = true;
    /// Refuse a NUL byte in a raw name before decoding it.
    bool refuse_nul_in_raw_name = true;
    /// The identity under which duplicates and file/directory aliases are found; the exact name when empty.
    /// It may throw the caller's own error for a name it does not accept.
    std::function<std::string(std::string_view name)> identity;
};

} // namespace zedo::formats
