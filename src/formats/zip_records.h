/*
 * Holds the signatures, sizes, flag bits and marker values of ZIP records, with helpers that load
 * and store numbers byte by byte, whatever the host's byte order. The le functions check no
 * bounds, so callers must first make sure that two or four bytes are there; the put functions
 * append, so a header is built by calling them in field order.
 */
#pragma once

// Record layouts of the ZIP container (all numbers little-endian), shared by the reader and the writer.

#include <cstdint>
#include <string>
#include <string_view>

namespace zedo::formats::zip_records {

inline constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
inline constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
inline constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
inline constexpr std::uint32_t DESCRIPTOR_SIGNATURE = 0x08074b50;

inline constexpr std::size_t LOCAL_HEADER_SIZE = 30;
inline constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
inline constexpr std::size_t END_RECORD_SIZE = 22;
// The comment length is a 16-bit field, so the end record starts at most 65557 bytes before the
// end of the file.
inline constexpr std::size_t END_SEARCH_WINDOW = END_RECORD_SIZE + 65535;

inline constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;
inline constexpr std::uint16_t FLAG_DESCRIPTOR = 0x0008;
inline constexpr std::uint16_t FLAG_UTF8 = 0x0800;

inline constexpr std::uint16_t METHOD_STORED = 0;
inline constexpr std::uint16_t METHOD_DEFLATED = 8;

inline constexpr std::uint16_t EXTRA_ZIP64 = 0x0001;
inline constexpr std::uint16_t EXTRA_UNICODE_PATH = 0x7075;

inline constexpr std::uint16_t MAX16 = 0xFFFF;
inline constexpr std::uint32_t MAX32 = 0xFFFFFFFF;

inline std::uint16_t le16(const char* p)
{
    // Read as plain char, a byte of 0x80 or more could turn negative and spoil the upper bits.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint32_t le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

inline void put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

inline void put32(std::string& out, std::uint32_t value)
{
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

} // namespace zedo::formats::zip_records
