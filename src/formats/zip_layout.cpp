/*
 * Checks a package's member records against the file and against each other. check_local_layout()
 * gives each member the bytes up to the next local header, and check_local_member() compares that
 * header with the central record and fills in local_extra and data_offset. check_descriptor() then
 * accounts for the rest of the region. check_members() works from the declared values: it applies
 * the method, size and ratio rules, fills m_index and looks for clashing names.
 */
#include "formats/zip_reader.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "base/paths.h"
#include "formats/zip_records.h"

namespace zedo::formats {

using namespace zip_records;

// Every byte from the first local header to the central directory belongs to exactly one member: its header,
// its data and, with flag bit 3, its descriptor. Members are visited in local-offset order and each owns the
// region up to the next member's header.
void ZipArchive::check_local_layout(ByteReader& reader)
{
    // Sorts indices, not members, so m_members keeps the order that check_members() records as
    // positions in m_index.
    std::vector<std::size_t> order(m_members.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_members[a].local_header_offset < m_members[b].local_header_offset;
    });
    for (std::size_t k = 0; k < order.size(); ++k) {
        ZipMember& member = m_members[order[k]];
        const std::uint64_t region_end =
            k + 1 < order.size() ? m_members[order[k + 1]].local_header_offset : m_cd_offset;
        // Two members with the same offset fail here, because the first of the pair gets an empty
        // region: offsets 0, 50 and 50 give the second member a region_end of 50.
        if (member.local_header_offset >= region_end || region_end > m_cd_offset) {
            fail(ZipFault::local_layout, &member);
        }
        check_local_member(reader, member, region_end);
    }
}

void ZipArchive::check_local_member(ByteReader& reader, ZipMember& member, std::uint64_t region_end)
{
    char local[LOCAL_HEADER_SIZE];
    if (reader.read_at(member.local_header_offset, local, sizeof local) != sizeof local) {
        fail(ZipFault::local_header_truncated, &member);
    }
    if (le32(local) != LOCAL_SIGNATURE) {
        fail(ZipFault::local_header_invalid, &member);
    }
    const std::size_t name_size = le16(local + 26);
    const std::size_t extra_size = le16(local + 28);
    std::string variable(name_size + extra_size, '\0');
    if (reader.read_at(member.local_header_offset + LOCAL_HEADER_SIZE, variable.data(), variable.size()) !=
        variable.size()) {
        fail(ZipFault::local_header_truncated, &member);
    }
    const std::uint16_t flags = le16(local + 6);
    if (flags != member.flags || le16(local + 8) != member.method ||
        std::string_view(variable).substr(0, name_size) != member.raw_name) {
        fail(ZipFault::header_mismatch, &member);
    }
    if (m_options.features) {
        check_features(member, flags, le16(local + 4));
        if (le16(local + 4) != member.version_needed) {
            fail(ZipFault::header_mismatch, &member);
        }
    }
    member.local_extra = variable.substr(name_size);
    const auto local_unicode = unicode_path_of(member, member.local_extra);
    // Compared only when both headers carry a Unicode Path; a path in just one of them passes this
    // test.
    if (local_unicode && member.unicode_path && *local_unicode != *member.unicode_path) {
        fail(ZipFault::unicode_local_mismatch, &member);
    }
    // The local lengths decide where the data starts, since the local extra field may differ in
    // size from the central one.
    member.data_offset = member.local_header_offset + LOCAL_HEADER_SIZE + variable.size();
    const std::uint64_t data_end = member.data_offset + member.compressed_size;
    if (data_end > region_end) {
        fail(ZipFault::member_truncated, &member);
    }
    check_descriptor(reader, member, data_end, region_end, local);
}

// Without the descriptor flag the local header must repeat the central CRC and sizes, and the data
// must end exactly at region_end. With it, those local fields must be zero and the values are
// taken from the descriptor behind the data.
void ZipArchive::check_descriptor(ByteReader& reader, const ZipMember& member, std::uint64_t data_end,
                                  std::uint64_t region_end, const char* local) const
{
    const std::uint32_t crc = le32(local + 14);
    const std::uint32_t compressed = le32(local + 18);
    const std::uint32_t uncompressed = le32(local + 22);
    if ((member.flags & FLAG_DESCRIPTOR) == 0) {
        if (crc != member.crc32 || compressed != member.compressed_size || uncompressed != member.uncompressed_size) {
            fail(ZipFault::header_mismatch, &member);
        }
        if (data_end != region_end) {
            fail(ZipFault::data_after_member, &member);
        }
        return;
    }
    if (crc != 0 || compressed != 0 || uncompressed != 0) {
        fail(ZipFault::descriptor_invalid, &member);
    }
    // Cannot wrap, since check_local_member() has refused data_end > region_end.
    const std::uint64_t gap = region_end - data_end;
    char descriptor[16];
    // Three 32-bit values take 12 bytes, and a leading signature makes 16. The length test comes
    // first, so the read never overruns the buffer.
    if ((gap != 12 && gap != 16) || reader.read_at(data_end, descriptor, gap) != gap) {
        fail(ZipFault::descriptor_invalid, &member);
    }
    const char* values = descriptor;
    // The length alone picks the form, so in a 12-byte descriptor a CRC that happens to equal the
    // signature is still read as a CRC.
    if (gap == 16) {
        if (le32(descriptor) != DESCRIPTOR_SIGNATURE) {
            fail(ZipFault::descriptor_invalid, &member);
        }
        values += 4;
    }
    if (le32(values) != member.crc32 || le32(values + 4) != member.compressed_size ||
        le32(values + 8) != member.uncompressed_size) {
        fail(ZipFault::header_mismatch, &member);
    }
}

namespace {

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void ZipArchive::check_members()
{
    const auto& limits = m_options.limits;
    std::unordered_set<std::string> identities;
    std::vector<std::string> files;
    for (std::size_t index = 0; index < m_members.size(); ++index) {
        const ZipMember& member = m_members[index];
        if (member.flags & FLAG_ENCRYPTED) {
            fail(ZipFault::encrypted, &member);
        }
        if (member.method != METHOD_STORED && member.method != METHOD_DEFLATED) {
            fail(ZipFault::unsupported_method, &member);
        }
        // Duplicates are judged by identity, so a caller that folds case makes "A" and "a" clash,
        // while m_index keeps the exact name.
        std::string identity = m_options.identity ? m_options.identity(member.name) : member.name;
        if (!identities.insert(identity).second) {
            fail(ZipFault::duplicate_member, &member);
        }
        m_index.emplace(member.name, index);
        if (member.is_directory()) {
            if (member.compressed_size != 0 || member.uncompressed_size != 0) {
                fail(ZipFault::directory_has_data, &member);
            }
            continue;
        }
        if (member.uncompressed_size > limits.max_member_bytes) {
            fail(ZipFault::member_too_large, &member);
        }
        if (limits.max_ratio) {
            const bool empty_deflate =
                member.method == METHOD_DEFLATED && member.uncompressed_size > 0 && member.compressed_size == 0;
            // With max_ratio 100 and 10 compressed bytes, 1000 bytes pass and 1001 are refused.
            // Deflated data that declares output from zero input has no ratio to compute and is
            // refused outright.
            if (empty_deflate || (member.compressed_size > 0 &&
                                  exceeds_ratio(member.uncompressed_size, member.compressed_size, *limits.max_ratio))) {
                fail(ZipFault::ratio_too_high, &member);
            }
        }
        m_declared_total += member.uncompressed_size;
        if (m_declared_total > limits.max_total_bytes) {
            fail(ZipFault::total_too_large, &member);
        }
        files.push_back(std::move(identity));
    }
    // A file "a" beside a member "a/..." would give one name two meanings.
    std::vector<std::string> sorted(identities.begin(), identities.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& file : files) {
        // Comparing sorted neighbours would not do: in "a", "a-b", "a/x" the "-" sorts before "/".
        // The search for "a/" lands on the first identity not below it, here "a/x"; if that one
        // lacks the prefix, none has it.
        const std::string prefix = file + "/";
        const auto next = std::lower_bound(sorted.begin(), sorted.end(), prefix);
        if (next != sorted.end() && starts_with(*next, prefix)) {
            ZipFaultDetails details{
                .name = file, .identity = file, .path = base::path_utf8(m_source->path()), .detail = {}};
            m_options.messages.fail(ZipFault::file_directory_alias, details);
        }
    }
}

} // namespace zedo::formats
