/*
 * Decides whether two zip files carry the same payload by comparing decoded bytes, so a different
 * compression of equal content still matches. Each file is opened and preflighted to get a layout
 * and a stamp, then its payload is read in blocks, inflated if needed, and checked against the
 * declared size and checksum. The stamps are compared again after decoding, before the result
 * counts. Faults travel inward to outward as empty optionals or false, and the entry point turns
 * exceptions into false too.
 */
#include "subjects/office_chapters/packaged_zip.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "formats/inflate.h"
#include "formats/zip_records.h"
#include "platform/file_identity.h"

namespace zedo::subjects {

namespace packaged_zip {

namespace {

constexpr std::size_t READ_BLOCK = 65536;

// Reads the compressed data block by block; a short read means the file shrank or lied.
class BlockReader {
public:
    // Keeps a reference to the file, so the StampedFile must outlive the reader.
    BlockReader(const StampedFile& file, const Layout& layout)
        : m_file(file), m_offset(layout.data_offset), m_left(layout.compressed_size)
    {
    }
    bool exhausted() const { return m_left == 0; }
    std::optional<std::string> next()
    {
        // Taking the minimum in 64 bits before the cast keeps large sizes from being cut on a
        // 32-bit build. 70000 compressed bytes are read as 65536 and then 4464.
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(READ_BLOCK, m_left));
        std::string block(size, '\0');
        const std::optional<std::size_t> got = m_file.read_at(m_offset, block.data(), size);
        if (!got || *got != size) {
            return std::nullopt;
        }
        // The position moves only after a full block has arrived.
        m_offset += size;
        m_left -= size;
        return block;
    }

private:
    const StampedFile& m_file;
    std::uint64_t m_offset;
    std::uint64_t m_left;
};

// Tests both limits before appending, so the output never grows past the declared size or the
// general cap. The checksum is carried from call to call and covers exactly the bytes in `out`.
bool append_checked(std::string& out, std::string_view bytes, const Layout& layout, std::uint32_t& crc) {
    if (out.size() + bytes.size() > layout.uncompressed_size || out.size() + bytes.size() > MAX_MEMBER_BYTES) {
        return false;
    }
    out.append(bytes);
    crc = formats::crc32_of(bytes, crc);
    return true;
}

// Alternates between refilling the input and producing output until the inflater reports the end
// of the stream. The return value says whether the stream was sound and used up all the compressed
// bytes; a result that is too short is left for decode_payload to notice.
bool inflate_into(std::string& out, BlockReader& reader, const Layout& layout, std::uint32_t& crc) {
    formats::Inflater inflater;
    std::string pending;
    std::string buffer(READ_BLOCK, '\0');
    while (!inflater.finished()) {
        // Refills only once the previous block is used up, so at most one block of compressed data
        // is pending.
        if (pending.empty() && !reader.exhausted()) {
            std::optional<std::string> block = reader.next();
            if (!block) {
                return false;
            }
            pending = std::move(*block);
        }
        // One byte beyond the declared size is enough to notice a member that inflates past it.
        const std::size_t capacity =
            static_cast<std::size_t>(std::min<std::uint64_t>(READ_BLOCK, layout.uncompressed_size - out.size() + 1));
        // The capacity cannot wrap, because append_checked keeps out.size() within the declared
        // size. With 10 bytes declared and 10 written it is 1, and a byte produced there makes
        // append_checked refuse.
        const formats::Inflater::Step step = inflater.step(pending, buffer.data(), capacity);
        // A step without progress would repeat forever, for example when the input ends before the
        // stream does.
        if (step.consumed == 0 && step.produced == 0 && !step.finished) {
            return false;
        }
        // A step may stop early because the output buffer is full; the unused input stays for the
        // next round.
        pending.erase(0, step.consumed);
        if (!append_checked(out, std::string_view(buffer.data(), step.produced), layout, crc)) {
            return false;
        }
    }
    // The stream must end exactly with the compressed bytes.
    return pending.empty() && reader.exhausted();
}

} // namespace

std::optional<std::string> decode_payload(const StampedFile& file, const Layout& layout) {
    try {
        std::string out;
        // A size too large to reserve throws, which the handler below turns into an empty result.
        out.reserve(static_cast<std::size_t>(layout.uncompressed_size));
        std::uint32_t crc = 0;
        BlockReader reader(file, layout);
        // Stored data is copied as it is; every other method value goes to the inflater.
        if (layout.method == formats::zip_records::METHOD_STORED) {
            while (!reader.exhausted()) {
                std::optional<std::string> block = reader.next();
                if (!block || !append_checked(out, *block, layout, crc)) {
                    return std::nullopt;
                }
            }
        } else if (!inflate_into(out, reader, layout, crc)) {
            return std::nullopt;
        }
        // append_checked stops only output that is too long, so a payload that is too short is
        // caught here, along with a wrong checksum.
        if (out.size() != layout.uncompressed_size || crc != layout.crc) {
            return std::nullopt;
        }
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace packaged_zip

namespace {

// Keeps the open handle together with the layout and stamp from its preflight, so decoding reads
// through the same handle that was checked.
struct Opened {
    StampedFile file;
    packaged_zip::Layout layout;
    FileStamp stamp;
};

std::optional<Opened> open_and_preflight(const std::filesystem::path& path) {
    std::optional<StampedFile> file = StampedFile::open(path);
    if (!file) {
        return std::nullopt;
    }
    auto checked = packaged_zip::preflight(*file);
    if (!checked) {
        return std::nullopt;
    }
    return Opened{std::move(*file), checked->first, checked->second};
}

// Neither changed through the handle nor replaced at the path since the preflight.
bool unchanged(const Opened& opened, const std::filesystem::path& path) {
    const std::optional<FileStamp> now = opened.file.stamp();
    const std::optional<FileStamp> at_path = platform::stamp_of_path(path);
    // A stamp that cannot be read counts as a change.
    return now && at_path && *now == opened.stamp && *at_path == opened.stamp;
}

bool compare(const std::filesystem::path& candidate_zip, const std::filesystem::path& reference_zip) {
    if (platform::is_link_or_reparse_point(candidate_zip) || platform::is_link_or_reparse_point(reference_zip)) {
        return false;
    }
    std::optional<Opened> candidate = open_and_preflight(candidate_zip);
    if (!candidate) {
        return false;
    }
    std::optional<Opened> reference = open_and_preflight(reference_zip);
    // Different declared sizes settle the answer before anything is decoded.
    if (!reference || candidate->layout.uncompressed_size != reference->layout.uncompressed_size) {
        return false;
    }
    const std::optional<std::string> candidate_bytes = packaged_zip::decode_payload(candidate->file, candidate->layout);
    if (!candidate_bytes) {
        return false;
    }
    const std::optional<std::string> reference_bytes = packaged_zip::decode_payload(reference->file, reference->layout);
    // The stamps must be compared after both payloads are decoded; done earlier, a change during
    // the reading would go unseen.
    if (!reference_bytes || !unchanged(*candidate, candidate_zip) || !unchanged(*reference, reference_zip)) {
        return false;
    }
    return *candidate_bytes == *reference_bytes;
}

} // namespace

// False means either different or not comparable, and the caller cannot tell which. Because of
// noexcept, an exception that escaped would end the program, so the handler has to catch
// everything.
bool equivalent_packaged_presentation(const std::filesystem::path& candidate_zip,
                                      const std::filesystem::path& reference_zip) noexcept {
    try {
        return compare(candidate_zip, reference_zip);
    } catch (...) {
        // Every fault, an allocation failure included, means "not the same presentation".
        return false;
    }
}

} // namespace zedo::subjects
