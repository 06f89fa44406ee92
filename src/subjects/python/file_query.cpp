/*
 * Answers a configured question about a file's text, and the answer is always text. The public
 * function picks a handler by the query's mode; each handler checks its own keys before it reads
 * the content and reports a bad configuration through pattern_fault, which the code relies on not
 * to return. Yes/no modes answer "True" or "False", others give a piece of the text or a count.
 * The combined mode sends its sub-queries back through the same public function.
 */
#include "subjects/python/scoring_rules.h"

#include "base/text.h"
#include "subjects/python/scoring_detail.h"

#include <set>

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

/// Lines split at LF after unifying line ends; one trailing empty piece is no line.
std::vector<std::string> counted_lines(std::string_view content)
{
    std::string text = normalize_newlines(content);
    if (text.empty()) {
        return {};
    }
    std::vector<std::string> lines = base::split(text, "\n");
    // "a\nb\n" splits into "a", "b" and "" and counts as two lines; "a\n\n" also counts as two,
    // because only the last empty piece is dropped.
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::string line_query(std::string_view content, const Value& query)
{
    // The key check stands first, so the row is only examined once it is known to be present.
    if (!keys_exactly(query, {"mode", "row"}) || !is_whole_at_least(entry(query, "row"), 1)) {
        pattern_fault("文件行属性查询配置无效");
    }
    std::vector<std::string> lines = counted_lines(content);
    // The check above guarantees at least 1, so neither the unsigned cast nor row - 1 can wrap.
    // Rows count from 1, and a row past the end is a fault, not an empty answer.
    const auto row = static_cast<std::size_t>(entry(query, "row")->as_int64());
    if (row > lines.size()) {
        pattern_fault("未找到指定行" + std::to_string(row) + "文本");
    }
    return lines[row - 1];
}

std::string line_count_query(std::string_view content, const Value& query)
{
    if (!keys_exactly(query, {"mode", "maximum"}) || !is_whole_at_least(entry(query, "maximum"), 0)) {
        pattern_fault("文件行属性查询配置无效");
    }
    // "a\nb\n" has two lines, so a maximum of 2 gives "True" and 1 gives "False". A maximum of 0
    // is allowed and holds only for empty content.
    return counted_lines(content).size() <= static_cast<std::size_t>(entry(query, "maximum")->as_int64()) ? "True"
                                                                                                          : "False";
}

std::string text_equals_query(std::string_view content, const Value& query)
{
    const Value* text = entry(query, "text");
    // The pointers are dereferenced only after keys_exactly has passed. The line-ending member
    // must be true itself; false is a fault and does not select an exact comparison.
    if (!keys_exactly(query, {"mode", "text", "normalize_line_endings"}) || !text->is_text() ||
        !is_exactly(entry(query, "normalize_line_endings"), true)) {
        pattern_fault("文件全文比较配置无效");
    }
    // Only line ends are evened out: "a\r\n" equals "a\n", but "a\n" still differs from "a".
    return normalize_newlines(content) == normalize_newlines(text->as_text()) ? "True" : "False";
}

std::string literal_find_query(std::string_view content, const Value& query)
{
    const Value* text = entry(query, "text");
    const Value* case_sensitive = entry(query, "case_sensitive");
    const Value* spaces = entry(query, "ignore_ascii_spaces");
    // Two exact key sets make row the only optional member.
    const bool keys_ok = keys_exactly(query, {"mode", "text", "case_sensitive", "ignore_ascii_spaces"}) ||
                         keys_exactly(query, {"mode", "text", "case_sensitive", "ignore_ascii_spaces", "row"});
    if (!keys_ok || !text->is_text() || text->as_text().empty() || !case_sensitive->is_bool() || !spaces->is_bool()) {
        pattern_fault("文件文字查找配置无效");
    }
    std::string haystack(content), needle = text->as_text();
    if (const Value* row = entry(query, "row")) {
        // Going through line_query applies its row checks here too, so an invalid or missing row
        // raises a fault instead of answering "False".
        haystack = line_query(content, Value(base::Map{{"mode", "line"}, {"row", *row}}));
    }
    if (spaces->as_bool()) {
        needle = remove_ascii(needle, " ");
        haystack = remove_ascii(haystack, " ");
        // A needle made of spaces alone passes the first check but is empty now, and an empty
        // needle would be found in every text.
        if (needle.empty()) {
            pattern_fault("文件文字查找内容不能为空");
        }
    }
    if (!case_sensitive->as_bool()) {
        needle = base::to_lower(needle);
        haystack = base::to_lower(haystack);
    }
    return haystack.find(needle) != std::string::npos ? "True" : "False";
}

std::string all_query(std::string_view content, const Value& query)
{
    const Value* queries = entry(query, "queries");
    // Each test guards the next, so the list is only read when it exists. All modes are checked
    // before the first sub-query runs.
    bool valid = keys_exactly(query, {"mode", "queries"}) && queries->is_list() && !queries->items().empty();
    for (const Value& sub : valid ? queries->items() : Value::Items{}) {
        const Value* mode = entry(sub, "mode");
        // Just these modes are accepted because they answer "True" or "False", which the loop
        // below compares against. The combined mode is not among them, so combinations cannot
        // nest.
        valid = valid && mode != nullptr && mode->is_text() &&
                (mode->as_text() == "text_equals" || mode->as_text() == "literal_find" ||
                 mode->as_text() == "line_count_at_most");
    }
    if (!valid) {
        pattern_fault("文件组合属性查询配置无效");
    }
    bool all_true = true;
    for (const Value& sub : queries->items()) {
        // The call stands left of && so that every sub-query runs even after a "False"; a later
        // one with a bad configuration still raises its fault.
        all_true = file_text_for_scoring(content, &sub) == "True" && all_true;
    }
    return all_true ? "True" : "False";
}

std::string distinct_literals_query(std::string_view content, const Value& query)
{
    if (!keys_within(query, {"mode", "literals", "ignore_ascii_spaces"})) {
        pattern_fault("文件文字匹配查询配置无效");
    }
    const Value* literals = entry(query, "literals");
    std::vector<std::string> texts;
    std::set<std::string> seen;
    for (const Value& literal : literals != nullptr && literals->is_list() ? literals->items() : Value::Items{}) {
        // The insert reports false for a text already seen, which is how duplicates are caught.
        if (!literal.is_text() || literal.as_text().empty() || !seen.insert(literal.as_text()).second) {
            pattern_fault("文件匹配备选必须为非空且不重复的字符串");
        }
        texts.push_back(literal.as_text());
    }
    // This also catches a literals member that is missing or no list, since the loop above then
    // had nothing to walk.
    if (texts.empty()) {
        pattern_fault("文件匹配备选必须为非空且不重复的字符串");
    }
    const Value* spaces = entry(query, "ignore_ascii_spaces");
    if (spaces != nullptr && !spaces->is_bool()) {
        pattern_fault("文件文字空格处理配置无效");
    }
    std::string haystack(content);
    if (spaces != nullptr && spaces->as_bool()) {
        haystack = remove_ascii(haystack, " ");
        // The set starts afresh for the stripped forms: "a b" and "ab" differ before stripping but
        // would count the same text twice after it.
        seen.clear();
        for (std::string& text : texts) {
            text = remove_ascii(text, " ");
            if (text.empty() || !seen.insert(text).second) {
                pattern_fault("文件匹配备选移除空格后不能为空或重复");
            }
        }
    }
    std::size_t found = 0;
    for (const std::string& text : texts) {
        // Each literal adds at most one, however often it occurs: "aab" searched for "a", "b" and
        // "c" gives "2".
        found += haystack.find(text) != std::string::npos ? 1 : 0;
    }
    return std::to_string(found);
}

} // namespace

std::string file_text_for_scoring(std::string_view content, const Value* query)
{
    if (query == nullptr || !query->is_map()) {
        pattern_fault("文件文本与属性查询配置无效");
    }
    const Value* mode_value = entry(*query, "mode");
    // A missing or non-text mode becomes empty text, matches no branch and ends in the fault at
    // the bottom.
    const std::string mode = mode_value != nullptr && mode_value->is_text() ? mode_value->as_text() : "";
    if (mode == "whole_text") {
        if (!keys_exactly(*query, {"mode"})) {
            pattern_fault("文件全文读取配置无效");
        }
        // The content is returned as it came, with its line ends unchanged.
        return std::string(content);
    }
    if (mode == "all") {
        return all_query(content, *query);
    }
    if (mode == "text_equals") {
        return text_equals_query(content, *query);
    }
    if (mode == "literal_find") {
        return literal_find_query(content, *query);
    }
    if (mode == "line") {
        return line_query(content, *query);
    }
    if (mode == "line_count_at_most") {
        return line_count_query(content, *query);
    }
    if (mode == "first_line") {
        if (!keys_exactly(*query, {"mode"})) {
            pattern_fault("文件首行查询配置无效");
        }
        std::vector<std::string> lines = base::splitlines(content);
        if (lines.empty()) {
            pattern_fault("未找到指定行1文本");
        }
        return lines.front();
    }
    if (mode == "distinct_literals") {
        return distinct_literals_query(content, *query);
    }
    pattern_fault("文件文字匹配查询配置无效");
}

} // namespace zedo::subjects
