#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/stamped_file.h"

// Whether a candidate's packaged presentation (`WPP.zip`) holds the same presentation as the approved one,
// whatever ZIP tool wrote it.
namespace zedo::subjects {

using platform::FileStamp;
using platform::StampedFile;

/// Largest uncompressed member.
inline constexpr std::uint64_t MAX_MEMBER_BYTES = 16777216;
/// Largest archive file and largest compressed member.
inline constexpr std::uint64_t MAX_ARCHIVE_BYTES = 20971520;
/// Largest central directory.
inline constexpr std::uint64_t MAX_CENTRAL_BYTES = 262144;
/// The one member name an archive may hold, exact case.
inline constexpr const char* PACKAGED_MEMBER_NAME = "WPP.pptx";

/// True only when both files are strict single-member ZIP archives whose one member is `WPP.pptx` and whose
/// uncompressed member bytes are identical; stored or deflated, timestamps, the allowed extra fields, data
/// descriptors and comments may differ. Every structure and limit of both files is checked before anything is
/// inflated, nothing is written, and every fault (malformed structure, I/O or inflate error, a file changed or
/// replaced meanwhile) gives false instead of an error.
bool equivalent_packaged_presentation(const std::filesystem::path& candidate_zip,
                                      const std::filesystem::path& reference_zip) noexcept;

namespace packaged_zip {

/// Where the one member of an archive lies and what it declares.
struct Layout {
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t data_offset = 0;
};

/// The layout of an open archive after every structural check, with the handle's stamp at that time; nothing
/// when any check fails.
std::optional<std::pair<Layout, FileStamp>> preflight(const StampedFile& file);

/// The member's bytes, inflated in bounded steps and checked against the declared size and CRC-32; nothing
/// when anything fails.
std::optional<std::string> decode_payload(const StampedFile& file, const Layout& layout);

} // namespace packaged_zip

} // namespace zedo::subjects
