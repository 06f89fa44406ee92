#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/byte_source.h"
#include "formats/zip_options.h"

namespace zedo::formats {

/// One central-directory record, with what its local header added once that passed.
struct ZipMember {
    std::string name;     // decoded: the Unicode Path name when present, else UTF-8 (flag bit 11) or cp437
    std::string raw_name; // the name bytes as stored
    std::optional<std::string> unicode_path;
    std::uint16_t version_made_by = 0; // creator system in the high byte, version in the low byte
    std::uint16_t version_needed = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t mod_time = 0; // MS-DOS time and date as stored
    std::uint16_t mod_date = 0;
    std::uint16_t disk_start = 0;
    std::uint16_t internal_attributes = 0;
    std::uint32_t external_attributes = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;
    std::uint64_t central_offset = 0;
    std::string extra;       // central extra field, raw
    std::string local_extra; // local extra field, raw
    std::string comment;     // member comment, raw
    std::uint64_t data_offset = 0;

    /// A name ending in "/" marks a directory member.
    bool is_directory() const { return !name.empty() && name.back() == '/'; }
};

/// A package whose container passed every structural check. All checks of the records, the byte layout and
/// the declared sizes run at open, before any member is inflated; members are inflated on demand, each time
/// with every size, ratio and CRC check. The archive keeps no file handle between calls.
class ZipArchive {
public:
    /// Receives inflated data in chunks of at most INFLATE_CHUNK bytes; it may throw to stop the read.
    using Sink = std::function<void(std::string_view chunk)>;

    /// Opens a file: a missing or non-regular path fails with ZipFault::file_missing, read errors with
    /// ZipFault::io_error; every refusal is raised through `options.messages`.
    static ZipArchive open(const std::filesystem::path& path, ZipOptions options);
    /// Opens any byte source with the same checks.
    static ZipArchive open(std::shared_ptr<ByteSource> source, ZipOptions options);

    /// The members in central-directory order.
    const std::vector<ZipMember>& members() const { return m_members; }
    /// The member with exactly this decoded name, or null.
    const ZipMember* find(std::string_view name) const;
    /// The archive comment, raw.
    const std::string& comment() const { return m_comment; }
    const ZipOptions& options() const { return m_options; }
    /// The sum of the declared uncompressed sizes of all file members.
    std::uint64_t declared_total_bytes() const { return m_declared_total; }

    /// Inflates one member into `sink`, checking the member, total and ratio limits after every chunk (the
    /// total counts `counted_before` bytes already read by the caller), stopping as soon as the output passes
    /// the declared size, and checking size and CRC-32 at the end. Returns the inflated size.
    std::uint64_t read(const ZipMember& member, const Sink& sink, std::uint64_t counted_before = 0) const;
    /// Inflates one member whole, with the checks of read().
    std::string read_all(const ZipMember& member, std::uint64_t counted_before = 0) const;

private:
    friend class MemberStream;
    ZipArchive(std::shared_ptr<ByteSource> source, ZipOptions options);
    void load();
    std::uint64_t find_end_record(ByteReader& reader, std::uint64_t file_size);
    void read_central_directory(ByteReader& reader, std::uint64_t end_position);
    void check_central_member(ZipMember& member) const;
    void check_features(const ZipMember& member, std::uint16_t flags, std::uint16_t version_needed) const;
    std::optional<std::string> unicode_path_of(const ZipMember& member, std::string_view extra) const;
    void check_local_layout(ByteReader& reader);
    void check_local_member(ByteReader& reader, ZipMember& member, std::uint64_t region_end);
    void check_descriptor(ByteReader& reader, const ZipMember& member, std::uint64_t data_end,
                          std::uint64_t region_end, const char* local) const;
    void check_members();
    [[noreturn]] void fail(ZipFault fault, const ZipMember* member = nullptr, std::string detail = {}) const;

    std::shared_ptr<ByteSource> m_source;
    ZipOptions m_options;
    std::vector<ZipMember> m_members;
    std::string m_comment;
    std::uint64_t m_cd_offset = 0;
    std::uint64_t m_cd_size = 0;
    std::uint16_t m_cd_count = 0;
    std::uint64_t m_declared_total = 0;
    std::unordered_map<std::string, std::size_t> m_index;
};

} // namespace zedo::formats
