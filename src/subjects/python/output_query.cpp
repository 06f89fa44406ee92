/*
 * Answers containment queries on a program's output and chooses the output text a point is scored
 * on. For a query, the terms, the region markers and the output all go through the same
 * Projection, the output is cut to its region if one is set, and each group yields True or False.
 * The choice of output text is a separate entry point with its own checks. Bad configuration goes
 * to pattern_fault, and the code after those calls relies on it not returning.
 */
#include "subjects/python/scoring_rules.h"

#include "base/text.h"
#include "subjects/python/scoring_detail.h"

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

/// The query's groups of terms in its groups, single-text or any-of form, after checking the form's key set.
std::vector<Value::Items> query_groups(const Value& rule)
{
    // Each form demands an exact key set, and the optional region key changes that set, so its
    // presence is settled first.
    const bool region = entry(rule, "region") != nullptr;
    std::vector<Value::Items> groups;
    bool keys_ok = false;
    if (const Value* list = entry(rule, "groups")) {
        // Once valid turns false it stays false, and the remaining groups are stored empty. That
        // does no harm, since the fault below is raised before the groups are used.
        bool valid = list->is_list() && !list->items().empty();
        for (const Value& group : valid ? list->items() : Value::Items{}) {
            valid = valid && group.is_list() && !group.items().empty();
            groups.push_back(valid ? group.items() : Value::Items{});
        }
        if (!valid) {
            pattern_fault("缓存输出查询分组必须是非空文本列表");
        }
        keys_ok = region ? keys_exactly(rule, {"groups", "case_sensitive", "ignore_ascii_spaces", "region"})
                         : keys_exactly(rule, {"groups", "case_sensitive", "ignore_ascii_spaces"});
    } else if (const Value* text = entry(rule, "text")) {
        // A single text becomes one group with one term, so the caller needs no separate path for
        // it.
        groups.push_back(Value::Items{*text});
        keys_ok = region ? keys_exactly(rule, {"text", "case_sensitive", "ignore_ascii_spaces", "region"})
                         : keys_exactly(rule, {"text", "case_sensitive", "ignore_ascii_spaces"});
    } else {
        const Value* mode = entry(rule, "mode");
        const Value* texts = entry(rule, "texts");
        if (mode == nullptr || !mode->is_text() || mode->as_text() != "any" || texts == nullptr || !texts->is_list() ||
            texts->items().empty()) {
            pattern_fault("缓存输出查询只支持显式 any 文本列表");
        }
        // The any form is one group holding all the texts: a hit on one of them makes the group
        // True.
        groups.push_back(texts->items());
        keys_ok = region ? keys_exactly(rule, {"texts", "mode", "case_sensitive", "ignore_ascii_spaces", "region"})
                         : keys_exactly(rule, {"texts", "mode", "case_sensitive", "ignore_ascii_spaces"});
    }
    // Checked after the form's own shape, so a malformed list is reported as such. Passing it also
    // means that case_sensitive and ignore_ascii_spaces are present, which
    // cached_output_find_value depends on.
    if (!keys_ok) {
        pattern_fault("缓存输出查询字段无效或查询文本为空");
    }
    return groups;
}

// Brings text into the form in which it is compared. With spaces ignored and case not significant,
// "Hello World" becomes "helloworld". Only the space character is removed, so line breaks survive
// and output_region can still split the projected output into lines.
struct Projection {
    bool case_sensitive = true;
    bool ignore_spaces = false;

    std::string operator()(std::string_view text) const
    {
        std::string result = ignore_spaces ? remove_ascii(text, " ") : std::string(text);
        return case_sensitive ? result : base::to_lower(result);
    }
};

constexpr const char* kBadMarker = "缓存输出区域标记必须是单行文字";

/// The lines of the projected output from the first one holding `begin` up to (not including) the first later
/// one holding `end`; to the end of the output when there is no end marker or no later line holds it.
std::string output_region(const std::string& output, const Value& region, const Projection& project)
{
    if (!region.is_map() || entry(region, "begin") == nullptr || !keys_within(region, {"begin", "end"})) {
        pattern_fault("缓存输出区域配置无效");
    }
    // The output was projected before it came here, so the markers must be projected as well or
    // they could miss lines they should match.
    std::string begin = project(region_marker(entry(region, "begin"), true, kBadMarker));
    std::string end = project(region_marker(entry(region, "end"), false, kBadMarker));
    // The pieces are glued back together without a separator below, so each must bring its own
    // line break along.
    std::vector<std::string> lines = base::splitlines(output, true);
    std::size_t start = 0;
    while (start < lines.size() && lines[start].find(begin) == std::string::npos) {
        ++start;
    }
    // A missing begin marker is a fault and not an empty region; empty output ends up here too.
    if (start == lines.size()) {
        pattern_fault("缓存输出区域开始标记缺失");
    }
    std::string result = lines[start];
    // The search for the end marker starts one line later, so an end marker on the begin line is
    // not noticed. Lines A, x, B, y with begin A and end B give A and x.
    for (std::size_t i = start + 1; i < lines.size(); ++i) {
        if (!end.empty() && lines[i].find(end) != std::string::npos) {
            break;
        }
        result += lines[i];
    }
    return result;
}

} // namespace

std::string cached_output_find_value(std::string_view stdout_text, const Value* rule)
{
    if (rule == nullptr || !rule->is_map()) {
        pattern_fault("缓存输出查询配置或输出类型无效");
    }
    std::vector<Value::Items> groups = query_groups(*rule);
    const Value* case_sensitive = entry(*rule, "case_sensitive");
    const Value* spaces = entry(*rule, "ignore_ascii_spaces");
    // Both pointers are non-null here because query_groups has already demanded the two keys.
    if (!case_sensitive->is_bool() || !spaces->is_bool()) {
        pattern_fault("缓存输出查询比较参数必须是布尔值");
    }
    const Projection project{case_sensitive->as_bool(), spaces->as_bool()};
    std::vector<std::vector<std::string>> terms;
    for (const Value::Items& group : groups) {
        terms.emplace_back();
        for (const Value& term : group) {
            // The term is tested again after projection: a single space with spaces ignored
            // shrinks to empty text, which would be found in every output.
            if (!term.is_text() || term.as_text().empty() || project(term.as_text()).empty()) {
                pattern_fault("缓存输出查询文本必须是非空字符串");
            }
            terms.back().push_back(project(term.as_text()));
        }
    }
    std::string output = project(stdout_text);
    if (const Value* region = entry(*rule, "region")) {
        output = output_region(output, *region, project);
    }
    std::string result;
    // Terms within a group are alternatives, while the groups are reported side by side in their
    // configured order. Groups [a, b] and [c] against the output "b" give "True|False".
    for (std::size_t i = 0; i < terms.size(); ++i) {
        bool found = false;
        for (const std::string& term : terms[i]) {
            found = found || output.find(term) != std::string::npos;
        }
        result.append(i == 0 ? "" : "|").append(found ? "True" : "False");
    }
    return result;
}

std::string runtime_output_for_scoring(const Value& point, std::string_view stdout_text, std::string_view stderr_text)
{
    const Value* stream = entry(point, "output_stream");
    const Value* join = entry(point, "join_stdout_lines");
    const bool stream_is_stdout = stream != nullptr && stream->is_text() && stream->as_text() == "stdout";
    // Tested before the absent-stream case, so a join_stdout_lines without an output_stream is
    // refused and not silently ignored. A join value other than true is refused as well.
    if (join != nullptr && (!is_exactly(join, true) || !stream_is_stdout)) {
        pattern_fault("评分输出流逐行拼接仅支持显式 stdout 和 True");
    }
    // Without a stream setting the point is scored on standard output followed directly by
    // standard error, with nothing put between them.
    if (stream == nullptr) {
        return std::string(stdout_text) + std::string(stderr_text);
    }
    if (!stream_is_stdout) {
        pattern_fault("评分输出流配置无效：仅支持显式 stdout");
    }
    const Value* type = entry(point, "condition_type");
    if (type == nullptr || scoring_text(*type) != "代码验证题") {
        pattern_fault("评分输出流配置仅支持代码验证题");
    }
    if (entry(point, "cached_output_find") != nullptr ||
        is_exactly(entry(point, "compare_execution_exit_code"), true) ||
        is_exactly(entry(point, std::string(kTopTenCheckKey)), true)) {
        pattern_fault("评分输出流不能与缓存查询、退出码或旧边界规则同时配置");
    }
    std::string output(stdout_text);
    // A non-null join can only be true at this point. It removes carriage returns and line feeds,
    // so "1\r\n2\n" becomes "12".
    return join != nullptr ? remove_ascii(output, "\r\n") : output;
}

} // namespace zedo::subjects
