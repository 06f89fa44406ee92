// The lexical path rules: Windows drives and separators, canonical and safe relative paths.
#include "base/paths.h"

#include "base/errors.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zedo::base {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// Byte offset of the second code point, or npos when the text has fewer than two.
std::size_t second_char_offset(std::string_view text)
{
    // Works in code points because a first character may take several bytes: the colon of "C:x" is
    // at offset 1, that of "é:x" at offset 2.
    if (text.empty()) {
        return std::string_view::npos;
    }
    std::size_t pos = 0;
    next_code_point(text, pos);
    return pos < text.size() ? pos : std::string_view::npos;
}

// Returns one part more than there are slashes, empty ones included: "a//b" gives "a", "", "b",
// and an empty path gives one empty part. The parts are views into `path`, which must outlive
// them.
std::vector<std::string_view> split_slashes(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

// Swaps one byte for one byte, so an offset found in the result is also valid in the original;
// win_split_drive depends on this.
std::string replace_backslashes(std::string_view path)
{
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

} // namespace

std::filesystem::path utf8_path(std::string_view text)
{
    // The char8_t string type is what tells std::filesystem that the bytes are UTF-8.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string generic_path_utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

WindowsDrive win_split_drive(std::string_view path)
{
    const std::string normal = replace_backslashes(path);
    // Two separators start a UNC prefix but three do not, so "///x" falls through to the colon
    // test below.
    if (normal.size() >= 2 && normal[0] == '/' && normal[1] == '/' && (normal.size() == 2 || normal[2] != '/')) {
        const std::size_t server_end = normal.find('/', 2);
        if (server_end == std::string::npos) {
            return {"", std::string(path)};
        }
        std::size_t share_end = normal.find('/', server_end + 1);
        if (share_end == server_end + 1) {
            return {"", std::string(path)};
        }
        // Offsets come from the normalised copy but the cuts are made in `path`, which keeps the
        // caller's separators: in "\\server\share\x" the server ends at 8 and the share at 14,
        // leaving "\x" as the rest.
        share_end = share_end == std::string::npos ? path.size() : share_end;
        return {std::string(path.substr(0, share_end)), std::string(path.substr(share_end))};
    }
    const std::size_t second = second_char_offset(path);
    if (second != std::string_view::npos && path[second] == ':') {
        return {std::string(path.substr(0, second + 1)), std::string(path.substr(second + 1))};
    }
    return {"", std::string(path)};
}

bool win_has_drive(std::string_view path)
{
    return !win_split_drive(path).drive.empty();
}

bool win_is_unc(std::string_view path)
{
    const std::string drive = win_split_drive(path).drive;
    // The length test keeps out "/:x", whose drive is the two characters "/:"; the separator test
    // keeps out colon drives.
    return drive.size() > 2 && is_separator(drive[0]);
}

bool win_is_absolute(std::string_view path)
{
    const WindowsDrive split = win_split_drive(path);
    // UNC is asked first because "\\server\share" alone leaves an empty rest.
    return win_is_unc(path) || (!split.rest.empty() && is_separator(split.rest[0]));
}

bool win_is_rooted(std::string_view path)
{
    return !path.empty() && is_separator(path[0]);
}

std::string win_basename(std::string_view path)
{
    // Dropping the drive first makes "C:x" give "x" and a bare "\\server\share" give "".
    const std::string rest = win_split_drive(path).rest;
    std::size_t start = rest.size();
    while (start > 0 && !is_separator(rest[start - 1])) {
        --start;
    }
    return rest.substr(start);
}

std::string win_normcase(std::string_view path)
{
    std::string out = to_lower(path);
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return out;
}

CanonicalPathFault canonical_relative_path_fault(std::string_view path)
{
    // This test comes first, so "C:\x" is reported as NotPosix and "C:/x" as NotRelative. It also
    // ensures that path[0] exists below.
    if (path.empty() || path.find('\\') != std::string_view::npos) {
        return CanonicalPathFault::NotPosix;
    }
    const std::size_t second = second_char_offset(path);
    if (path[0] == '/' || (second != std::string_view::npos && path[second] == ':')) {
        return CanonicalPathFault::NotRelative;
    }
    // split_slashes keeps empty parts, which is how "a//b" and "a/" are caught here.
    for (const std::string_view part : split_slashes(path)) {
        if (part.empty() || part == "." || part == "..") {
            return CanonicalPathFault::NotCanonical;
        }
    }
    return CanonicalPathFault::None;
}

bool is_canonical_relative_path(std::string_view path)
{
    return canonical_relative_path_fault(path) == CanonicalPathFault::None;
}

bool is_portable_component(std::string_view component)
{
    if (component.empty() || component == "." || component == ".." || !is_valid_utf8(component)) {
        return false;
    }
    for (const char c : component) {
        // Without the cast, bytes of non-ASCII characters would be negative where char is signed
        // and would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return component.back() != '.' && rstrip(component).size() == component.size();
}

std::string normalise_relative(std::string_view path)
{
    // `kept` serves as a stack: "a/./b/../c" pushes a and b, pops b at "..", then pushes c, giving
    // "a/c". Backslashes are ordinary characters here, so callers that accept them convert first.
    std::vector<std::string_view> kept;
    for (const std::string_view part : split_slashes(path)) {
        if (part.empty() || part == ".") {
            continue;
        }
        // A ".." with no name before it is pushed, so "../../a" stays as it is and the caller can
        // see that the path climbs out.
        if (part == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else {
            kept.push_back(part);
        }
    }
    std::string out;
    for (const std::string_view part : kept) {
        out += out.empty() ? "" : "/";
        out += part;
    }
    return out.empty() ? "." : out;
}

std::filesystem::path _safe_relative_path(std::string_view text)
{
    require_utf8(text);
    const auto refuse = [text]() { return ValueError("unsafe relative path: " + repr_text(text)); };
    // The leading separator must be looked for in the raw text, because normalise_relative drops
    // empty components and would turn "/a" into "a".
    if (text.empty() || text.find('\0') != std::string_view::npos || win_has_drive(text) || win_is_rooted(text)) {
        throw refuse();
    }
    const std::string normal = normalise_relative(replace_backslashes(text));
    // After normalising, ".." can stand only at the front, so testing the start is enough:
    // "a/../../b" becomes "../b" and is refused, while a name such as "..a" passes.
    if (normal == "." || normal == ".." || normal.rfind("../", 0) == 0) {
        throw refuse();
    }
    return utf8_path(normal).make_preferred();
}

std::string relative_path_identity(std::string_view path)
{
    // Nothing is refused here; spellings are merely brought together, so "a\.\b" and "a//b" both
    // give "a/b".
    const std::string normal = normalise_relative(replace_backslashes(path));
#ifdef _WIN32
    return to_lower(normal);
#else
    return normal;
#endif
}

} // namespace zedo::base
