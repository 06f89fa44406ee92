#pragma once

// ZipBuilder: writes ZIP packages byte by byte for tests, honest by default and with a knob for every way a
// package can be malformed (lying sizes and CRCs, mismatched local headers, data descriptors with and
// without signature, gaps and overlaps between members, ZIP64 markers, multi-disk fields, extra records,
// cp437 names, archive comments and trailing bytes, compression bombs). Every reader test builds its
// packages with it.
//
//     ZipBuilder zip;
//     zip.file("[Content_Types].xml", "<Types/>");
//     auto& member = zip.file("a.bin", data, ZipBuilder::STORED);
//     member.crc = 0x1234;              // central and local CRC both lie
//     std::string bytes = zip.build();

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zedo::testing {

/// One member as it will be written. Leave a knob empty for the honest value.
struct ZipEntrySpec {
    std::string name; // raw name bytes (UTF-8 unless `utf8_flag` is false and the bytes are cp437)
    std::string data; // the uncompressed content
    std::uint16_t method = 8;
    std::uint16_t flags = 0;  // general-purpose flags; bit 3 is added for a descriptor, bit 11 by utf8_flag
    bool utf8_flag = false;   // set flag bit 11
    int level = 6;            // zlib level for deflated members
    std::optional<std::string> compressed; // bytes stored as the member's data instead of compressing `data`

    // Values written to both headers (and the descriptor) instead of the honest ones.
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> compressed_size;
    std::optional<std::uint32_t> uncompressed_size;

    // Local header only.
    std::optional<std::uint32_t> local_crc;
    std::optional<std::uint32_t> local_compressed_size;
    std::optional<std::uint32_t> local_uncompressed_size;
    std::optional<std::uint16_t> local_flags;
    std::optional<std::uint16_t> local_method;
    std::optional<std::uint16_t> local_version_needed;
    std::optional<std::string> local_name;
    std::optional<std::string> local_extra; // defaults to `extra`
    std::optional<std::uint32_t> local_signature;

    // Central header only.
    std::optional<std::uint32_t> central_signature;
    std::optional<std::uint32_t> local_offset;  // where the central record says the local header is
    std::optional<std::size_t> share_local_of;  // point the central record at an earlier member's header
    bool central_only = false;                  // write no local header or data (use with share_local_of)

    enum class Descriptor { none, with_signature, without_signature };
    Descriptor descriptor = Descriptor::none; // sets flag bit 3 and zeroes the local CRC and sizes
    std::optional<std::uint32_t> descriptor_crc;
    std::optional<std::uint32_t> descriptor_compressed_size;
    std::optional<std::uint32_t> descriptor_uncompressed_size;
    std::string after_data; // stray bytes after the data (and descriptor), before the next member

    std::string extra; // central extra field (and local unless local_extra is set)
    std::string comment;
    std::uint16_t version_made_by = 20;
    std::uint16_t version_needed = 20;
    std::uint16_t disk_start = 0;
    std::uint16_t internal_attributes = 0;
    std::uint32_t external_attributes = 0;
    std::uint16_t mod_time = 0x6000; // 12:00:00
    std::uint16_t mod_date = 0x5A21; // 2025-01-01
};

class ZipBuilder {
public:
    static constexpr std::uint16_t STORED = 0;
    static constexpr std::uint16_t DEFLATED = 8;

    /// Adds an honest member and returns it for adjustment.
    ZipEntrySpec& file(std::string name, std::string data, std::uint16_t method = DEFLATED);
    /// Adds a directory member ("name/", stored, empty).
    ZipEntrySpec& directory(std::string name);
    /// Adds a prepared member.
    ZipEntrySpec& add(ZipEntrySpec entry);
    std::vector<ZipEntrySpec>& entries() { return m_entries; }

    // Archive knobs.
    std::string comment;              // archive comment, written after the end record
    std::optional<std::uint16_t> comment_length; // the length the end record claims
    std::string prefix;               // bytes before the first member
    std::string before_central;       // bytes between the last member and the central directory
    std::string after_central;        // bytes between the central directory and the end record
    std::string trailing;             // bytes after the comment
    std::optional<std::uint16_t> disk_number;
    std::optional<std::uint16_t> central_disk;
    std::optional<std::uint16_t> entries_on_disk;
    std::optional<std::uint16_t> total_entries;
    std::optional<std::uint32_t> central_size;
    std::optional<std::uint32_t> central_offset;

    /// The package bytes.
    std::string build() const;
    /// Writes the package to a file.
    void write(const std::filesystem::path& path) const;

private:
    std::vector<ZipEntrySpec> m_entries;
};

/// Raw DEFLATE of bytes.
std::string zip_deflate(std::string_view data, int level = 6);
/// A raw DEFLATE stream of `size` zero bytes, built without holding them: about 1 KiB per MiB.
std::string zip_deflate_zeros(std::uint64_t size);
/// The CRC-32 of `size` zero bytes.
std::uint32_t zip_crc_of_zeros(std::uint64_t size);
/// The CRC-32 of bytes.
std::uint32_t zip_crc(std::string_view data);
/// A Unicode Path extra record (0x7075) naming `unicode_name` for a header whose raw name is `raw_name`.
std::string unicode_path_extra(std::string_view unicode_name, std::string_view raw_name, std::uint8_t version = 1,
                               std::optional<std::uint32_t> crc = std::nullopt);
/// A ZIP64 extended-information extra record.
std::string zip64_extra();
/// An extra record of any id.
std::string extra_record(std::uint16_t id, std::string_view data);

} // namespace zedo::testing
