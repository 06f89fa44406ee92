#pragma once

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zedo::formats {

struct ZipMember;

/// What a member carries besides its name and bytes. A rewritten package keeps each member's metadata by
/// copying it from the member read (from_member); new members take the defaults.
struct ZipEntryMetadata {
    std::uint16_t version_made_by = 0x0314; // Unix, version 2.0
    std::uint16_t version_needed = 20;
    std::uint16_t flags = 0; // bit 3 writes a data descriptor; bit 11 is set for names that are not ASCII
    std::uint16_t method = 8;
    std::uint16_t mod_time = 0;
    std::uint16_t mod_date = (1 << 5) | 1; // 1980-01-01
    std::uint16_t disk_start = 0;
    std::uint16_t internal_attributes = 0;
    std::uint32_t external_attributes = 0x81A4u << 16; // a regular file, mode 0644
    std::string extra;   // written to the local and the central header
    std::string comment; // the member comment

    /// The metadata of a member read from a package.
    static ZipEntryMetadata from_member(const ZipMember& member);
    /// Stamps the MS-DOS date and time of a broken-down local time (dates before 1980 become 1980-01-01).
    void set_time(const std::tm& local);
};

/// Writes a package member by member to a stream: each member's bytes are compressed (or stored) at once, its
/// CRC-32 and sizes computed anew, and the central directory written by finish(). Refuses what would need
/// ZIP64 (a member or offset of 4 GiB, 65535 members) with base::ValueError.
class ZipWriter {
public:
    /// `level` is the zlib level for deflated members.
    explicit ZipWriter(std::ostream& out, int level = 6);

    /// Appends one member with UTF-8 `name` and uncompressed `data`.
    void add(std::string_view name, std::string_view data, const ZipEntryMetadata& metadata = {});
    /// Writes the central directory and the end record with the archive comment; the writer is then done.
    void finish(std::string_view archive_comment = {});
    /// How many members were added.
    std::size_t size() const { return m_count; }

private:
    void emit(std::string_view bytes);

    std::ostream& m_out;
    int m_level;
    std::uint64_t m_offset = 0;
    std::size_t m_count = 0;
    std::string m_central;
    bool m_finished = false;
};

/// The bytes of a package holding `parts` (name, bytes) in order, deflated, stamped with `local_time`.
std::string build_zip(const std::vector<std::pair<std::string, std::string>>& parts, const std::tm& local_time);

} // namespace zedo::formats
