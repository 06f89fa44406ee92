/*
 * Turns member descriptions into the bytes of a ZIP archive, with overrides that can make its
 * fields contradict each other. A build first settles each member's values, then writes local
 * headers and data while noting their offsets, and finally writes the central directory and the
 * end record from those notes. An override changes what a field claims, while the surrounding
 * bytes stay as they are. The remaining helpers produce raw deflate streams, checksums and extra
 * records to feed into members.
 */
#include "support/zip_builder.h"

#include <fstream>
#include <stdexcept>
#include <zlib.h>

namespace zedo::testing {

namespace {

// Shifting instead of copying memory gives the low byte first on any host, as ZIP requires.
void put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value)
{
    // The low half goes first, so 0x04034b50 comes out as 50 4B 03 04, the familiar "PK" start of
    // a member.
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

// The values a member's records carry once its knobs are applied.
struct Honest {
    std::string stored;
    std::uint32_t crc;
    std::uint32_t compressed_size;
    std::uint32_t uncompressed_size;
    std::uint16_t flags;
};

// Settles the values once per member, so that the local header, descriptor and central record
// agree unless a narrower override says otherwise.
Honest honest_values(const ZipEntrySpec& entry)
{
    Honest values;
    // Ready-made bytes win over everything. Otherwise only method 8 compresses; any other method
    // number stores the data unchanged under that number.
    values.stored = entry.compressed ? *entry.compressed
                                     : (entry.method == 8 ? zip_deflate(entry.data, entry.level) : entry.data);
    // The checksum and uncompressed size describe the plain data, even when ready-made compressed
    // bytes are stored in its place.
    values.crc = entry.crc.value_or(zip_crc(entry.data));
    values.compressed_size = entry.compressed_size.value_or(static_cast<std::uint32_t>(values.stored.size()));
    values.uncompressed_size = entry.uncompressed_size.value_or(static_cast<std::uint32_t>(entry.data.size()));
    values.flags = entry.flags;
    if (entry.utf8_flag) {
        values.flags |= 0x0800;
    }
    if (entry.descriptor != ZipEntrySpec::Descriptor::none) {
        values.flags |= 0x0008;
    }
    return values;
}

void write_local(std::string& out, const ZipEntrySpec& entry, const Honest& values)
{
    const bool descriptor = entry.descriptor != ZipEntrySpec::Descriptor::none;
    const std::string& name = entry.local_name ? *entry.local_name : entry.name;
    const std::string& extra = entry.local_extra ? *entry.local_extra : entry.extra;
    put32(out, entry.local_signature.value_or(0x04034b50));
    put16(out, entry.local_version_needed.value_or(entry.version_needed));
    put16(out, entry.local_flags.value_or(values.flags));
    put16(out, entry.local_method.value_or(entry.method));
    put16(out, entry.mod_time);
    put16(out, entry.mod_date);
    // With a descriptor the real checksum and sizes follow the data, so these three fields are
    // zero by default. An explicit local override still wins.
    put32(out, entry.local_crc.value_or(descriptor ? 0 : values.crc));
    put32(out, entry.local_compressed_size.value_or(descriptor ? 0 : values.compressed_size));
    put32(out, entry.local_uncompressed_size.value_or(descriptor ? 0 : values.uncompressed_size));
    // The lengths are those of the local name and extra field, which may differ from the central
    // ones.
    put16(out, static_cast<std::uint16_t>(name.size()));
    put16(out, static_cast<std::uint16_t>(extra.size()));
    out += name;
    out += extra;
    out += values.stored;
    if (descriptor) {
        // The format makes this signature optional, so readers have to cope with both forms.
        if (entry.descriptor == ZipEntrySpec::Descriptor::with_signature) {
            put32(out, 0x08074b50);
        }
        put32(out, entry.descriptor_crc.value_or(values.crc));
        put32(out, entry.descriptor_compressed_size.value_or(values.compressed_size));
        put32(out, entry.descriptor_uncompressed_size.value_or(values.uncompressed_size));
    }
    out += entry.after_data;
}

// Takes the name, extra field and method from the member itself, never from its local overrides;
// that is how a test makes the two headers disagree.
void write_central(std::string& out, const ZipEntrySpec& entry, const Honest& values, std::uint32_t offset)
{
    put32(out, entry.central_signature.value_or(0x02014b50));
    put16(out, entry.version_made_by);
    put16(out, entry.version_needed);
    put16(out, values.flags);
    put16(out, entry.method);
    put16(out, entry.mod_time);
    put16(out, entry.mod_date);
    put32(out, values.crc);
    put32(out, values.compressed_size);
    put32(out, values.uncompressed_size);
    put16(out, static_cast<std::uint16_t>(entry.name.size()));
    put16(out, static_cast<std::uint16_t>(entry.extra.size()));
    put16(out, static_cast<std::uint16_t>(entry.comment.size()));
    put16(out, entry.disk_start);
    put16(out, entry.internal_attributes);
    put32(out, entry.external_attributes);
    put32(out, entry.local_offset.value_or(offset));
    out += entry.name;
    out += entry.extra;
    out += entry.comment;
}

} // namespace

ZipEntrySpec& ZipBuilder::file(std::string name, std::string data, std::uint16_t method)
{
    ZipEntrySpec entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    entry.method = method;
    return add(std::move(entry));
}

ZipEntrySpec& ZipBuilder::directory(std::string name)
{
    // The name must not be empty, because back() is undefined on an empty string. "docs" becomes
    // "docs/", while "docs/" stays as it is.
    return file(name.back() == '/' ? name : name + "/", {}, STORED);
}

ZipEntrySpec& ZipBuilder::add(ZipEntrySpec entry)
{
    m_entries.push_back(std::move(entry));
    // The reference points into the vector, and adding another member may move the elements.
    // Finish adjusting one member before adding the next.
    return m_entries.back();
}

std::string ZipBuilder::build() const
{
    std::string out = prefix;
    std::vector<Honest> values;
    std::vector<std::uint32_t> offsets;
    for (const auto& entry : m_entries) {
        values.push_back(honest_values(entry));
        // Noted before the header is written and counted from the start of the output, prefix
        // included: after a 10-byte prefix the first member is at 10.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        if (entry.share_local_of) {
            // The index refers to members already visited; at() throws std::out_of_range for a
            // later one.
            offsets.back() = offsets.at(*entry.share_local_of);
        }
        if (!entry.central_only) {
            write_local(out, entry, values.back());
        }
    }
    out += before_central;
    // Taken after the gap bytes, so the default offset points at the directory itself. The size
    // below is likewise measured before the bytes that follow the directory.
    const auto cd_offset = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        write_central(out, m_entries[i], values[i], offsets[i]);
    }
    const auto cd_size = static_cast<std::uint32_t>(out.size() - cd_offset);
    out += after_central;
    const auto count = static_cast<std::uint16_t>(m_entries.size());
    put32(out, 0x06054b50);
    put16(out, disk_number.value_or(0));
    put16(out, central_disk.value_or(0));
    // Falls back to the overridden total before the real count: with two members and a total of 5,
    // both fields say 5.
    put16(out, entries_on_disk.value_or(total_entries.value_or(count)));
    put16(out, total_entries.value_or(count));
    put32(out, central_size.value_or(cd_size));
    put32(out, central_offset.value_or(cd_offset));
    put16(out, comment_length.value_or(static_cast<std::uint16_t>(comment.size())));
    out += comment;
    out += trailing;
    return out;
}

void ZipBuilder::write(const std::filesystem::path& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = build();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string zip_deflate(std::string_view data, int level)
{
    z_stream stream{};
    // Negative window bits select raw deflate without the zlib header and trailer, which is the
    // form ZIP members hold.
    deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so a single call with Z_FINISH can complete the
    // stream. The unused tail is cut off afterwards.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string zip_deflate_zeros(std::uint64_t size)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // One block of 1 MiB is fed repeatedly, so the input memory stays constant whatever the size.
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    std::uint64_t left = size;
    // The body runs at least once, so a size of 0 still yields a valid, finished empty stream.
    do {
        const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
        left -= piece;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = piece;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            // The remainder has already been reduced, so it is 0 exactly on the last piece. For
            // 2.5 MiB the pieces are 1, 1 and 0.5 MiB, and only the third finishes the stream.
            deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            // A completely filled buffer may mean that more output is pending, so the loop
            // continues until some space is left over.
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    return out;
}

std::uint32_t zip_crc_of_zeros(std::uint64_t size)
{
    const std::string zeros(1 << 20, '\0');
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t left = size; left > 0;) {
        const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
        // Each call continues from the previous checksum, which gives the same result as one pass
        // over all the zeros. A size of 0 returns the initial value, 0.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), piece);
        left -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t zip_crc(std::string_view data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string extra_record(std::uint16_t id, std::string_view data)
{
    std::string out;
    put16(out, id);
    // The length counts only the data, not the four bytes of id and length: 3 bytes of data make a
    // 7-byte record.
    put16(out, static_cast<std::uint16_t>(data.size()));
    out += data;
    return out;
}

std::string unicode_path_extra(std::string_view unicode_name, std::string_view raw_name, std::uint8_t version,
                               std::optional<std::uint32_t> crc)
{
    // The data is a version byte, the checksum of the raw name and then the Unicode name. The
    // checksum ties the record to the header's name, so passing another one makes a stale record.
    std::string data(1, static_cast<char>(version));
    put32(data, crc.value_or(zip_crc(raw_name)));
    data += unicode_name;
    return extra_record(0x7075, data);
}

std::string zip64_extra()
{
    // Eight zero bytes of data, so the whole record takes 12 bytes.
    std::string data;
    put32(data, 0);
    put32(data, 0);
    return extra_record(0x0001, data);
}

} // namespace zedo::testing
