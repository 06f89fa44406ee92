/*
 * Checks the names and relationship targets found in a PPTX package and turns them into part
 * names. An internal target is checked for escapes, split as a URI, joined to the folder of its
 * source part and finally passed through the same check as a part name; an external target is only
 * checked and never rewritten. Bad input ends in a PptxPackageError, except in
 * decode_strict_escapes, which reports it by returning false.
 */
#include "wps_presentation_scoring/package/names.h"

#include <cctype>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"

namespace zedo::wps_presentation_scoring {

namespace {

[[noreturn]] void unsafe_name(std::string_view name)
{
    throw PptxPackageError("unsafe PPTX part name: '" + std::string(name) + "'");
}

bool has_drive_prefix(std::string_view name)
{
    // Setting bit 0x20 folds ASCII capitals to small letters: 'C' is 0x43 and becomes 0x63, 'c'.
    // An empty name yields 0, which is no letter.
    const auto letter = static_cast<unsigned char>(name.empty() ? 0 : name[0]);
    return name.size() >= 2 && ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z') && name[1] == ':';
}

// Keeps empty segments so that callers can refuse them: "a//b" gives "a", "" and "b", and an empty
// path gives one empty segment. The views point into `path`, which must outlive them.
std::vector<std::string_view> segments_of(std::string_view path)
{
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        segments.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

bool bad_segment(std::string_view segment) { return segment.empty() || segment == "." || segment == ".."; }

// Percent-encoded octets of a part name use upper-case hexadecimal digits only.
int hex_digit_upper(char c)
{
    // Refusing small letters leaves one accepted spelling for each escaped byte.
    return c >= 'a' && c <= 'f' ? -1 : base::hex_digit_value(c);
}

[[noreturn]] void invalid_target() { throw PptxPackageError("invalid relationship target"); }
[[noreturn]] void unsafe_target() { throw PptxPackageError("unsafe relationship target"); }

// The pieces of a URI reference, split the way a generic URI parser splits them.
struct UriParts {
    std::string_view scheme;
    // The flags tell an empty piece from an absent one: "a?" has a query that is empty, "a" has
    // none.
    bool has_authority = false;
    std::string_view authority;
    std::string_view path;
    bool has_query = false;
    std::string_view query;
    bool has_fragment = false;
    std::string_view fragment;
};

UriParts split_uri(std::string_view text)
{
    UriParts parts;
    const std::size_t colon = text.find(':');
    // A colon marks a scheme only if the text starts with a letter and holds nothing but scheme
    // characters before it. In "a/b:c" the slash rules that out, and the whole text stays a path.
    if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0]))) {
        const std::string_view candidate = text.substr(0, colon);
        if (candidate.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
            std::string_view::npos) {
            parts.scheme = candidate;
            text.remove_prefix(colon + 1);
        }
    }
    // The fragment is cut off before the query because a "?" after "#" belongs to the fragment:
    // "a#b?c" has the fragment "b?c" and no query.
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.has_fragment = true;
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.has_query = true;
        parts.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    // "//host/x" gives the authority "host" and the path "/x"; the search starts at 2 to pass the
    // leading slashes.
    if (text.substr(0, 2) == "//") {
        parts.has_authority = true;
        const std::size_t end = text.find('/', 2);
        parts.authority = text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    parts.path = text;
    return parts;
}

bool port_is_numeric(std::string_view authority)
{
    // User information may hold a colon of its own, so it is dropped before the port is looked
    // for.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::size_t colon = std::string_view::npos;
    // Colons inside a bracketed address are not port separators. In "[::1]:80" the bracket closes
    // at index 4, so the colon at 5 starts the port.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':') {
            colon = close + 1;
        }
    } else {
        colon = authority.rfind(':');
    }
    if (colon == std::string_view::npos) {
        return true;
    }
    const std::string_view port = authority.substr(colon + 1);
    // An empty port, as in "host:", passes; otherwise up to five digits are accepted.
    return port.find_first_not_of("0123456789") == std::string_view::npos && port.size() <= 5;
}

// Joins a decoded target to the folder of its source part, collapsing ".." segments; escaped targets may not
// climb.
std::string joined_path(std::string_view source_part, const std::string& decoded, bool escaped)
{
    std::vector<std::string> joined;
    // A source part without a slash lies at the package root, so joining starts from an empty
    // folder.
    if (const std::size_t slash = source_part.rfind('/'); slash != std::string_view::npos) {
        for (const auto segment : segments_of(source_part.substr(0, slash))) {
            joined.emplace_back(segment);
        }
    }
    for (const auto segment : segments_of(decoded)) {
        // Empty and "." segments are refused instead of being dropped, so a target has to be
        // written in its plain form.
        if (segment.empty() || segment == "." || (segment == ".." && escaped)) {
            invalid_target();
        }
        if (segment == "..") {
            // Climbing above the package root is an error, not clamped. From
            // "ppt/slides/slide1.xml", "../media/a.png" removes "slides" and gives
            // "ppt/media/a.png", while a third ".." in a row would fail here.
            if (joined.empty()) {
                invalid_target();
            }
            joined.pop_back();
        } else {
            joined.emplace_back(segment);
        }
    }
    std::string result;
    for (const auto& segment : joined) {
        result += (result.empty() ? "" : "/") + segment;
    }
    return result;
}

} // namespace

std::string checked_part_name(std::string_view name, bool allow_directory)
{
    if (name.empty() || name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name[0] == '/' || has_drive_prefix(name)) {
        unsafe_name(name);
    }
    // NFKC can turn look-alikes such as the full-width backslash into the ASCII character. The
    // normalised form serves these tests only; the name returned keeps its own characters.
    const std::string normalised = base::nfkc(name);
    if (normalised.find('\\') != std::string::npos ||
        (name.find('/') == std::string_view::npos && normalised.find('/') != std::string::npos)) {
        unsafe_name(name);
    }
    std::string_view rest = name;
    // One trailing slash is removed: "ppt/" becomes "ppt", while "ppt//" still ends in an empty
    // segment and is refused below.
    if (rest.back() == '/') {
        if (!allow_directory) {
            unsafe_name(name);
        }
        rest.remove_suffix(1);
    }
    if (rest.empty() || rest.find(':') != std::string_view::npos) {
        unsafe_name(name);
    }
    for (const auto segment : segments_of(rest)) {
        if (bad_segment(segment)) {
            unsafe_name(name);
        }
    }
    return std::string(rest);
}

std::string member_identity(std::string_view name)
{
    std::string identity;
    bool first = true;
    // The split comes before normalisation, so the separators are those of the name as written.
    // "PPT/Slide1.xml" and "ppt/slide1.xml" share one identity, which is meant for comparing, not
    // for opening a member.
    for (const auto segment : segments_of(name)) {
        if (!first) {
            identity += '/';
        }
        first = false;
        identity += base::casefold(base::nfkc(segment));
    }
    return identity;
}

bool decode_strict_escapes(std::string_view text, std::string& decoded, bool& escaped)
{
    // Both outputs are reset, so they can be reused between calls. After a false return `decoded`
    // may hold a partial result.
    decoded.clear();
    escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? hex_digit_upper(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hex_digit_upper(text[i + 2]) : -1;
        // A high digit below 8 would encode ASCII, so "%2F" is refused and an escape cannot bring
        // in a slash, dot or NUL. "%C3" passes as 12 * 16 + 3 = 195.
        if (high < 0 || low < 0 || high < 8) {
            return false;
        }
        decoded += static_cast<char>(high * 16 + low);
        escaped = true;
        i += 2;
    }
    // Checked on the whole result because one character may span several escapes: "%C3%A9" is
    // valid together, "%C3" alone is not.
    return base::is_valid_utf8(decoded);
}

std::string resolve_internal_target(std::string_view source_part, std::string_view target)
{
    if (target.empty() || target.find('\0') != std::string_view::npos || target.find('\\') != std::string_view::npos) {
        invalid_target();
    }
    std::string decoded;
    bool escaped = false;
    // This pass only tests the complete target; its outputs are overwritten when the path alone is
    // decoded below.
    if (!decode_strict_escapes(target, decoded, escaped)) {
        invalid_target();
    }
    UriParts parts = split_uri(target);
    if (!parts.scheme.empty() || parts.has_authority || parts.has_query || parts.has_fragment ||
        has_drive_prefix(target)) {
        invalid_target();
    }
    // A path that begins with "/" is an absolute part name, resolved from the package root.
    if (!parts.path.empty() && parts.path.front() == '/') {
        // "/ppt/a.xml" becomes "ppt/a.xml" with an empty source folder. A bare "/" leaves an empty
        // path, which is refused next.
        parts.path.remove_prefix(1);
        source_part = {};
    }
    if (!decode_strict_escapes(parts.path, decoded, escaped) || decoded.empty() ||
        decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) {
        invalid_target();
    }
    const std::string result = joined_path(source_part, decoded, escaped);
    try {
        // The joined result must itself be a valid part name. A failure is reported with the
        // target message, so callers see one message for a bad internal target.
        return checked_part_name(result, false);
    } catch (const PptxPackageError&) {
        invalid_target();
    }
}

void check_external_target(std::string_view target)
{
    if (target.empty() || target.find('\0') != std::string_view::npos) {
        unsafe_target();
    }
    const UriParts parts = split_uri(target);
    // A relative reference has no scheme and stops here. Targets without an authority, such as
    // mailto ones, have no port and pass that test.
    if (parts.scheme.empty() || parts.authority.find('%') != std::string_view::npos ||
        parts.query.find('%') != std::string_view::npos || parts.fragment.find('%') != std::string_view::npos ||
        !port_is_numeric(parts.authority)) {
        unsafe_target();
    }
    std::string decoded;
    bool escaped = false;
    // Only the verdict counts; the decoded path is discarded.
    if (!decode_strict_escapes(parts.path, decoded, escaped)) {
        unsafe_target();
    }
}

std::string relationships_part_of(std::string_view part_name)
{
    if (part_name.empty()) {
        return "_rels/.rels";
    }
    // "ppt/slides/slide1.xml" gives "ppt/slides/_rels/slide1.xml.rels".
    const std::size_t slash = part_name.rfind('/');
    if (slash == std::string_view::npos) {
        return "_rels/" + std::string(part_name) + ".rels";
    }
    return std::string(part_name.substr(0, slash)) + "/_rels/" + std::string(part_name.substr(slash + 1)) + ".rels";
}

} // namespace zedo::wps_presentation_scoring
