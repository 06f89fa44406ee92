/*
 * Judges one expected value of a scoring point against one file in the candidate's folder.
 * evaluate_condition writes the standard text, probes the output settings, resolves the target
 * file and then moves the outcome into one of three evaluators: file property, source text or
 * program run. Faults caught here become an unmet outcome whose candidate text gives the reason,
 * so scoring can go on with the next condition. Exceptions of other types pass through to the
 * caller.
 */
#include "subjects/python/scoring_core.h"

#include "base/codepage.h"
#include "base/file_read.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/utf8.h"
#include "subjects/json_file.h"
#include "subjects/python/scoring_detail.h"
#include "subjects/python/scoring_rules.h"

#include <fstream>
#include <sstream>

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

std::string text_option(const Value& point, const char* key, const char* fallback)
{
    const Value* value = scoring_option(&point, key);
    return value != nullptr ? scoring_text(*value) : fallback;
}

} // namespace

ConditionOutcome PythonScoringCore::evaluate_condition(const Value& point, const std::string& expected)
{
    ConditionOutcome outcome;
    const std::string match_type = match_type_of(point);
    const char* label = match_type == "regex" ? "正则" : match_type == "equals" ? "等于" : "包含";
    outcome.standard = std::string(label) + "：" + expected;
    // Called with empty texts only for its PatternError: a faulty stream setting is reported
    // before the target file is looked up, and the returned text is dropped.
    if (entry(point, "output_stream") != nullptr || entry(point, "join_stdout_lines") != nullptr) {
        try {
            runtime_output_for_scoring(point, "", "");
        } catch (const base::PatternError& error) {
            outcome.candidate = std::string("评分输出流配置错误：") + error.what();
            return outcome;
        }
    }
    const std::string target_name = base::strip(text_option(point, "target_file", ""));
    // A blank name makes the candidate folder itself the target, which still has to pass the
    // is_regular test below.
    std::optional<std::filesystem::path> target = target_name.empty() ? std::optional<std::filesystem::path>(m_folder)
                                                                      : path_inside_folder(m_folder, target_name);
    if (!target) {
        outcome.candidate = "读取作答文件出错：作答文件路径不在考生文件夹内 " + target_name;
        return outcome;
    }
    if (!is_regular(*target)) {
        outcome.candidate = "读取作答文件出错：找不到文件 " + path_text(*target);
        return outcome;
    }
    // An absent condition_type counts as a source check. A type that neither test below matches
    // goes to evaluate_run.
    const std::string type = text_option(point, "condition_type", "代码填空题");
    outcome.met = false;
    if (type == "文件内容题") {
        return evaluate_file_property(point, *target, expected, std::move(outcome));
    }
    if (type == "代码填空题" || type == "?????") {
        return evaluate_source(point, *target, expected, std::move(outcome));
    }
    return evaluate_run(point, *target, expected, std::move(outcome));
}

ConditionOutcome PythonScoringCore::evaluate_file_property(const Value& point, const std::filesystem::path& target,
                                                           const std::string& expected, ConditionOutcome outcome)
{
    try {
        std::string text = normalize_newlines(
            base::decode_bytes(base::read_file_limited(target, kMaxStudentFileBytes), text_option(point, "file_encoding", "utf-8")));
        // The match runs on the property taken from the file, while the preview shows the whole
        // decoded text, so the two can differ.
        std::string property = file_text_for_scoring(text, scoring_option(&point, "file_text_query"));
        outcome.met = matches_scoring_text(expected, property, match_type_of(point), &point);
        outcome.candidate =
            "作答文件：" + base::strip(text_option(point, "target_file", "")) + "\n" + candidate_preview(text) +
                            "\n\n属性值：" + property;
    } catch (const base::Error& error) {
        // The match may already have set met when a later step throws, so it is cleared here.
        outcome.met = false;
        outcome.candidate = std::string("读取文件评分属性出错：") + error.what();
    }
    return outcome;
}

ConditionOutcome PythonScoringCore::evaluate_source(const Value& point, const std::filesystem::path& target,
                                                    const std::string& expected, ConditionOutcome outcome)
{
    std::string source;
    try {
        source = normalize_newlines(utf8_replacing_invalid(base::read_file_limited(target, kMaxStudentFileBytes), ""));
    } catch (const base::Error& error) {
        outcome.candidate = std::string("读取作答文件出错：") + error.what();
        return outcome;
    }
    // Reading has its own handler above, so a bad pattern is not reported as an unreadable file.
    // Only PatternError is turned into an outcome here.
    try {
        outcome.met =
            matches_scoring_text(expected, source_text_for_scoring(source, &point), match_type_of(point), &point);
    } catch (const base::PatternError& error) {
        outcome.candidate = std::string("评分正则表达式错误：") + error.what();
        return outcome;
    }
    // Trimmed for display only: the match above worked from the untrimmed source.
    const std::string shown = base::strip(source);
    outcome.candidate = "提交代码：\n" + (shown.empty() ? std::string("（空）") : candidate_preview(shown)) + "\n\n命中结果：" +
                        (outcome.met ? "已命中" : "未命中");
    return outcome;
}

} // namespace zedo::subjects
