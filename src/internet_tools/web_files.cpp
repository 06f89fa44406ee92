/*
 * Builds the contents of the simulated tools' files and puts them on disk. write_by_extension
 * chooses between a document package, the fixed picture and platform text, and write_text_file
 * handles plain text; both hand the finished bytes to write_file_bytes, which does the writing and
 * reports failure. Only write_text_file creates the target folder, so callers of the other writers
 * need one that exists.
 */
#include "internet_tools/web_files.h"

#include <ctime>
#include <fstream>
#include <system_error>

#include "base/errors.h"
#include "base/text.h"
#include "formats/zip_writer.h"
#include "internet_tools/record_values.h"

namespace zedo::internet_tools {

namespace fs = std::filesystem;

namespace {

// Works in one pass over the input, so the ampersands of inserted entities are not escaped again.
// Quotes stay as they are: the result fits element content, not attribute values.
std::string escape_markup(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::tm local_now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    // The two platforms take the arguments in opposite order. Both fill the caller's struct
    // instead of a shared static buffer.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

std::string_view tiny_jpeg_bytes()
{
    // The view points into a constant with static storage, so it stays valid. The size is passed
    // explicitly because the picture contains zero bytes.
    return {reinterpret_cast<const char*>(TINY_JPEG.data()), TINY_JPEG.size()};
}

std::vector<std::pair<std::string, std::string>> _docx_parts(std::string_view text)
{
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    // The part name "word/document.xml" appears in the content types, in the relationship target
    // and as the member name; all three must change together. The text becomes one run in one
    // paragraph, and xml:space="preserve" keeps its leading and trailing spaces.
    return {
        {"[Content_Types].xml",
         declaration + R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                       R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                       R"(<Default Extension="xml" ContentType="application/xml"/>)"
                       R"(<Override PartName="/word/document.xml" )"
                       R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
                       "</Types>"},
        {"_rels/.rels",
         declaration + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                       R"(<Relationship Id="rId1" )"
                       R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
                       R"(Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
         R"(<w:body><w:p><w:r><w:t xml:space="preserve">)" +
             escape_markup(text) + "</w:t></w:r></w:p></w:body></w:document>"},
    };
}

std::string platform_text(std::string_view text)
{
#if defined(_WIN32)
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Expects bare line feeds: a text of "a", line feed, "b" grows from three to four
        // characters.
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
#else
    return std::string(text);
#endif
}

void ensure_folder(const fs::path& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    // An error counts only when no folder is there afterwards, so one that already exists is fine.
    if (error && !fs::is_directory(path)) {
        throw base::FileSystemError("cannot create folder: " + path_text(path), path_text(path));
    }
}

void write_file_bytes(const fs::path& path, std::string_view bytes)
{
    // Binary mode keeps Windows from translating line feeds, which would damage pictures and
    // packages and add a second carriage return to platform text.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a late write failure is seen too; a failed
    // open also ends in the error below.
    out.close();
    if (!out) {
        throw base::FileSystemError("cannot write file: " + path_text(path), path_text(path));
    }
}

void write_text_file(const fs::path& path, std::string_view text)
{
    ensure_folder(path.parent_path());
    write_file_bytes(path, platform_text(text));
}

std::string docx_package(std::string_view text)
{
    return formats::build_zip(_docx_parts(text), local_now());
}

std::string saved_page_html(std::string_view title, std::string_view body)
{
    return R"(<html><head><meta charset="utf-8"><title>)" + escape_markup(title) + "</title></head><body>" +
           escape_markup(body) + "</body></html>";
}

void write_by_extension(const fs::path& path, std::string_view content)
{
    const std::string name = base::to_lower(path_text(path.filename()));
    const auto ends_with = [&name](std::string_view suffix) {
        // The size test comes first because the subtraction is unsigned and would wrap around for
        // a name shorter than the suffix.
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends_with(".docx")) {
        write_file_bytes(path, docx_package(content));
    } else if (ends_with(".jpg") || ends_with(".jpeg")) {
        // The content is ignored here; each picture gets the same bytes.
        write_file_bytes(path, tiny_jpeg_bytes());
    } else {
        write_file_bytes(path, platform_text(content));
    }
}

} // namespace zedo::internet_tools
