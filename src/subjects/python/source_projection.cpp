/*
 * Reduces a submission's source text to the part that is to be scored, as directed by an options
 * map. source_text_for_scoring rejects conflicting selectors first, then filters the whole text,
 * and last hands the filtered text to the one selector configured, or returns it entire when there
 * is none. The helpers keep no state and pass strings by value. Bad configuration and content that
 * does not fit it both end in pattern_fault, and code after such a call, like the pointer uses in
 * select_row, relies on it not returning.
 */
#include "subjects/python/scoring_rules.h"

#include "base/regex.h"
#include "base/text.h"
#include "subjects/python/scoring_detail.h"

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

// Looks only at which selectors are present; the value of a selector is checked later by the code
// that runs it.
void check_single_selector(const Value* options)
{
    const bool capture = scoring_option(options, "source_capture_regex") != nullptr;
    const bool row = scoring_option(options, "source_row_selector") != nullptr;
    const bool region = scoring_option(options, "source_region_selector") != nullptr;
    const bool find = scoring_option(options, "source_find_text") != nullptr;
    // Must precede the general count, which would also catch this pair but report it with the less
    // specific message.
    if (capture && row) {
        pattern_fault("源码行选择与源码正则捕获不能同时配置");
    }
    if (int(capture) + int(row) + int(region) + int(find) > 1) {
        pattern_fault("源码选择器不能同时配置");
    }
}

std::string without_comment_lines(const std::string& source)
{
    std::string result;
    for (const std::string& line : base::splitlines(source, true)) {
        // The line ending is not in the skipped set, so an empty line stops at its own break and
        // is kept. npos arises only for a last line of blanks without a break, also kept. Code
        // followed by a trailing comment stays whole.
        std::size_t first = line.find_first_not_of(" \t\v\f");
        if (first == std::string::npos || line[first] != '#') {
            result += line;
        }
    }
    return result;
}

// Returns the lines from the first one containing the begin marker up to, but not including, the
// next one containing the end marker. Markers match anywhere in a line. With lines a, BEGIN, b,
// END, start is 1 and stop is 3, giving BEGIN and b with their line breaks.
std::string select_region(const std::string& source, const Value& selector)
{
    if (!selector.is_map() || entry(selector, "begin") == nullptr || !keys_within(selector, {"begin", "end"})) {
        pattern_fault("源码区域选择必须包含开始标记");
    }
    const char* bad_marker = "源码区域标记必须是非空单行字符串";
    std::string begin = region_marker(entry(selector, "begin"), true, bad_marker);
    std::string end = region_marker(entry(selector, "end"), false, bad_marker);
    std::vector<std::string> lines = base::splitlines(source, true);
    std::size_t start = 0;
    while (start < lines.size() && lines[start].find(begin) == std::string::npos) {
        ++start;
    }
    if (start == lines.size()) {
        pattern_fault("源码区域开始标记缺失");
    }
    // With no end marker the region runs to the end of the source.
    std::size_t stop = lines.size();
    if (!end.empty()) {
        // The search starts one line below the begin marker, so an end marker on that same line
        // does not count and the region holds at least one line.
        stop = start + 1;
        while (stop < lines.size() && lines[stop].find(end) == std::string::npos) {
            ++stop;
        }
        if (stop == lines.size()) {
            pattern_fault("源码区域结束标记缺失");
        }
    }
    std::string result;
    for (std::size_t i = start; i < stop; ++i) {
        result += lines[i];
    }
    return result;
}

/// A row marker: text that is not empty after trimming inline blanks and holds no line break.
bool valid_row_marker(const Value* marker)
{
    return marker != nullptr && marker->is_text() && !strip_inline_blanks(marker->as_text()).empty() &&
           !has_line_control(marker->as_text());
}

std::string select_row(const std::string& source, const Value& selector)
{
    if (!selector.is_map() || entry(selector, "begin") == nullptr || entry(selector, "row") == nullptr ||
        !keys_within(selector, {"begin", "end", "row"})) {
        pattern_fault("源码行选择配置必须包含开始标记与行号");
    }
    if (!is_whole_at_least(entry(selector, "row"), 1)) {
        pattern_fault("源码行号必须是从1开始的整数");
    }
    const Value* end = entry(selector, "end");
    if (!valid_row_marker(entry(selector, "begin")) || (end != nullptr && !valid_row_marker(end))) {
        pattern_fault("源码行标记必须是非空单行字符串");
    }
    // Blank lines are dropped before anything is counted, so row numbers and marker positions
    // refer to non-blank lines only.
    std::vector<std::string> lines;
    for (const std::string& line : base::splitlines(source, false)) {
        if (!strip_inline_blanks(line).empty()) {
            lines.push_back(line);
        }
    }
    const std::string& begin = entry(selector, "begin")->as_text();
    std::size_t begin_index = lines.size(), matches = 0;
    // Keeps the index of the first match but goes on counting, because a begin marker that occurs
    // twice is rejected. Unlike a region marker, it must equal the whole trimmed line.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (strip_inline_blanks(lines[i]) == begin) {
            begin_index = matches++ == 0 ? i : begin_index;
        }
    }
    if (matches != 1) {
        pattern_fault("源码开始标记缺失或不唯一");
    }
    // Row 1 is the begin line itself: with the marker at index 2, row 3 selects index 2 + 3 - 1 =
    // 4.
    const std::size_t selected = begin_index + static_cast<std::size_t>(entry(selector, "row")->as_int64()) - 1;
    if (selected >= lines.size()) {
        pattern_fault("源码所选行超出范围");
    }
    if (end != nullptr) {
        std::size_t stop = begin_index + 1;
        while (stop < lines.size() && strip_inline_blanks(lines[stop]) != end->as_text()) {
            ++stop;
        }
        // The end line lies outside the selectable range, so a row landing on it or beyond it
        // fails.
        if (stop == lines.size() || stop <= selected) {
            pattern_fault("源码结束标记缺失或所选行超出边界");
        }
    }
    return lines[selected];
}

// Joins group 1 of every match with line breaks: x=(\d+) over the lines x=1 and x=22 gives 1 and
// 22 on two lines.
std::string capture_groups(const std::string& source, const Value& pattern_value)
{
    if (!pattern_value.is_text() || pattern_value.as_text().empty()) {
        pattern_fault("源码捕获正则配置必须是非空字符串");
    }
    base::Regex pattern(pattern_value.as_text());
    if (pattern.group_count() < 1) {
        pattern_fault("源码捕获正则缺少第1捕获组");
    }
    std::vector<base::RegexMatch> found = pattern.finditer(source);
    if (found.empty()) {
        pattern_fault("源码捕获正则没有匹配内容");
    }
    std::string result;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // A group that took no part in the match is an error, while one that matched empty text is
        // accepted and adds an empty piece.
        if (!found[i].group(1)) {
            pattern_fault("源码正则匹配未产生第1捕获组内容");
        }
        result += (i == 0 ? "" : "\n") + *found[i].group(1);
    }
    return result;
}

} // namespace

std::string source_text_for_scoring(std::string_view content, const Value* options)
{
    check_single_selector(options);
    std::string source(content);
    // Both filters run before any selector, so markers, search text and patterns have to be
    // written for the text as filtered.
    if (is_exactly(scoring_option(options, "ignore_full_line_comments"), true)) {
        source = without_comment_lines(source);
    }
    if (is_exactly(scoring_option(options, "source_ignore_ascii_spaces"), true)) {
        source = remove_ascii(source, " ");
    }
    // Yields the answer to the search as the text True or False, not a piece of the source.
    if (const Value* find = scoring_option(options, "source_find_text")) {
        if (!find->is_text() || is_blank(find->as_text())) {
            pattern_fault("源码查找内容必须是非空字符串");
        }
        return source.find(find->as_text()) != std::string::npos ? "True" : "False";
    }
    if (const Value* region = scoring_option(options, "source_region_selector")) {
        return select_region(source, *region);
    }
    if (const Value* row = scoring_option(options, "source_row_selector")) {
        return select_row(source, *row);
    }
    if (const Value* capture = scoring_option(options, "source_capture_regex")) {
        return capture_groups(source, *capture);
    }
    return source;
}

} // namespace zedo::subjects
