/*
 * Checks package member names and turns relationship targets into such names. Resolving a target
 * runs in stages: tests on the raw text, percent-decoding, tests on the decoded text, a walk over
 * the segments starting from the source folder, and finally check_member_name on the joined
 * result, so a resolved target obeys the same rules as a name checked directly. A refused member
 * name raises XlsxPackageError, a refused target the plain base::ValueError. No state is kept
 * between calls.
 */
#include "wps_spreadsheet_scoring/package/names.h"

#include <vector>

#include "base/text.h"
#include "base/utf8.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

// Returns views into the argument, which must outlive them. Empty segments are kept, so "a//b"
// gives "a", "", "b", and an empty text gives one empty segment; callers rely on this to notice
// doubled or trailing slashes.
std::vector<std::string_view> split_segments(std::string_view text)
{
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        const auto slash = text.find('/', start);
        segments.push_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool starts_with_drive(std::string_view text)
{
    return text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':';
}

[[noreturn]] void unsafe_name(std::string_view name)
{
    throw XlsxPackageError("unsafe XLSX part name: " + printed(name));
}

// Returns -1 for a character that is not a hexadecimal digit, which percent_decode tests before
// combining two digits.
int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Percent-decodes a URI path; a "%" without two hexadecimal digits stays as written. The result must be UTF-8.
std::string percent_decode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, the "/" character. Decoded output is not scanned
            // again, so "%2541" becomes "%41" and stops there.
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    // Escapes can produce arbitrary bytes, so validity can only be judged on the complete decoded
    // text.
    if (!base::is_valid_utf8(out)) {
        throw base::ValueError("relationship target path is not UTF-8 after percent-decoding");
    }
    return out;
}

} // namespace

std::string printed(std::string_view text)
{
    return base::repr_text(text);
}

void check_member_name(std::string_view name, bool allow_directory)
{
    if (name.empty() || name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.front() == '/' || starts_with_drive(name)) {
        unsafe_name(name);
    }
    // Compatibility normalisation can create separators that the raw tests above cannot see: the
    // fullwidth U+FF3C, for example, becomes a backslash.
    const std::string normal = base::nfkc(name);
    if ((name.find('/') == std::string_view::npos && normal.find('/') != std::string::npos) ||
        normal.find('\\') != std::string::npos) {
        unsafe_name(name);
    }
    std::string_view path = name;
    if (path.back() == '/') {
        if (!allow_directory) {
            unsafe_name(name);
        }
        // The directory marker is dropped before splitting; otherwise "xl/" would end in an empty
        // segment and be refused below.
        path.remove_suffix(1);
    }
    // The drive test covers only a letter followed by a colon at the start; this one refuses a
    // colon at any position.
    if (path.empty() || path.find(':') != std::string_view::npos) {
        unsafe_name(name);
    }
    for (std::string_view segment : split_segments(path)) {
        if (segment.empty() || segment == "." || segment == "..") {
            unsafe_name(name);
        }
    }
}

std::string member_identity(std::string_view name)
{
    std::string identity;
    bool first = true;
    for (std::string_view segment : split_segments(name)) {
        if (!first) {
            identity += '/';
        }
        // Segments are normalised one at a time and rejoined with "/", so "XL/Workbook.XML" and
        // "xl/workbook.xml" share one identity.
        identity += base::casefold(base::nfkc(segment));
        first = false;
    }
    return identity;
}

std::string relationships_part_name(std::string_view part)
{
    if (part.empty()) {
        return "_rels/.rels";
    }
    const auto slash = part.rfind('/');
    if (slash == std::string_view::npos) {
        return "_rels/" + std::string(part) + ".rels";
    }
    return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

std::string part_folder(std::string_view part)
{
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

bool has_uri_scheme(std::string_view text)
{
    if (text.empty() || !is_ascii_letter(text[0])) {
        return false;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            return true;
        }
        // A character outside the scheme alphabet before the first colon ends the search, so
        // "a/b:c" has no scheme although it contains a colon.
        if (!(is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) {
            return false;
        }
    }
    return false;
}

std::string resolve_internal_target(std::string_view target, std::string_view source_folder)
{
    const auto unsafe = [&]() { return base::ValueError("unsafe relationship target: " + printed(target)); };
    // These tests must precede decoding, because "?", "#" and ":" act as URI syntax only when
    // written literally; "%23" is an ordinary character of the path.
    if (target.empty() || target.find('\0') != std::string_view::npos || target.find('\\') != std::string_view::npos ||
        has_uri_scheme(target) || target.substr(0, 2) == "//" || target.find_first_of("?#") != std::string_view::npos ||
        starts_with_drive(target)) {
        throw unsafe();
    }
    // A target that begins with "/" is an absolute part name, resolved from the package root.
    const bool absolute = target.front() == '/';
    if (absolute) {
        target.remove_prefix(1);
        source_folder = {};
    }
    // Decoding comes before splitting, so "%2E%2E" is treated as ".." and "%2F" as a separator in
    // the walk below.
    const std::string path = percent_decode(target);
    if (path.empty() || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) {
        throw unsafe();
    }
    std::vector<std::string> parts;
    for (std::string_view segment : split_segments(source_folder)) {
        // An empty source folder splits into one empty segment, which must not become a path part.
        if (!segment.empty()) {
            parts.emplace_back(segment);
        }
    }
    for (std::string_view segment : split_segments(path)) {
        if (segment.empty() || segment == ".") {
            throw unsafe();
        }
        // With source folder "xl/drawings" and target "../media/image1.png", the walk pops
        // "drawings" and then appends, giving "xl/media/image1.png". A ".." with nothing left to
        // pop would leave the package root.
        if (segment == "..") {
            if (parts.empty()) {
                throw unsafe();
            }
            parts.pop_back();
            continue;
        }
        parts.emplace_back(segment);
    }
    std::string resolved;
    for (const auto& part : parts) {
        resolved += (resolved.empty() ? "" : "/") + part;
    }
    // A target such as "xl/.." resolves to an empty name, which is refused here. The exception is
    // replaced so that the message shows the target and not the joined name.
    try {
        check_member_name(resolved, false);
    } catch (const XlsxPackageError&) {
        throw unsafe();
    }
    return resolved;
}

} // namespace zedo::wps_spreadsheet_scoring
