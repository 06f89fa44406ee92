// The structural checks of a packaged presentation: one end record, one central header, one local header and
// an optional data descriptor, all consistent with each other and within the limits.
#include <string>
#include <string_view>

#include "formats/zip_records.h"
#include "subjects/office_chapters/packaged_zip.h"

namespace zedo::subjects::packaged_zip {

namespace {

using namespace formats::zip_records;

// Length of `WPP.pptx`. Both headers must declare exactly this length, so the extra field can be
// found at a fixed distance behind either header.
constexpr std::size_t NAME_LENGTH = 8;
constexpr std::uint16_t ALLOWED_FLAGS = 0x080E; // bits 1 and 2 (deflate level), 3 (descriptor), 11 (UTF-8)
// A stored member has no deflate level, so `check_central` refuses these two bits unless the
// method is deflate.
constexpr std::uint16_t DEFLATE_LEVEL_FLAGS = 0x0006;
constexpr std::uint32_t DOS_REFUSED = 0x08 | 0x10 | 0x400; // volume label, directory, reparse point

// Extended timestamps, NTFS times and the two Info-ZIP Unix records; anything else (ZIP64 above all) is refused.
bool allowed_extra_id(std::uint16_t id) {
    return id == 0x000A || id == 0x5455 || id == 0x5855 || id == 0x7875;
}

// Walks records made of a 2-byte id, a 2-byte payload size and the payload. An empty field passes;
// one to three leftover bytes cannot hold a record head and fail the whole field.
bool extra_field_ok(std::string_view field) {
    while (!field.empty()) {
        if (field.size() < 4) {
            return false;
        }
        const std::uint16_t id = le16(field.data());
        const std::size_t size = le16(field.data() + 2);
        // The size test above keeps the subtraction from wrapping. In a 13-byte field, a record
        // may declare up to 9 payload bytes; with exactly 9, all 13 are removed and the walk ends.
        if (!allowed_extra_id(id) || size > field.size() - 4) {
            return false;
        }
        field.remove_prefix(4 + size);
    }
    return true;
}

// A short read counts as a failure, so a caller that gets a result may decode fixed offsets within
// `size` without checking the length again.
std::optional<std::string> read_exact(const StampedFile& file, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    const std::optional<std::size_t> got = file.read_at(offset, bytes.data(), size);
    if (!got || *got != size) {
        return std::nullopt;
    }
    return bytes;
}

// Version and flags are kept only because the local header must repeat them. `layout.data_offset`
// stays 0 until `check_local` fills it in.
struct Central {
    std::uint16_t version_needed = 0;
    std::uint16_t flags = 0;
    Layout layout;
};

// The header must hold at least the fixed part and the name, because the fields are read without
// length checks. `check_layout` refuses smaller directories before calling this.
std::optional<Central> check_central(std::string_view header, std::uint64_t central_size) {
    Central central;
    central.version_needed = le16(header.data() + 6);
    central.flags = le16(header.data() + 8);
    Layout& layout = central.layout;
    layout.method = le16(header.data() + 10);
    layout.crc = le32(header.data() + 16);
    layout.compressed_size = le32(header.data() + 20);
    layout.uncompressed_size = le32(header.data() + 24);
    const std::size_t name_length = le16(header.data() + 28);
    const std::size_t extra_length = le16(header.data() + 30);
    const std::size_t comment_length = le16(header.data() + 32);
    const std::uint32_t external = le32(header.data() + 38);
    const bool deflated = layout.method == METHOD_DEFLATED;
    // Offset 34 is the disk number and offset 42 the local header's position, so the member must
    // start at byte 0 of a single-disk archive. The final equation makes this one header fill the
    // directory: with a 36-byte extra field and no comment, 46 + 8 + 36 = 90 must be the declared
    // size, which leaves no room for a second entry.
    const bool ok = le32(header.data()) == CENTRAL_SIGNATURE && central.version_needed <= 20 &&
                    le16(header.data() + 34) == 0 && le32(header.data() + 42) == 0 &&
                    (deflated || layout.method == METHOD_STORED) && (central.flags & ~ALLOWED_FLAGS) == 0 &&
                    (deflated || (central.flags & DEFLATE_LEVEL_FLAGS) == 0) && layout.uncompressed_size > 0 &&
                    layout.uncompressed_size <= MAX_MEMBER_BYTES && layout.compressed_size > 0 &&
                    layout.compressed_size <= MAX_ARCHIVE_BYTES &&
                    (deflated || layout.compressed_size == layout.uncompressed_size) && name_length == NAME_LENGTH &&
                    CENTRAL_HEADER_SIZE + name_length + extra_length + comment_length == central_size;
    // The upper 16 bits hold a Unix mode, whose top four bits are the file type. Mode 0x81A4 gives
    // 0x8000, a regular file, and passes; a symbolic link's 0xA1FF gives 0xA000 and is refused.
    // Zero means that no type was recorded.
    const std::uint32_t unix_type = (external >> 16) & 0xF000;
    if (!ok || (unix_type != 0 && unix_type != 0x8000) || (external & DOS_REFUSED) != 0) {
        return std::nullopt;
    }
    // The header's length equation holds, so name, extra field and comment lie wholly inside the directory.
    const std::string_view rest = header.substr(CENTRAL_HEADER_SIZE);
    if (rest.substr(0, NAME_LENGTH) != PACKAGED_MEMBER_NAME || !extra_field_ok(rest.substr(NAME_LENGTH, extra_length))) {
        return std::nullopt;
    }
    return central;
}

bool values_match(std::uint32_t crc, std::uint64_t compressed, std::uint64_t uncompressed, const Layout& layout) {
    return crc == layout.crc && compressed == layout.compressed_size && uncompressed == layout.uncompressed_size;
}

// The local header at offset 0 and the bytes between the data and the central directory.
bool check_local(const StampedFile& file, Central& central, std::uint64_t central_offset) {
    const std::optional<std::string> header = read_exact(file, 0, LOCAL_HEADER_SIZE);
    // The central header has already been checked, so the local one only has to agree with it.
    // Equal version, flags and method mean that a reader trusting either header decodes the data
    // the same way.
    if (!header || le32(header->data()) != LOCAL_SIGNATURE || le16(header->data() + 4) != central.version_needed ||
        le16(header->data() + 6) != central.flags || le16(header->data() + 8) != central.layout.method ||
        le16(header->data() + 26) != NAME_LENGTH) {
        return false;
    }
    const std::size_t extra_length = le16(header->data() + 28);
    const std::optional<std::string> name_and_extra = read_exact(file, LOCAL_HEADER_SIZE, NAME_LENGTH + extra_length);
    if (!name_and_extra || name_and_extra->substr(0, NAME_LENGTH) != PACKAGED_MEMBER_NAME ||
        !extra_field_ok(std::string_view(*name_and_extra).substr(NAME_LENGTH))) {
        return false;
    }
    Layout& layout = central.layout;
    // Written through the reference into the caller's `central`, which is how the offset reaches
    // the final layout. Without an extra field it is 30 + 8 = 38. The local extra field may differ
    // in length from the central one, so its own length is used.
    layout.data_offset = LOCAL_HEADER_SIZE + NAME_LENGTH + extra_length;
    const std::uint64_t data_end = layout.data_offset + layout.compressed_size;
    // This has to come before the gap is computed below, since the unsigned subtraction would wrap
    // if the data ran past the directory.
    if (data_end > central_offset) {
        return false;
    }
    const std::uint32_t crc = le32(header->data() + 14);
    const std::uint32_t compressed = le32(header->data() + 18);
    const std::uint32_t uncompressed = le32(header->data() + 22);
    // Without a descriptor the data must touch the central directory, so no unexplained bytes can
    // lie between them.
    if ((central.flags & FLAG_DESCRIPTOR) == 0) {
        return values_match(crc, compressed, uncompressed, layout) && data_end == central_offset;
    }
    // A writer that streams its output may leave all three values zero and put them in the
    // descriptor. Real values are accepted too, but a mixture, such as a correct CRC with zero
    // sizes, is refused.
    const bool zeroed = crc == 0 && compressed == 0 && uncompressed == 0;
    // A descriptor is a CRC and two 32-bit sizes, 12 bytes, or 16 with the optional signature in
    // front.
    const std::uint64_t gap = central_offset - data_end;
    if ((!zeroed && !values_match(crc, compressed, uncompressed, layout)) || (gap != 12 && gap != 16)) {
        return false;
    }
    const std::optional<std::string> descriptor = read_exact(file, data_end, static_cast<std::size_t>(gap));
    if (!descriptor || (gap == 16 && le32(descriptor->data()) != DESCRIPTOR_SIGNATURE)) {
        return false;
    }
    // Skips the signature if there is one: a gap of 16 starts at byte 4, a gap of 12 at byte 0.
    const char* values = descriptor->data() + (gap - 12);
    return values_match(le32(values), le32(values + 4), le32(values + 8), layout);
}

// The layout that the end record at `end_offset` describes, or nothing.
std::optional<Layout> check_layout(const StampedFile& file, std::string_view end, std::uint64_t end_offset,
                                   std::uint64_t file_size) {
    // The 32-bit fields are widened to 64 bits so that the sums below cannot wrap and match by
    // accident.
    const std::uint64_t central_size = le32(end.data() + 12);
    const std::uint64_t central_offset = le32(end.data() + 16);
    const std::uint64_t comment_length = le16(end.data() + 20);
    // Directory, end record and comment must follow each other without gaps up to the end of the
    // file, with one entry on one disk. The size limit is tested here because the next step
    // allocates a buffer of that size.
    if (le16(end.data() + 4) != 0 || le16(end.data() + 6) != 0 || le16(end.data() + 8) != 1 ||
        le16(end.data() + 10) != 1 || central_size < CENTRAL_HEADER_SIZE + NAME_LENGTH ||
        central_size > MAX_CENTRAL_BYTES || central_offset + central_size != end_offset ||
        end_offset + END_RECORD_SIZE + comment_length != file_size ||
        central_offset < LOCAL_HEADER_SIZE + NAME_LENGTH) {
        return std::nullopt;
    }
    const std::optional<std::string> directory = read_exact(file, central_offset, static_cast<std::size_t>(central_size));
    if (!directory) {
        return std::nullopt;
    }
    std::optional<Central> central = check_central(*directory, central_size);
    if (!central || !check_local(file, *central, central_offset)) {
        return std::nullopt;
    }
    return central->layout;
}

} // namespace

std::optional<std::pair<Layout, FileStamp>> preflight(const StampedFile& file) {
    // The stamp is taken before any content is read, and its size is the file length that all
    // later offsets are checked against.
    const std::optional<FileStamp> stamp = file.stamp();
    if (!stamp || !stamp->regular || stamp->size == 0 || stamp->size > MAX_ARCHIVE_BYTES) {
        return std::nullopt;
    }
    const std::optional<std::string> head = read_exact(file, 0, 4);
    if (!head || le32(head->data()) != LOCAL_SIGNATURE) {
        return std::nullopt;
    }
    const std::uint64_t tail_size = std::min<std::uint64_t>(stamp->size, END_SEARCH_WINDOW);
    const std::uint64_t tail_start = stamp->size - tail_size;
    const std::optional<std::string> tail = read_exact(file, tail_start, static_cast<std::size_t>(tail_size));
    // The loop below subtracts the record size from the tail size, which would wrap for a shorter
    // tail.
    if (!tail || tail_size < END_RECORD_SIZE) {
        return std::nullopt;
    }
    std::optional<Layout> found;
    int layouts = 0;
    // Starts one past the last possible position because the condition decrements before the body
    // runs. A tail of exactly one record starts at 1 and visits only 0.
    for (std::size_t at = tail->size() - END_RECORD_SIZE + 1; at-- > 0;) {
        const std::string_view end = std::string_view(*tail).substr(at, END_RECORD_SIZE);
        const std::uint64_t end_offset = tail_start + at;
        // The signature bytes can also occur inside data or a comment, so a position counts only
        // if its comment ends exactly at the end of the file.
        if (le32(end.data()) != END_SIGNATURE || end_offset + END_RECORD_SIZE + le16(end.data() + 20) != stamp->size) {
            continue;
        }
        if (std::optional<Layout> layout = check_layout(file, end, end_offset, stamp->size)) {
            found = layout;
            ++layouts;
        }
    }
    // The search goes on after a match in order to count them. With two valid layouts, different
    // ZIP readers could pick different ones, so the archive is refused as ambiguous.
    if (layouts != 1) {
        return std::nullopt;
    }
    return std::make_pair(*found, *stamp);
}

} // namespace zedo::subjects::packaged_zip
