/*
 * Opens a ZIP container and accepts it only when its records agree with each other and with the
 * file size. Both open() overloads end in load(), which finds the end record, walks the central
 * directory that record points to, and then runs the local layout and member checks. That order is
 * fixed: find_end_record() fills m_cd_offset, m_cd_size and m_cd_count, and the directory walk
 * relies on the range test made there. Once the archive object exists, refusals go through fail(),
 * which does not return.
 */
#include "formats/zip_reader.h"

#include <system_error>

#include "base/paths.h"
#include "formats/zip_names.h"
#include "formats/zip_records.h"

namespace zedo::formats {

using namespace zip_records;

namespace {

// The longest central header: fixed part plus three fields of at most 65535 bytes each.
constexpr std::uint64_t MAX_CENTRAL_HEADER = CENTRAL_HEADER_SIZE + 3 * 65535;

// A short read is reported through `complete`, not thrown, and the string is cut to the bytes that
// arrived, so the zero padding is never taken for file data.
std::string read_exactly(ByteReader& reader, std::uint64_t offset, std::size_t size, bool& complete)
{
    std::string bytes(size, '\0');
    const std::size_t got = reader.read_at(offset, bytes.data(), size);
    complete = got == size;
    bytes.resize(got);
    return bytes;
}

} // namespace

ZipArchive::ZipArchive(std::shared_ptr<ByteSource> source, ZipOptions options)
    : m_source(std::move(source)), m_options(std::move(options))
{
}

ZipArchive ZipArchive::open(const std::filesystem::path& path, ZipOptions options)
{
    std::error_code error;
    // weakly_canonical() accepts a path that does not exist, so a missing file is caught by the
    // is_regular_file() test that follows.
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    if (error || !std::filesystem::is_regular_file(resolved, error)) {
        options.messages.fail(ZipFault::file_missing, {.path = base::path_utf8(path)});
    }
    std::shared_ptr<ByteSource> source;
    try {
        source = file_source(resolved);
    } catch (const base::FileSystemError& failure) {
        // There is no archive object yet, so this goes straight to the options' messages instead
        // of through fail().
        options.messages.fail(ZipFault::io_error, {.detail = failure.what()});
    }
    return open(std::move(source), std::move(options));
}

ZipArchive ZipArchive::open(std::shared_ptr<ByteSource> source, ZipOptions options)
{
    ZipArchive archive(std::move(source), std::move(options));
    // A refusal throws out of load(), so a caller never receives a partly checked archive.
    archive.load();
    return archive;
}

void ZipArchive::fail(ZipFault fault, const ZipMember* member, std::string detail) const
{
    ZipFaultDetails details;
    if (member) {
        // Faults found before the name is decoded still have an empty `name`, so the stored bytes
        // identify the member instead.
        details.name = member->name.empty() ? member->raw_name : member->name;
    }
    details.path = base::path_utf8(m_source->path());
    details.detail = std::move(detail);
    m_options.messages.fail(fault, details);
}

void ZipArchive::load()
{
    try {
        auto reader = m_source->open();
        const std::uint64_t end_position = find_end_record(*reader, m_source->size());
        read_central_directory(*reader, end_position);
        check_local_layout(*reader);
    } catch (const base::FileSystemError& failure) {
        fail(ZipFault::io_error, nullptr, failure.what());
    }
    check_members();
}

std::uint64_t ZipArchive::find_end_record(ByteReader& reader, std::uint64_t file_size)
{
    // A 100000-byte file gives a tail of 65557 bytes starting at 34443; a file smaller than the
    // window is read whole.
    const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, END_SEARCH_WINDOW);
    const std::uint64_t tail_start = file_size - tail_size;
    bool complete = false;
    const std::string tail = read_exactly(reader, tail_start, tail_size, complete);
    // Besides refusing files too short for an end record, this keeps the subtraction that sets the
    // loop's start from wrapping below zero.
    if (!complete || tail.size() < END_RECORD_SIZE) {
        fail(ZipFault::end_record_missing);
    }
    // The last candidate in the file whose comment reaches exactly the end of the file.
    for (std::size_t pos = tail.size() - END_RECORD_SIZE + 1; pos-- > 0;) {
        // pos is at most tail.size() - 22, so the fixed fields read below lie inside the tail.
        const char* p = tail.data() + pos;
        // In a 100-byte tail without a comment the match is at 78, as 78 + 22 + 0 = 100. Signature
        // bytes that merely occur inside a comment are passed over unless their own length field
        // also reaches the end.
        if (le32(p) != END_SIGNATURE || pos + END_RECORD_SIZE + le16(p + 20) != tail.size()) {
            continue;
        }
        // Only single-disk archives are read: both disk numbers must be zero, and the entry count
        // for this disk must equal the total.
        if (le16(p + 4) != 0 || le16(p + 6) != 0 || le16(p + 8) != le16(p + 10)) {
            fail(ZipFault::multi_disk);
        }
        m_cd_count = le16(p + 10);
        m_cd_size = le32(p + 12);
        m_cd_offset = le32(p + 16);
        // A field with all bits set means that the real value is in a ZIP64 record, so it cannot
        // be used as a number.
        if (m_cd_count == MAX16 || m_cd_size == MAX32 || m_cd_offset == MAX32) {
            fail(ZipFault::zip64);
        }
        const std::uint64_t end_position = tail_start + pos;
        // Both values came from 32-bit fields and are held in 64 bits, so the sum cannot wrap.
        // Passing this also keeps `end_position - m_cd_offset` in read_central_directory() from
        // going negative.
        if (m_cd_offset + m_cd_size > end_position) {
            fail(ZipFault::central_directory_out_of_range);
        }
        m_comment.assign(p + END_RECORD_SIZE, le16(p + 20));
        return end_position;
    }
    fail(ZipFault::end_record_missing);
}

namespace {

// Reads the fixed part of one central header into a member; the caller has checked that 46 bytes are there.
ZipMember central_fields(const char* p, std::uint64_t central_offset)
{
    // The name, extra and comment lengths at offsets 28, 30 and 32 are left to the caller, which
    // needs them to find the next header.
    ZipMember member;
    member.version_made_by = le16(p + 4);
    member.version_needed = le16(p + 6);
    member.flags = le16(p + 8);
    member.method = le16(p + 10);
    member.mod_time = le16(p + 12);
    member.mod_date = le16(p + 14);
    member.crc32 = le32(p + 16);
    member.compressed_size = le32(p + 20);
    member.uncompressed_size = le32(p + 24);
    member.disk_start = le16(p + 34);
    member.internal_attributes = le16(p + 36);
    member.external_attributes = le32(p + 38);
    member.local_header_offset = le32(p + 42);
    member.central_offset = central_offset;
    return member;
}

} // namespace

void ZipArchive::read_central_directory(ByteReader& reader, std::uint64_t end_position)
{
    // Tested before the read, because the declared size drives how much memory the directory
    // buffer takes.
    if (m_cd_size > m_options.limits.max_central_directory_bytes) {
        fail(ZipFault::central_directory_too_large);
    }
    // Headers may run past the declared size (that is refused below), so read up to one more header.
    const std::uint64_t span = std::min(end_position - m_cd_offset, m_cd_size + MAX_CENTRAL_HEADER);
    bool complete = false;
    // `complete` is not consulted: a short read leaves a shorter string, and the bounds tests in
    // the loop then report a truncated header.
    const std::string directory = read_exactly(reader, m_cd_offset, span, complete);
    std::size_t pos = 0;
    m_members.reserve(m_cd_count);
    for (std::uint16_t index = 0; index < m_cd_count; ++index) {
        // pos never passes directory.size(), because the test on the variable-length fields below
        // runs before pos advances; the subtraction therefore cannot wrap.
        if (directory.size() - pos < CENTRAL_HEADER_SIZE) {
            fail(ZipFault::central_header_truncated);
        }
        const char* p = directory.data() + pos;
        if (le32(p) != CENTRAL_SIGNATURE) {
            fail(ZipFault::central_header_invalid);
        }
        ZipMember member = central_fields(p, m_cd_offset + pos);
        const std::size_t name_size = le16(p + 28);
        const std::size_t extra_size = le16(p + 30);
        const std::size_t comment_size = le16(p + 32);
        if (directory.size() - pos - CENTRAL_HEADER_SIZE < name_size + extra_size + comment_size) {
            fail(ZipFault::central_header_truncated);
        }
        member.raw_name.assign(p + CENTRAL_HEADER_SIZE, name_size);
        member.extra.assign(p + CENTRAL_HEADER_SIZE + name_size, extra_size);
        member.comment.assign(p + CENTRAL_HEADER_SIZE + name_size + extra_size, comment_size);
        pos += CENTRAL_HEADER_SIZE + name_size + extra_size + comment_size;
        // Runs before the move because it also fills in the member's name and unicode_path.
        check_central_member(member);
        m_members.push_back(std::move(member));
    }
    // Catches both directions: two 50-byte headers under a declared size of 150 stop at 100, while
    // headers that run past the declared size end above it.
    if (pos != m_cd_size) {
        fail(ZipFault::central_directory_size_mismatch);
    }
    if (m_members.size() > m_options.limits.max_members) {
        fail(ZipFault::too_many_members);
    }
}

// Needs m_options.features to be set, which check_central_member() tests first. Flags and version
// are arguments of their own; from the member itself only the method decides what is allowed.
void ZipArchive::check_features(const ZipMember& member, std::uint16_t flags, std::uint16_t version_needed) const
{
    const auto& rule = *m_options.features;
    const std::uint16_t allowed =
        rule.allowed_flags | (member.method == METHOD_DEFLATED ? rule.allowed_deflate_flags : 0);
    // With 0x0808 allowed, flags of 0x0809 leave 0x0001 after the mask and are refused.
    if ((flags & ~allowed) != 0) {
        fail(ZipFault::unsupported_flags, &member);
    }
    // Only the low byte holds the version, so 0x0314 counts as 20.
    const std::uint16_t version = version_needed & 0xFF;
    if (version < rule.min_version_needed || version > rule.max_version_needed) {
        fail(ZipFault::unsupported_version, &member);
    }
}

std::optional<std::string> ZipArchive::unicode_path_of(const ZipMember& member, std::string_view extra) const
{
    // With parsing off, the extra field is not examined at all, so none of the faults below can
    // arise from it.
    if (!m_options.parse_extra_records) {
        return std::nullopt;
    }
    const ExtraRecords records = read_extra_records(extra, member.raw_name);
    // The failing cases need no break, since fail() does not return.
    switch (records.problem) {
    case ExtraRecords::Problem::malformed:
        fail(ZipFault::malformed_extra, &member);
    case ExtraRecords::Problem::zip64:
        fail(ZipFault::zip64_extra, &member);
    case ExtraRecords::Problem::invalid_unicode:
        fail(ZipFault::invalid_unicode_extra, &member);
    case ExtraRecords::Problem::none:
        break;
    }
    return records.unicode_path;
}

void ZipArchive::check_central_member(ZipMember& member) const
{
    if (m_options.features) {
        check_features(member, member.flags, member.version_needed);
        if (member.disk_start != 0) {
            fail(ZipFault::multi_disk, &member);
        }
    }
    // Applies even when no feature rule is set, since these markers are not real sizes or offsets.
    if (member.compressed_size == MAX32 || member.uncompressed_size == MAX32 ||
        member.local_header_offset == MAX32) {
        fail(ZipFault::zip64, &member);
    }
    member.unicode_path = unicode_path_of(member, member.extra);
    if (m_options.refuse_nul_in_raw_name && member.raw_name.find('\0') != std::string::npos) {
        fail(ZipFault::name_has_nul, &member);
    }
    const bool utf8 = (member.flags & FLAG_UTF8) != 0;
    try {
        member.name = decode_member_name(member.raw_name, utf8);
    } catch (const base::ValueError& error) {
        fail(ZipFault::name_undecodable, &member, error.what());
    }
    if (member.unicode_path) {
        // With the UTF-8 flag both names claim to be Unicode and must agree. Without it the stored
        // name was decoded as cp437 and may differ, so the Unicode Path simply replaces it.
        if (utf8 && *member.unicode_path != member.name) {
            fail(ZipFault::unicode_name_mismatch, &member);
        }
        member.name = *member.unicode_path;
    }
}

const ZipMember* ZipArchive::find(std::string_view name) const
{
    // The map is keyed by std::string, hence the temporary. The result points into m_members and
    // is valid only as long as that vector's elements are.
    const auto found = m_index.find(std::string(name));
    return found == m_index.end() ? nullptr : &m_members[found->second];
}

} // namespace zedo::formats
