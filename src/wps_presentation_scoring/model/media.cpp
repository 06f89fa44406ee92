/*
 * Builds MediaModel nodes from raw bytes and reads pixel sizes from image headers without decoding
 * the image. make_media fills the node, taking width and height from image_header_size, which
 * tells PNG from JPEG by the leading bytes. linked_media covers targets outside the package: it
 * reduces the target to a bare file name, looks for that file in the presentation's own folder,
 * reads it within a size limit and passes the bytes on to make_media.
 */
#include <cctype>
#include <filesystem>
#include <fstream>

#include "base/hash.h"
#include "base/text.h"
#include "wps_presentation_scoring/model/builder.h"

namespace zedo::wps_presentation_scoring {

namespace {

// Reads four bytes, highest first: 00 00 02 80 gives 640. The casts through unsigned char stop
// bytes of 0x80 and above from being sign-extended. The caller must make sure that at + 4 lies
// within the bytes.
std::uint32_t be32(std::string_view bytes, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

std::uint32_t be16(std::string_view bytes, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1]));
}

// The gaps at C4, C8 and CC are deliberate: those markers share the range but do not start a
// frame, so they hold no image size.
bool is_start_of_frame(unsigned char marker)
{
    return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7) ||
           (marker >= 0xC9 && marker <= 0xCB) || (marker >= 0xCD && marker <= 0xCF);
}

// Walks the segments from just after the two-byte start marker until a frame header turns up.
// Gives width first, although the header stores height first.
std::optional<std::pair<std::int64_t, std::int64_t>> jpeg_size(std::string_view bytes)
{
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) {
            return std::nullopt;
        }
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
            ++at; // fill bytes
        }
        if (at >= bytes.size()) {
            return std::nullopt;
        }
        const auto marker = static_cast<unsigned char>(bytes[at++]);
        // These markers stand alone with no length field, so reading one would misplace every
        // later segment.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;
        }
        if (marker == 0xDA || marker == 0xD9 || at + 2 > bytes.size()) {
            return std::nullopt;
        }
        // The length counts its own two bytes, so less than 2 is malformed, and adding it to the
        // position lands on the next marker. A first segment with length 16 at offset 4 leads to
        // offset 20.
        const std::uint32_t length = be16(bytes, at);
        if (length < 2 || at + length > bytes.size()) {
            return std::nullopt;
        }
        // A length of at least 7 keeps the reads at offsets 3 to 6 inside the segment, which was
        // already checked against the end of the bytes.
        if (is_start_of_frame(marker) && length >= 7) {
            return std::make_pair(static_cast<std::int64_t>(be16(bytes, at + 5)),
                                  static_cast<std::int64_t>(be16(bytes, at + 3)));
        }
        at += length;
    }
    return std::nullopt;
}

// Picks the type by extension in any letter case. An unknown extension keeps the caller's kind, so
// "video" gives "video/octet-stream" and make_media still reports the kind as "video".
std::string linked_content_type(const std::string& name, const std::string& kind)
{
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : base::to_lower(name.substr(dot));
    const std::pair<const char*, const char*> types[] = {
        {".mp3", "audio/mpeg"}, {".wav", "audio/wav"},   {".m4a", "audio/mp4"},       {".mp4", "video/mp4"},
        {".mpeg", "video/mpeg"}, {".mpg", "video/mpeg"}, {".wmv", "video/x-ms-wmv"}, {".avi", "video/x-msvideo"}};
    for (const auto& [known, type] : types) {
        if (extension == known) {
            return type;
        }
    }
    return (kind.empty() ? std::string("application") : kind) + "/octet-stream";
}

// The file name of an external target: its last segment after percent-decoding, with backslashes as "/".
std::string linked_file_name(const std::string& target)
{
    std::string decoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        // Decoding comes before the split, so an encoded slash separates segments too:
        // "clips%2FMy%20Film.mp4" ends as "My Film.mp4". A percent sign without two hex digits
        // after it is kept as it is.
        if (target[i] == '%' && i + 2 < target.size() && std::isxdigit(static_cast<unsigned char>(target[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(target[i + 2]))) {
            decoded += static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += target[i] == '\\' ? '/' : target[i];
        }
    }
    while (!decoded.empty() && decoded.back() == '/') {
        decoded.pop_back();
    }
    const std::size_t slash = decoded.rfind('/');
    std::string name = slash == std::string::npos ? decoded : decoded.substr(slash + 1);
    return name == "." || name == ".." || name.find('\0') != std::string::npos ? std::string() : name;
}

} // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> image_header_size(std::string_view bytes)
{
    static constexpr std::string_view PNG = "\x89PNG\r\n\x1a\n";
    // The 24 bytes cover the signature, the first chunk's length and type, and the width and
    // height at offsets 16 and 20.
    if (bytes.size() >= 24 && bytes.substr(0, PNG.size()) == PNG) {
        return std::make_pair(static_cast<std::int64_t>(be32(bytes, 16)), static_cast<std::int64_t>(be32(bytes, 20)));
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8) {
        return jpeg_size(bytes);
    }
    return std::nullopt;
}

NodePtr make_media(const std::string& part_name, const std::optional<std::string>& content_type,
                   const std::string& bytes)
{
    NodePtr media = make_node("MediaModel");
    media->set("part_name", part_name);
    media->set("content_type", content_type ? base::Value(*content_type) : base::Value());
    std::string kind = "binary";
    if (content_type) {
        // Without a slash, find gives npos and the whole content type becomes the kind.
        kind = content_type->substr(0, content_type->find('/'));
    }
    media->set("kind", kind);
    media->set("size", base::Value(static_cast<std::int64_t>(bytes.size())));
    media->set("sha256", base::sha256_hex(bytes));
    const auto size = image_header_size(bytes);
    media->set("width_px", size ? base::Value(size->first) : base::Value());
    media->set("height_px", size ? base::Value(size->second) : base::Value());
    media->set("relationship_target", part_name);
    // For a name without a slash, npos + 1 wraps to 0 and the whole name is kept.
    media->set("filename", part_name.substr(part_name.rfind('/') + 1));
    return media;
}

NodePtr ModelBuilder::linked_media(const std::string& target, const std::string& kind)
{
    const std::string name = linked_file_name(target);
    if (name.empty()) {
        return nullptr;
    }
    // Only the named file beside the presentation is looked at; links are not followed.
    const std::filesystem::path path = m_package.path().parent_path() / std::filesystem::u8path(name);
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return nullptr;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<std::uint64_t>(m_package.max_member_bytes())) {
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    // The buffer has one byte more than the reported size, so a file that grew since the check
    // reads too long and one that shrank reads too short. Both end in null instead of a partial
    // hash.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() != size) {
        return nullptr;
    }
    return make_media("external/" + name, linked_content_type(name, kind), bytes);
}

} // namespace zedo::wps_presentation_scoring
