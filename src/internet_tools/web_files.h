#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zedo::internet_tools {

namespace detail {

inline constexpr std::size_t kTinyJpegSize = 517;
inline constexpr std::string_view kTinyJpegComment = "Karvo ZEDO simulated picture";

/// Builds a baseline JFIF image of one mid-grey pixel with three components: one quantisation table, one DC
/// and one AC Huffman table of a single one-bit code each, and a comment segment that pads the file to
/// kTinyJpegSize bytes. Every block codes DC difference 0 and end-of-block, so the scan is one byte.
constexpr std::array<unsigned char, kTinyJpegSize> make_tiny_jpeg()
{
    std::array<unsigned char, kTinyJpegSize> out{};
    std::size_t at = 0;
    const auto put = [&out, &at](std::initializer_list<unsigned> bytes) {
        for (const unsigned byte : bytes) {
            out[at++] = static_cast<unsigned char>(byte);
        }
    };
    put({0xFF, 0xD8});                                                                   // SOI
    put({0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
    constexpr std::size_t fixed = 2 + 18 + 69 + 19 + 40 + 14 + 1 + 2;
    constexpr std::size_t comment_length = kTinyJpegSize - fixed - 2;                    // length field included
    put({0xFF, 0xFE, static_cast<unsigned>(comment_length >> 8), static_cast<unsigned>(comment_length & 0xFF)});
    for (std::size_t i = 0; i + 2 < comment_length; ++i) {
        out[at++] = static_cast<unsigned char>(i < kTinyJpegComment.size() ? kTinyJpegComment[i] : ' ');
    }
    put({0xFF, 0xDB, 0x00, 0x43, 0x00});                                                 // DQT, table 0
    for (int i = 0; i < 64; ++i) {
        out[at++] = 0x01;
    }
    put({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x01, 0x00, 0x01, 0x03,                    // SOF0, 1 x 1
         0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00});
    put({0xFF, 0xC4, 0x00, 0x26});                                                       // DHT
    for (const unsigned table : {0x00u, 0x10u}) {
        put({table, 0x01});
        for (int i = 0; i < 15; ++i) {
            out[at++] = 0x00;
        }
        put({0x00});
    }
    put({0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x3F, 0x00}); // SOS
    put({0x03});                                                                         // six zero bits, padded
    put({0xFF, 0xD9});                                                                   // EOI
    return out;
}

} // namespace detail

/// The image written for every simulated picture: a valid 1 × 1 baseline JFIF of 517 bytes.
inline constexpr std::array<unsigned char, detail::kTinyJpegSize> TINY_JPEG = detail::make_tiny_jpeg();

/// The current local time of this machine, as the tools stamp their files.
std::tm local_now();

/// TINY_JPEG as a byte string.
std::string_view tiny_jpeg_bytes();

/// The three parts of the minimal document package of `text` ("[Content_Types].xml", "_rels/.rels",
/// "word/document.xml"), each a single line of XML that depends only on the text.
std::vector<std::pair<std::string, std::string>> _docx_parts(std::string_view text);

/// Text as the simulated tools write it: UTF-8 without byte-order mark, every line feed the platform's line
/// separator (CR LF on Windows).
std::string platform_text(std::string_view text);

/// Writes `content` to `path` by the path's extension: a document package for ".docx", TINY_JPEG for ".jpg"
/// and ".jpeg" (any case), otherwise the content as platform text. FileSystemError when writing fails.
void write_by_extension(const std::filesystem::path& path, std::string_view content);

/// Creates a folder with its parents (an existing one is kept); FileSystemError when that fails.
void ensure_folder(const std::filesystem::path& path);

/// Writes bytes to a file, replacing it; FileSystemError when that fails.
void write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

/// Writes `text` as platform text to `path`, creating its folder first; FileSystemError when that fails.
void write_text_file(const std::filesystem::path& path, std::string_view text);

/// The document package of `text`, its members stamped with the current local time.
std::string docx_package(std::string_view text);

/// The saved-page HTML: a head with the UTF-8 charset and the title, and the body, both escaped.
std::string saved_page_html(std::string_view title, std::string_view body);

} // namespace zedo::internet_tools
