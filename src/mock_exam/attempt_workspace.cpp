// The safe place of an Office attempt's workspace and the warning shown before an Office hand-in.

#include <algorithm>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/mock_exam_config.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

// Checks the text byte by byte and returns it unchanged, so that it can name a single folder below
// a root. The first character must be an ASCII letter or digit; later ones may also be a dot, an
// underscore or a hyphen. "a1.b-2" passes, while an empty text, "..", ".a" and "a/b" throw.
std::string validate_attempt_component(const Value& attempt_id)
{
    const std::string text = config_text(attempt_id);
    const auto allowed = [](char c, bool first) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        return alnum || (!first && (c == '.' || c == '_' || c == '-'));
    };
    bool valid = !text.empty() && text != "." && text != ".." && allowed(text[0], true);
    for (std::size_t i = 1; valid && i < text.size(); ++i)
        valid = allowed(text[i], false);
    if (!valid)
        throw base::ValueError("考试存档编号不是安全的路径组件");
    return text;
}

// Picks a path without creating anything: an existing folder under the current root wins, then an
// existing one under the legacy root. With neither, the current path is returned although nothing
// is there yet.
fs::path resolve_attempt_workspace(const Value& attempt_id, const fs::path& workspace_root,
                                   const std::optional<fs::path>& legacy_root)
{
    const std::string name = validate_attempt_component(attempt_id);
    const fs::path root = fs::absolute(workspace_root);
    const fs::path current = root / base::utf8_path(name);
    if (!base::_is_within(root, current))
        throw base::ValueError("考试工作区超出允许范围");
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code error;
    if (fs::exists(current, error))
        return current;
    if (legacy_root) {
        const fs::path legacy = fs::absolute(*legacy_root) / base::utf8_path(name);
        if (!base::_is_within(fs::absolute(*legacy_root), legacy))
            throw base::ValueError("旧考试工作区超出允许范围");
        if (fs::exists(legacy, error))
            return legacy;
    }
    return current;
}

// Returns an empty text when the paper has no question list or nothing is left open. Answers are
// read from the store, while the operation questions are judged by the attempt map passed in, so
// that map has to be up to date.
std::string build_submission_warning(const ExamRepository& repository, const Value& attempt)
{
    const Value* paper = attempt.is_map() ? attempt.get("paper") : nullptr;
    const Value* questions = paper != nullptr && paper->is_map() ? paper->get("questions") : nullptr;
    if (questions == nullptr || !questions->is_sequence())
        return "";
    const Value answers = repository.load_answers(member_text(attempt, "id"));
    const Value* state = attempt.get("operation_state");
    std::int64_t unanswered = 0;
    std::vector<std::string> unfinished;
    for (const Value& question : questions->items()) {
        const std::string code = member_text(question, "section_code");
        const std::string exam_id = member_text(question, "exam_id");
        // Choice questions are only counted, and an answer of nothing but whitespace counts as
        // none.
        if (code == "choice") {
            unanswered += base::strip(member_text(answers, exam_id.c_str())).empty() ? 1 : 0;
            continue;
        }
        if (member_text(question, "status") == "pending")
            continue;
        const Value* entry = state != nullptr && state->is_map() ? state->get(exam_id) : nullptr;
        const Value* prepared = entry != nullptr && entry->is_map() ? entry->get("prepared") : nullptr;
        // An operation question is finished only with status "ready" and a truthy "prepared" entry
        // under its exam id; a ready question that has no entry is still listed.
        if (member_text(question, "status") == "ready" && prepared != nullptr && base::truthy(*prepared))
            continue;
        std::string title = member_text(question, "section_title");
        title = title.empty() ? (code.empty() ? "操作题" : code) : title;
        // Questions that share a title are named once, in paper order: 甲, 乙, 甲 becomes "甲、乙".
        if (std::find(unfinished.begin(), unfinished.end(), title) == unfinished.end())
            unfinished.push_back(title);
    }
    std::vector<std::string> lines;
    if (unanswered > 0)
        lines.push_back(std::to_string(unanswered) + " 道选择题未作答");
    if (!unfinished.empty()) {
        std::string joined;
        for (const std::string& title : unfinished)
            joined += (joined.empty() ? "" : "、") + title;
        lines.push_back("以下操作题尚未开始或未完成：" + joined);
    }
    if (lines.empty())
        return "";
    std::string text = "检测到未完成题目：\n\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text + "\n是否仍要交卷？";
}

} // namespace zedo::mock_exam
