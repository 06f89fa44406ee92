/*
 * Supplies the stateless text, map and path helpers that the Python scoring code builds on. Text
 * is handled as UTF-8 bytes and comes back as a new string, while entry returns a pointer into the
 * map it was given, which must outlive that pointer. The checks on optional values take such
 * pointers and answer false for a null one, so callers can chain a lookup and a test.
 * region_marker reports a bad configuration through pattern_fault instead of a return value.
 */
#include "subjects/python/scoring_detail.h"
#include "base/paths.h"

#include "base/errors.h"
#include "base/text.h"
#include "base/utf8.h"
#include "subjects/python/scoring_rules.h"

#include <algorithm>

namespace zedo::subjects::detail {

std::string replace_all(std::string_view text, std::string_view needle, std::string_view replacement)
{
    // An empty needle would match at pos without moving it forward, so the loop below would not
    // end.
    if (needle.empty()) {
        return std::string(text);
    }
    std::string result;
    std::size_t pos = 0;
    while (true) {
        std::size_t found = text.find(needle, pos);
        if (found == std::string_view::npos) {
            result.append(text.substr(pos));
            return result;
        }
        result.append(text.substr(pos, found - pos));
        result.append(replacement);
        // The search resumes behind the match and never rescans replaced text: "aaa" with "aa"
        // replaced by "a" gives "aa".
        pos = found + needle.size();
    }
}

std::string remove_ascii(std::string_view text, std::string_view chars)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // Comparing single bytes is enough for ASCII, because the bytes of a multi-byte UTF-8
        // character are all 0x80 or above.
        if (chars.find(c) == std::string_view::npos) {
            result.push_back(c);
        }
    }
    return result;
}

bool is_blank(std::string_view text)
{
    return text.empty() || base::is_space_text(text);
}

bool has_line_control(std::string_view text)
{
    return text.find_first_of("\r\n\v\f") != std::string_view::npos;
}

std::string normalize_newlines(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result.push_back('\n');
            // The LF of a CR LF pair is skipped so that the pair counts as one break: "a\r\n\rb"
            // becomes "a\n\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

std::string strip_inline_blanks(std::string_view text)
{
    const std::string_view blanks = " \t\v\f";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

bool keys_within(const base::Value& value, std::initializer_list<std::string_view> keys)
{
    if (!value.is_map()) {
        return false;
    }
    return std::all_of(value.as_map().begin(), value.as_map().end(), [&](const base::MapEntry& item) {
        return item.key.is_text() && std::find(keys.begin(), keys.end(), item.key.as_text()) != keys.end();
    });
}

bool keys_exactly(const base::Value& value, std::initializer_list<std::string_view> keys)
{
    // Equal sizes on top of keys_within rule out a missing key, provided `keys` holds no
    // duplicates.
    return keys_within(value, keys) && value.as_map().size() == keys.size();
}

const base::Value* entry(const base::Value& value, std::string_view key)
{
    return value.is_map() ? value.as_map().find(key) : nullptr;
}

bool is_whole_at_least(const base::Value* value, long long minimum)
{
    return value != nullptr && value->is_int() && value->as_int() >= static_cast<long>(minimum);
}

bool is_positive_mode(std::string_view mode)
{
    return mode == "与" || mode == "或" || mode == "或者" || mode == "独立";
}

std::string match_type_of(const base::Value& options)
{
    const base::Value* value = scoring_option(&options, "match_type");
    return base::to_lower(value != nullptr ? base::strip(scoring_text(*value)) : "contains");
}

std::string region_marker(const base::Value* marker, bool required, const char* message)
{
    if (marker == nullptr && !required) {
        return {};
    }
    // An end marker may be empty but not merely blank, so " " is refused even where "" is
    // accepted.
    if (marker == nullptr || !marker->is_text() || has_line_control(marker->as_text()) ||
        (is_blank(marker->as_text()) && (required || !marker->as_text().empty()))) {
        pattern_fault(message);
    }
    return marker->as_text();
}

std::string utf8_replacing_invalid(std::string_view bytes, std::string_view replacement)
{
    std::string result;
    while (!bytes.empty()) {
        std::optional<std::size_t> bad = base::utf8_error_offset(bytes);
        if (!bad) {
            result.append(bytes);
            break;
        }
        result.append(bytes.substr(0, *bad));
        result.append(replacement);
        // Exactly one byte is dropped per fault before decoding resumes: "a\xFFb" with "?" gives
        // "a?b".
        bytes.remove_prefix(*bad + 1);
    }
    return result;
}

std::string candidate_preview(std::string_view text)
{
    if (text.size() <= kCandidatePreviewBytes) {
        return std::string(text);
    }
    std::size_t end = kCandidatePreviewBytes;
    // The early return guarantees that text[end] exists. If a three-byte character starts at byte
    // 65535, end steps back from 65536 to 65535 and the whole character is left out.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end; // Never cut inside a multi-byte character.
    }
    return std::string(text.substr(0, end)) + "…";
}

bool is_regular(const std::filesystem::path& path)
{
    // The error_code overload turns a failed lookup into false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string path_text(const std::filesystem::path& path)
{
    return base::path_utf8(path);
}

std::filesystem::path text_path(std::string_view text)
{
    return base::utf8_path(text);
}

bool is_exactly(const base::Value* value, bool flag)
{
    // A missing or non-boolean value is false for either flag, so testing for false is not the
    // negation of testing for true.
    return value != nullptr && value->is_bool() && value->as_bool() == flag;
}

} // namespace zedo::subjects::detail
