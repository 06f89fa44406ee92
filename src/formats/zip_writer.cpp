/*
 * Writes a ZIP package front to back on an output stream, without seeking. For each member add()
 * emits the local header, the data and, if flagged, a descriptor, and collects the matching
 * central header in m_central. finish() then emits that collection and the end record, so it must
 * be called once, after the last add(). Header offsets come from m_offset, which is why output
 * goes through emit().
 */
#include "formats/zip_writer.h"

#include <sstream>

#include "base/errors.h"
#include "formats/inflate.h"
#include "formats/zip_reader.h"
#include "formats/zip_records.h"

namespace zedo::formats {

using namespace zip_records;

// Leaves out the name, CRC and sizes, which add() takes or computes from its own arguments. The
// extra field is the central one, and add() writes it into both headers; the flags come along
// unchanged, so a member that had a descriptor gets one again.
ZipEntryMetadata ZipEntryMetadata::from_member(const ZipMember& member)
{
    ZipEntryMetadata metadata;
    metadata.version_made_by = member.version_made_by;
    metadata.version_needed = member.version_needed;
    metadata.flags = member.flags;
    metadata.method = member.method;
    metadata.mod_time = member.mod_time;
    metadata.mod_date = member.mod_date;
    metadata.disk_start = member.disk_start;
    metadata.internal_attributes = member.internal_attributes;
    metadata.external_attributes = member.external_attributes;
    metadata.extra = member.extra;
    metadata.comment = member.comment;
    return metadata;
}

void ZipEntryMetadata::set_time(const std::tm& local)
{
    // The format's years start at 1980, so earlier times become 1 January 1980, midnight, which is
    // a date value of 33.
    if (local.tm_year < 80) {
        mod_date = (1 << 5) | 1;
        mod_time = 0;
        return;
    }
    // 15 March 2024 has tm_year 124 and tm_mon 2, giving 44 << 9 | 3 << 5 | 15 = 22639.
    mod_date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // Seconds are stored in steps of two: 13:45:31 is packed with 15 in the low bits and reads
    // back as 13:45:30.
    mod_time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

ZipWriter::ZipWriter(std::ostream& out, int level) : m_out(out), m_level(level) {}

void ZipWriter::emit(std::string_view bytes)
{
    m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!m_out) {
        throw base::FileSystemError("cannot write ZIP package");
    }
    // Advances only after a successful write, so it counts the bytes this writer has put out, not
    // the stream's own position.
    m_offset += bytes.size();
}

namespace {

bool is_ascii(std::string_view text)
{
    for (const char c : text) {
        // The cast matters where char is signed: such bytes would be negative there and pass as
        // ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The limit itself is refused. For MAX16 and MAX32 this keeps the ZIP64 marker values out of the
// fields; a limit of 0x10000 still lets a 16-bit length reach 65535.
void require_small(std::uint64_t value, std::uint64_t limit, const char* what)
{
    if (value >= limit) {
        throw base::ValueError(std::string("ZIP64 would be needed for ") + what);
    }
}

} // namespace

namespace {

// The values of one member that both of its headers carry.
struct Record {
    // Only a view of the name given to add(), so a Record must not outlive that call.
    std::string_view name;
    std::uint16_t flags;
    std::uint32_t crc;
    std::uint32_t compressed_size;
    std::uint32_t uncompressed_size;
};

std::string local_header(const Record& record, const ZipEntryMetadata& metadata)
{
    // With a data descriptor the local header leaves CRC and sizes zero; the descriptor after the data has them.
    const bool descriptor = (record.flags & FLAG_DESCRIPTOR) != 0;
    std::string local;
    put32(local, LOCAL_SIGNATURE);
    put16(local, metadata.version_needed);
    put16(local, record.flags);
    put16(local, metadata.method);
    put16(local, metadata.mod_time);
    put16(local, metadata.mod_date);
    put32(local, descriptor ? 0 : record.crc);
    put32(local, descriptor ? 0 : record.compressed_size);
    put32(local, descriptor ? 0 : record.uncompressed_size);
    // add() has already limited both lengths to 65535, so these casts lose nothing.
    put16(local, static_cast<std::uint16_t>(record.name.size()));
    put16(local, static_cast<std::uint16_t>(metadata.extra.size()));
    local.append(record.name).append(metadata.extra);
    return local;
}

std::string data_descriptor(const Record& record)
{
    std::string tail;
    put32(tail, DESCRIPTOR_SIGNATURE);
    put32(tail, record.crc);
    put32(tail, record.compressed_size);
    put32(tail, record.uncompressed_size);
    return tail;
}

void append_central_header(std::string& out, const Record& record, const ZipEntryMetadata& metadata,
                           std::uint32_t local_offset)
{
    // The order of these calls is the layout that central_fields() reads back: the name length
    // lands at byte 28 and the local offset at byte 42, making 46 fixed bytes.
    put32(out, CENTRAL_SIGNATURE);
    put16(out, metadata.version_made_by);
    put16(out, metadata.version_needed);
    put16(out, record.flags);
    put16(out, metadata.method);
    put16(out, metadata.mod_time);
    put16(out, metadata.mod_date);
    put32(out, record.crc);
    put32(out, record.compressed_size);
    put32(out, record.uncompressed_size);
    put16(out, static_cast<std::uint16_t>(record.name.size()));
    put16(out, static_cast<std::uint16_t>(metadata.extra.size()));
    put16(out, static_cast<std::uint16_t>(metadata.comment.size()));
    put16(out, metadata.disk_start);
    put16(out, metadata.internal_attributes);
    put32(out, metadata.external_attributes);
    put32(out, local_offset);
    out.append(record.name).append(metadata.extra).append(metadata.comment);
}

} // namespace

void ZipWriter::add(std::string_view name, std::string_view data, const ZipEntryMetadata& metadata)
{
    if (m_finished) {
        throw base::ValueError("ZIP package is already finished");
    }
    if (metadata.method != METHOD_STORED && metadata.method != METHOD_DEFLATED) {
        throw base::ValueError("unsupported ZIP compression method");
    }
    // At most 65534 members fit. All the limits, including the one on the compressed size, are
    // tested before the first emit(), so a member refused by them leaves no bytes in the stream.
    require_small(m_count + 1, MAX16, "the member count");
    require_small(m_offset, MAX32, "the member offset");
    require_small(data.size(), MAX32, "the member size");
    require_small(name.size(), 0x10000, "the member name");
    require_small(metadata.extra.size(), 0x10000, "the extra field");
    require_small(metadata.comment.size(), 0x10000, "the member comment");
    const bool deflated = metadata.method == METHOD_DEFLATED;
    const std::string compressed = deflated ? deflate_raw(data, m_level) : std::string();
    // A stored member is written straight from the caller's data without a copy; a deflated one is
    // viewed through `compressed`, which must stay alive until it is emitted.
    const std::string_view stored = deflated ? std::string_view(compressed) : data;
    require_small(stored.size(), MAX32, "the compressed size");
    // Names that are not ASCII are written as UTF-8 and say so with flag bit 11.
    const Record record{name, static_cast<std::uint16_t>(metadata.flags | (is_ascii(name) ? 0 : FLAG_UTF8)),
                        crc32_of(data), static_cast<std::uint32_t>(stored.size()),
                        static_cast<std::uint32_t>(data.size())};
    // Taken before the emits below move m_offset, since it must point at this member's local
    // header.
    const auto local_offset = static_cast<std::uint32_t>(m_offset);
    emit(local_header(record, metadata));
    emit(stored);
    if (record.flags & FLAG_DESCRIPTOR) {
        emit(data_descriptor(record));
    }
    // Listed only once its data is out, so a member whose write threw does not appear in the
    // directory.
    append_central_header(m_central, record, metadata, local_offset);
    ++m_count;
}

void ZipWriter::finish(std::string_view archive_comment)
{
    if (m_finished) {
        throw base::ValueError("ZIP package is already finished");
    }
    require_small(m_offset, MAX32, "the central directory offset");
    require_small(m_central.size(), MAX32, "the central directory size");
    require_small(archive_comment.size(), 0x10000, "the archive comment");
    // Saved first, because emitting the directory moves m_offset past its start.
    const auto central_offset = static_cast<std::uint32_t>(m_offset);
    emit(m_central);
    std::string end;
    put32(end, END_SIGNATURE);
    // Both disk numbers are zero and the two counts are equal, as find_end_record() requires of a
    // single-disk archive.
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint16_t>(m_count));
    put16(end, static_cast<std::uint16_t>(m_count));
    put32(end, static_cast<std::uint32_t>(m_central.size()));
    put32(end, central_offset);
    put16(end, static_cast<std::uint16_t>(archive_comment.size()));
    end.append(archive_comment);
    emit(end);
    m_out.flush();
    // Set last, so an exception from a limit test or a write leaves the writer unfinished.
    m_finished = true;
}

// Builds the package in memory with the parts in the given order, all sharing one timestamp.
// finish() must run before the string is taken, or the result would lack its central directory.
std::string build_zip(const std::vector<std::pair<std::string, std::string>>& parts, const std::tm& local_time)
{
    std::ostringstream out;
    ZipWriter writer(out);
    ZipEntryMetadata metadata;
    metadata.set_time(local_time);
    for (const auto& [name, bytes] : parts) {
        writer.add(name, bytes, metadata);
    }
    writer.finish();
    return out.str();
}

} // namespace zedo::formats
