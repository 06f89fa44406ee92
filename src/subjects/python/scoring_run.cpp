/*
 * Runs a student's script for a scoring point, or reuses a stored run, and decides whether the
 * output and the named output files meet the point. Control goes from evaluate_run, which picks
 * input and interpreter, through cached_or_new_run to judge_completed_run and then
 * check_output_files. They share m_runs, which maps script, input, interpreter command and
 * end-of-input mode to an outcome. A point with cached_output_find only reads that map, so a point
 * with the same key must have been evaluated before it. The text shown for the point gathers in
 * outcome.candidate along the way.
 */
#include "subjects/python/scoring_core.h"

#include "base/codepage.h"
#include "base/file_read.h"
#include "base/regex.h"
#include "base/text.h"
#include "subjects/json_file.h"
#include "subjects/python/scoring_config.h"
#include "subjects/python/scoring_detail.h"
#include "subjects/python/scoring_rules.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace zedo::subjects {

using base::Value;
using namespace detail;

namespace {

constexpr const char* kNoCache = "查询上次输出结果不可用：本题尚无已保留的运行缓存。";
constexpr const char* kNoCompletedRun = "查询上次输出结果不可用：缺少本题同输入的已完成运行结果，或运行已超时、出错。";

bool eof_mode(const Value& point)
{
    return is_exactly(entry(point, "eof_input_returns_empty"), true);
}

// Builds the m_runs key, with control characters as separators so that neighbouring parts do not
// run together. The timeout is not part of it, so a point that differs only in its timeout gets
// the outcome stored first.
std::string run_key(const std::filesystem::path& target, const std::string& input, const PythonCommand& command,
                    bool eof)
{
    std::string key = path_text(target) + '\x1f' + input + '\x1f';
    for (const std::string& part : command) {
        key += part + '\x1e';
    }
    // The literal is split after \x1f because a hex escape takes in every hex digit that follows,
    // and the "e" of "eof" is one.
    return eof ? key + "\x1f"
                       "eof_input_returns_empty:v1"
               : key;
}

std::chrono::milliseconds time_limit(const Value& point)
{
    // An absent or null timeout means 20 seconds. The upper bound of 1e9 seconds keeps the product
    // with 1000 well inside the range of long long; 2.5 seconds becomes 2500 ms.
    const Value* timeout = scoring_option(&point, "timeout");
    std::optional<double> seconds = timeout != nullptr ? point_score_number(timeout) : 20.0;
    if (!seconds || *seconds > 1e9) {
        throw base::ValueError("评分点运行时限无效");
    }
    return std::chrono::milliseconds(static_cast<long long>(std::llround(*seconds * 1000.0)));
}

/// A relative path with no drive, no leading separator and no empty, "." or ".." component.
bool valid_output_path(const std::string& path)
{
    if (is_blank(path) || path.front() == '/' || path.front() == '\\' ||
        (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')) {
        return false;
    }
    // Both separators are unified before splitting, so "a\..\b" becomes "a/../b" and is refused
    // for its ".." part, just as "a//b" is for its empty one.
    std::string unified = replace_all(path, "\\", "/");
    for (const std::string& part : base::split(unified, "/")) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
    }
    return true;
}

/// The file decoded with the rule's encoding, then gbk, cp936 and utf-8, each code page tried once. An unknown
/// encoding name raises base::ValueError, which ends the scoring call.
std::optional<std::string> decode_output_file(const std::string& bytes, const std::string& preferred,
                                              std::string& last_error)
{
    std::vector<std::string> order = {base::canonical_encoding(preferred)};
    for (const char* fallback : {"gbk", "cp936", "utf-8"}) {
        order.push_back(base::canonical_encoding(fallback));
    }
    std::set<std::string> tried;
    for (const std::string& encoding : order) {
        // The set holds canonical names, so a preferred encoding that is also a fallback is not
        // decoded twice.
        if (!tried.insert(encoding).second) {
            continue;
        }
        try {
            return normalize_newlines(base::decode_bytes(bytes, encoding));
        } catch (const base::ValueError& error) {
            // Each failure overwrites the one before, so the caller reports the message of the
            // last encoding tried.
            last_error = error.what();
        }
    }
    return std::nullopt;
}

bool valid_query_conditions(const Value& rule)
{
    const Value* conditions = scoring_option(&rule, "conditions");
    if (conditions == nullptr || !conditions->is_list() || conditions->items().empty()) {
        return false;
    }
    // Under containment an empty expected text is found in every file, so blank conditions need
    // the rule's explicit consent.
    const bool allow_blank = is_exactly(entry(rule, "allow_empty_expected"), true);
    return std::all_of(conditions->items().begin(), conditions->items().end(),
                       [&](const Value& item) { return item.is_text() && (allow_blank || !is_blank(item.as_text())); });
}

/// The text of the file an output-file rule names, or nothing with the reason added to `candidate`.
std::optional<std::string> read_output_file(const Value& rule, const std::filesystem::path& folder,
                                            const std::string& name, std::string& candidate)
{
    // The name is resolved against the student's folder before the disk is read, and a name that
    // leads outside ends the check here.
    std::optional<std::filesystem::path> file = path_inside_folder(folder, name);
    if (!file) {
        candidate += "\n\n输出文件路径不在考生文件夹内：" + name;
        return std::nullopt;
    }
    if (!is_regular(*file)) {
        candidate += "\n\n输出文件不存在：" + path_text(*file);
        return std::nullopt;
    }
    std::string bytes;
    try {
        bytes = base::read_file_limited(*file, kMaxStudentFileBytes);
    } catch (const base::Error& failure) {
        candidate += std::string("\n\n读取输出文件出错：") + failure.what();
        return std::nullopt;
    }
    const Value* encoding = scoring_option(&rule, "encoding");
    std::string last_error;
    std::optional<std::string> text =
        decode_output_file(bytes, encoding != nullptr ? scoring_text(*encoding) : "utf-8", last_error);
    if (!text) {
        candidate += "\n\n输出文件编码解码失败：" + last_error;
    }
    return text;
}

/// True when every condition of one output-file rule is met by the file it names; otherwise the reason is added
/// to `candidate` (or replaces it, for a pattern fault).
bool check_output_file(const Value& rule, const std::filesystem::path& folder, std::string& candidate)
{
    const Value* query = scoring_option(&rule, "file_text_query");
    const Value* path_value = scoring_option(&rule, "path");
    // Only a rule with file_text_query demands a text path of the strict form. Other rules have
    // their path value printed and stripped, and rely on the folder check in read_output_file.
    if (query != nullptr &&
        (path_value == nullptr || !path_value->is_text() || !valid_output_path(path_value->as_text()))) {
        candidate += "\n\n输出文件属性路径配置无效";
        return false;
    }
    const std::string name = path_value != nullptr ? base::strip(scoring_text(*path_value)) : "";
    // A rule that names no file has nothing to check and counts as met.
    if (name.empty()) {
        return true;
    }
    std::optional<std::string> text = read_output_file(rule, folder, name, candidate);
    if (!text) {
        return false;
    }
    // The conditions are checked after the file is read, so a missing or unreadable file is
    // reported ahead of a faulty standard.
    if (query != nullptr && !valid_query_conditions(rule)) {
        candidate += "\n\n输出文件属性标准配置无效";
        return false;
    }
    try {
        const std::string subject = query != nullptr ? file_text_for_scoring(*text, query) : *text;
        // Without a query, absent or empty conditions leave the loop with nothing to compare, and
        // a readable file is enough to meet the rule.
        const Value* conditions = scoring_option(&rule, "conditions");
        for (const Value& condition :
             conditions != nullptr && conditions->is_list() ? conditions->items() : Value::Items{}) {
            const std::string expected = scoring_text(condition);
            if (!matches_scoring_text(expected, subject, match_type_of(rule), &rule)) {
                candidate += "\n\n输出文件 " + name + " 未命中：" + expected;
                return false;
            }
        }
    } catch (const base::PatternError& failure) {
        candidate = std::string("评分正则表达式错误：") + failure.what();
        return false;
    }
    candidate += "\n\n输出文件 " + name + "：\n" + base::strip(*text);
    return true;
}

} // namespace

// Returns a pointer into m_runs, so the entry must stay in place while the caller uses it.
// Time-outs and failed starts are stored as well, which means that a later point with the same key
// gets the same failure without a second attempt.
const PythonRunOutcome* PythonScoringCore::cached_or_new_run(const Value& point, const std::filesystem::path& target,
                                                             const std::string& input, const PythonCommand& interpreter)
{
    const std::string key = run_key(target, input, interpreter, eof_mode(point));
    auto cached = m_runs.find(key);
    if (cached != m_runs.end()) {
        return &cached->second;
    }
    PythonRunRequest request{.command = build_scoring_python_command(interpreter, path_text(target), &point),
                             .stdin_text = input,
                             .working_folder = m_folder,
                             .timeout = time_limit(point),
                             .hide_console = m_policy.hide_console,
                             .stdin_crlf = m_policy.stdin_crlf,
                             .cancel = m_cancel};
    PythonRunOutcome run = run_python_child(request);
    // A script that ended with an error because jieba is missing gets one more run under an
    // interpreter that has the module. Both streams are searched for the message.
    if (run.status == PythonRunOutcome::Status::Completed && run.exit_code != 0 &&
        (run.stdout_text + run.stderr_text).find("No module named 'jieba'") != std::string::npos) {
        if (std::optional<PythonCommand> other = m_finder.command_with_module("jieba", interpreter)) {
            request.command = build_scoring_python_command(*other, path_text(target), &point);
            PythonRunOutcome second = run_python_child(request);
            // The second run replaces the first only if it completed, even with an error of its
            // own; otherwise the first outcome, with its import error, is kept.
            if (second.status == PythonRunOutcome::Status::Completed) {
                run = std::move(second);
            }
        }
    }
    // The outcome is stored under the key of the interpreter first asked for, even if another one
    // produced it, so that later lookups with the student's command find it.
    return &m_runs.emplace(key, std::move(run)).first->second;
}

ConditionOutcome PythonScoringCore::evaluate_run(const Value& point, const std::filesystem::path& target,
                                                 const std::string& expected, ConditionOutcome outcome)
{
    const Value* type = scoring_option(&point, "condition_type");
    const bool verification = type != nullptr && scoring_text(*type) == "代码验证题";
    const Value* stdin_value = scoring_option(&point, "stdin");
    // Only points of this condition type pass their stdin on. All others run with empty input and
    // can therefore share one stored run of the same script.
    const std::string input = verification && stdin_value != nullptr ? scoring_text(*stdin_value) : "";
    const std::string input_part = verification ? "测试输入：\n" + (input.empty() ? "（无）" : input) + "\n\n" : "";
    const Value* cached_query = scoring_option(&point, "cached_output_find");
    // With no run stored at all, a cached query is answered before an interpreter is looked for,
    // so a missing interpreter cannot raise here.
    if (cached_query != nullptr && m_runs.empty()) {
        outcome.candidate = kNoCache;
        return outcome;
    }
    std::optional<PythonCommand> interpreter = m_finder.student_command();
    if (!interpreter) {
        if (m_policy.missing_interpreter_raises) {
            throw PythonScoringRuntimeError("未找到可用的 Python 解释器，无法评分");
        }
        outcome.candidate = "未找到 Python 3.5.3，请确认学生电脑已安装考试指定版本。";
        return outcome;
    }
    // Called only for its exception: an invalid timeout ends the scoring even when a stored
    // outcome is used and no limit is needed.
    time_limit(point);
    const PythonRunOutcome* run = nullptr;
    if (cached_query != nullptr) {
        // The lookup uses the same key parts as cached_or_new_run, and a miss is reported to the
        // student instead of starting the script.
        auto found = m_runs.find(run_key(target, input, *interpreter, eof_mode(point)));
        if (found == m_runs.end() || found->second.status != PythonRunOutcome::Status::Completed) {
            outcome.candidate = kNoCompletedRun;
            return outcome;
        }
        run = &found->second;
    } else {
        run = cached_or_new_run(point, target, input, *interpreter);
    }
    if (run->status == PythonRunOutcome::Status::TimedOut) {
        outcome.candidate = input_part + "运行结果：运行超时";
        return outcome;
    }
    // The policy decides whether a failed start aborts the whole scoring by exception or only
    // fails this condition with a message.
    if (run->status == PythonRunOutcome::Status::NotStarted) {
        if (m_policy.start_failure_raises) {
            throw PythonScoringRuntimeError("Python解释器无法运行：" + run->error);
        }
        outcome.candidate = input_part + "运行结果：运行出错：" + run->error;
        return outcome;
    }
    return judge_completed_run(point, *run, expected, input_part, std::move(outcome));
}

ConditionOutcome PythonScoringCore::judge_completed_run(const Value& point, const PythonRunOutcome& run,
                                                        const std::string& expected, const std::string& input_part,
                                                        ConditionOutcome outcome)
{
    const std::string output = run.stdout_text + run.stderr_text;
    const std::string shown = base::strip(output);
    const std::string exit_code = std::to_string(run.exit_code);
    outcome.candidate = input_part + (shown.empty() ? "程序退出码：" + exit_code : "运行输出：\n" + shown);
    // A non-zero exit code ends the judgement before any comparison, and the output files are not
    // looked at either. Past this point the code is 0, so compare_execution_exit_code compares the
    // expected text with "0".
    if (run.exit_code != 0) {
        outcome.candidate += "\n\n程序退出码：" + exit_code;
        return outcome;
    }
    const Value* cached_query = scoring_option(&point, "cached_output_find");
    bool matched = false;
    try {
        const bool compare_exit = is_exactly(entry(point, "compare_execution_exit_code"), true);
        if (cached_query != nullptr) {
            if (compare_exit) {
                pattern_fault("缓存输出查询不能同时比较程序退出码");
            }
            // The query sees standard output alone, although the candidate text shows both
            // streams.
            std::string value = cached_output_find_value(run.stdout_text, cached_query);
            outcome.candidate += "\n\n查询上次输出结果：" + value;
            matched = matches_scoring_text(expected, value, match_type_of(point), &point);
        } else if (is_exactly(entry(point, std::string(kTopTenCheckKey)), true)) {
            matched = top_ten_frequency_line_present(output);
        } else {
            std::string value =
                compare_exit ? exit_code : runtime_output_for_scoring(point, run.stdout_text, run.stderr_text);
            matched = matches_scoring_text(expected, value, match_type_of(point), &point);
        }
    } catch (const base::PatternError& error) {
        // A pattern fault replaces the output gathered so far, so the message stands alone, and
        // the output files are skipped.
        outcome.candidate = std::string("评分正则表达式错误：") + error.what();
        return outcome;
    }
    // Output files are checked even when the comparison failed; the first failing rule decides the message.
    outcome.met = check_output_files(point, outcome.candidate) && matched;
    return outcome;
}

// Applies the rules in list order and stops at the first that fails; no list, or an empty one,
// counts as met. The caller keeps this call on the left of its && so that it runs, and adds to
// `candidate`, whatever the comparison gave. Files are read afresh for each point, even when the
// run itself came from m_runs.
bool PythonScoringCore::check_output_files(const Value& point, std::string& candidate)
{
    const Value* files = scoring_option(&point, "output_files");
    for (const Value& rule : files != nullptr && files->is_list() ? files->items() : Value::Items{}) {
        if (!check_output_file(rule, m_folder, candidate)) {
            return false;
        }
    }
    return true;
}

} // namespace zedo::subjects
