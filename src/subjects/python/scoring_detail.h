#pragma once

#include "base/regex.h"
#include "base/value.h"

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

// Small helpers shared by the Python scoring sources; not part of the subsystem's interface.
namespace zedo::subjects::detail {

/// Raises the pattern error that reports a configuration fault of a text function.
[[noreturn]] inline void pattern_fault(const std::string& message)
{
    throw base::PatternError(message);
}

/// `text` with every occurrence of `needle` (non-empty) removed or replaced.
std::string replace_all(std::string_view text, std::string_view needle, std::string_view replacement = "");
/// `text` without any of the ASCII characters in `chars`.
std::string remove_ascii(std::string_view text, std::string_view chars);
/// Empty or white space only (Unicode white space).
bool is_blank(std::string_view text);
/// Holds CR, LF, VT or FF.
bool has_line_control(std::string_view text);
/// CR LF and lone CR turned into LF.
std::string normalize_newlines(std::string_view text);
/// The text trimmed of spaces, tabs, VT and FF only.
std::string strip_inline_blanks(std::string_view text);
/// True when `value` is a map whose keys are exactly `keys`.
bool keys_exactly(const base::Value& value, std::initializer_list<std::string_view> keys);
/// True when `value` is a map and every key is one of `keys`.
bool keys_within(const base::Value& value, std::initializer_list<std::string_view> keys);
/// The map entry `key` when `value` is a map holding it (null values included), else nullptr.
const base::Value* entry(const base::Value& value, std::string_view key);
/// A whole number (an int, never a boolean) of at least `minimum`.
bool is_whole_at_least(const base::Value* value, long long minimum);
/// "与", "或", "或者" or "独立": the modes that combine conditions positively.
bool is_positive_mode(std::string_view mode);
/// The `match_type` of a point or rule, trimmed and lower-cased; "contains" when absent.
std::string match_type_of(const base::Value& options);
/// The start marker (`required`) or end marker of a region: non-blank text (an end marker may be empty), on one
/// line; raises a pattern error with `message` otherwise. An absent end marker is empty.
std::string region_marker(const base::Value* marker, bool required, const char* message);
/// UTF-8 with every invalid byte replaced by `replacement` (empty: dropped).
std::string utf8_replacing_invalid(std::string_view bytes, std::string_view replacement);
/// The most bytes of a student's file that a scoring result shows.
inline constexpr std::size_t kCandidatePreviewBytes = 64 * 1024;
/// The UTF-8 `text` cut to at most kCandidatePreviewBytes at a character boundary, with "…" appended when cut,
/// so that a huge file never ends up whole in a result shown to the student.
std::string candidate_preview(std::string_view text);
/// True for an existing regular file (links followed); never fails.
bool is_regular(const std::filesystem::path& path);
/// A path as UTF-8 text, on every platform.
std::string path_text(const std::filesystem::path& path);
/// A path from UTF-8 text, on every platform.
std::filesystem::path text_path(std::string_view text);
/// True when the value is exactly the boolean `flag`.
bool is_exactly(const base::Value* value, bool flag);

} // namespace zedo::subjects::detail
