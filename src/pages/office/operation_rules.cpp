/*
 * Turns a page's constants and its bank records into configuration and practice questions, checks
 * candidate files on disk, and converts scoring results into states and display text. Records are
 * first narrowed by office_records_subset and then mapped one by one to questions, which carry the
 * original record along for later steps. Scores stay exact fractions of units until they are shown
 * or stored, so comparisons do not suffer from rounding. The functions keep no state between
 * calls; failures surface as exceptions, false or a fallback value, depending on the function.
 */
#include "pages/office/operation_rules.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <system_error>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "shell/subject_isolation.h"
#include "ui_kit/score_presentation.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;

namespace {

Value exam_sessions_77_to_60()
{
    Value sessions = Value::list();
    for (long long session = 77; session >= 60; --session)
        sessions.append(Value(static_cast<std::int64_t>(session)));
    return sessions;
}

// A null member counts as missing, and so does any member of a record that is not a map.
const Value& required_member(const Value& record, const char* key)
{
    const Value* value = record.is_map() ? record.get(key) : nullptr;
    if (value == nullptr || value->is_null())
        throw base::ValueError(std::string("office question record field is required: ") + key);
    return *value;
}

std::optional<base::Rational> member_rational(const Value& map, const char* key)
{
    return ui_kit::value_rational(map.is_map() ? map.get(key) : nullptr);
}

} // namespace

// The constants arrive by value, so the caller's copy stays unchanged. The new section also
// reaches the bank key and asset folder that office_kind_config derives.
OfficePageConstants office_constants_for_section(OfficePageConstants constants, const std::string& section)
{
    constants.section_code = section;
    constants.workspace_name = section;
    constants.record_key = section + "_record";
    return constants;
}

// A given subset size of 0 still replaces the page's total, because presence is tested and not the
// value.
Value office_kind_config(const OfficePageConstants& constants, std::optional<std::size_t> subset_size)
{
    base::Map config;
    config.set("page_title", constants.subject_title);
    config.set("bank_key", constants.section_code + "_questions");
    config.set("total", static_cast<std::int64_t>(subset_size ? static_cast<long long>(*subset_size)
                                                              : constants.total_questions));
    // Integer division drops a remainder: 155 units on a divisor of 10 give 15. The divisor must
    // not be zero.
    config.set("score", static_cast<std::int64_t>(constants.total_score_units / constants.score_unit_divisor));
    config.set("internal_base", static_cast<std::int64_t>(0));
    config.set("candidate_file", constants.candidate_field);
    config.set("asset_dir", constants.workspace_name);
    config.set("prompt_max_lines", static_cast<std::int64_t>(constants.prompt_max_lines.value_or(120)));
    config.set("sessions", exam_sessions_77_to_60());
    config.set("placeholder_title", constants.subject_title + "操作题");
    config.set("placeholder_analysis", "按最终格式逐项评分。");
    return Value(std::move(config));
}

std::string office_runtime_bank(std::string_view section_code)
{
    // The order decides when a code contains several bank names: "word_presentation" maps to
    // "presentation".
    for (const char* bank : {"spreadsheet", "presentation", "word"}) {
        if (section_code.find(bank) != std::string_view::npos)
            return bank;
    }
    throw shell::SubjectIsolationError("operation section is not mapped: " + std::string(section_code));
}

// Records that are not a sequence give an empty list before any index is looked at, so even bad
// indices raise nothing then. Repeated indices yield repeated records, since uniqueness is left to
// the caller.
Value office_records_subset(const Value& records, const std::optional<std::vector<std::size_t>>& indices)
{
    if (!records.is_sequence())
        return Value::list();
    if (!indices)
        return records;
    Value chosen = Value::list();
    for (const std::size_t index : *indices) {
        if (index >= records.size())
            throw base::ValueError("question index is outside the bank: " + std::to_string(index));
        chosen.append(records.items()[index]);
    }
    return chosen;
}

Value office_question_from_record(std::size_t index, const Value& record, const OfficePageConstants& constants,
                                  const Value& kind_config, const std::string& candidate_folder)
{
    // This call also rejects a record that is not a map, so the direct record.get calls below run
    // on a map.
    const Value& internal_id = required_member(record, "source_internal_id");
    base::Map question;
    // Question numbers start at 1, so list position 0 becomes question 1.
    question.set("number", static_cast<std::int64_t>(index + 1));
    question.set("internal_id", internal_id);
    question.set("material_internal_id", internal_id);
    question.set("category", constants.subject_title);
    question.set("type", constants.subject_title);
    question.set("title", base::strip(base::member_text(record, "prompt")));
    const Value* segments = record.get("prompt_segments");
    question.set("prompt_segments", segments && segments->is_sequence() ? *segments : Value::list());
    question.set("options", Value::list());
    question.set("correct", "满分答案");
    question.set("score", kind_config.get("score") ? *kind_config.get("score") : Value(static_cast<std::int64_t>(0)));
    const Value* sessions = record.get("exam_sessions");
    // A missing or malformed session list is stored as an empty tuple instead of being left out,
    // which differs from an absent member for code that supplies a default session.
    question.set("exam_sessions",
                 Value::tuple(sessions && sessions->is_sequence() ? sessions->items() : Value::Items{}));
    question.set("analysis", constants.analysis);
    question.set("candidate_folder", candidate_folder);
    question.set("raw_materials_folder", required_member(record, "materials_dir"));
    question.set("reference_answer_path", required_member(record, "full_answer_dir"));
    question.set("question_image", base::member_text(record, "question_image"));
    // An empty source text lets choice_source_text build the line from the sessions instead of
    // using a fixed one.
    question.set("source_text", "");
    question.set("tags", Value::map());
    question.set(constants.record_key, record);
    return Value(std::move(question));
}

std::string office_step_score_text(const Value* score_units, long long divisor)
{
    const base::Rational units = ui_kit::value_rational(score_units).value_or(base::Rational(0));
    // The division is exact and reduced, so a denominator of 1 identifies whole points: 30 units
    // on 10 become 3, while 125 on 100 become 5/4 and print as "1.25". Missing units count as
    // zero.
    const base::Rational points = units / base::Rational(static_cast<long>(divisor));
    if (points.get_den() == 1)
        return points.get_num().get_str();
    return base::format_g(base::to_double(points), 6);
}

std::string office_candidate_value(const Value& record, const std::string& field)
{
    std::string value = base::strip(base::member_text(record, field));
    if (value.empty())
        throw base::ValueError("candidate record field is required: " + field);
    return value;
}

// The error_code overloads turn file-system failures into a plain false, so an unreadable folder
// reads as a file that is not ready.
bool office_candidate_file_is_ready(const fs::path& path, bool exact_case)
{
    std::error_code error;
    // This check follows links, so a link to a regular file is accepted here, unlike in the
    // exact-case branch.
    if (!exact_case)
        return fs::is_regular_file(path, error);
    const fs::path parent = path.parent_path();
    if (!fs::is_directory(parent, error))
        return false;
    bool listed = false;
    // Listing the folder reveals the stored spelling. On a case-insensitive file system, asking
    // for "word.docx" would succeed for a stored "Word.docx"; the comparison of names here does
    // not.
    for (fs::directory_iterator entries(parent, error), end; !error && entries != end; entries.increment(error)) {
        if (entries->path().filename() == path.filename()) {
            listed = true;
            break;
        }
    }
    if (error || !listed)
        return false;
    // symlink_status looks at the entry itself, so a link is refused even when its target is a
    // regular file.
    return fs::is_regular_file(fs::symlink_status(path, error));
}

// Pass the same exact_case value as to office_candidate_file_is_ready, otherwise the message names
// a reason that was not checked.
std::string office_candidate_file_error(const std::string& label, const fs::path& path, bool exact_case)
{
    return label + (exact_case ? "不存在、不是普通文件或文件名大小写不匹配：" : "不存在或不是文件：") + base::path_utf8(path);
}

void require_openable_candidate(const fs::path& candidate_folder, const fs::path& path)
{
    static const std::array<std::string_view, 10> documents = {".docx", ".doc",  ".wps", ".xlsx", ".xls",
                                                               ".et",   ".pptx", ".ppt", ".dps",  ".docm"};
    // Normalising first folds ".." segments, so "folder/../other/a.docx" is judged as
    // "other/a.docx" and not by its leading folder name.
    const fs::path absolute = fs::absolute(path).lexically_normal();
    // Both containment checks must hold: a path may lie inside the folder as written and still
    // lead elsewhere once resolved.
    if (!base::_is_lexically_within(candidate_folder, absolute) || !base::_is_within(candidate_folder, absolute))
        throw base::FileSystemError("只能打开考生文件夹中的文件：" + base::path_utf8(path));
    if (base::is_reparse_point(absolute))
        throw base::FileSystemError("不能打开链接文件：" + base::path_utf8(path));
    std::error_code error;
    // The status is taken without following a final link, and a failed query leaves a type that is
    // not regular, so it is refused too.
    if (!fs::is_regular_file(fs::symlink_status(absolute, error)))
        throw base::FileSystemError("不是普通文件：" + base::path_utf8(path));
    // Lowering the extension lets "A.DOCX" match the list, which holds lower-case entries.
    const std::string extension = base::to_lower(base::path_utf8(absolute.extension()));
    if (std::find(documents.begin(), documents.end(), extension) == documents.end())
        throw base::FileSystemError("只能打开办公文档：" + base::path_utf8(path));
}

OperationErrorText office_operation_error_text(const std::string& action, const std::string& error,
                                               std::optional<long long> question_number, const std::string& path,
                                               const std::optional<std::string>& step_id, const std::string& title,
                                               const std::optional<std::string>& legacy_label)
{
    // A number of zero or below is treated like no number, which also opens the way to the older
    // layout below.
    const std::string question =
        question_number && *question_number > 0 ? "第" + std::to_string(*question_number) + "题" : "";
    OperationErrorText text;
    text.title = title.empty() ? action + "失败" : title;
    // The older layout applies only without a question number. It puts label and path first, then
    // a blank line and the error, and leaves out the step; the action appears only in a title
    // built by default.
    if (question.empty() && legacy_label) {
        text.body = *legacy_label + "：" + path + "\n\n" + error;
        return text;
    }
    std::vector<std::string> lines = {"操作：" + action};
    if (!question.empty())
        lines.push_back("题号：" + question);
    if (step_id)
        lines.push_back("步骤：" + *step_id);
    if (!path.empty())
        lines.push_back("路径：" + path);
    lines.push_back("原因：" + error);
    // The break goes before each line except the first, so the body has no trailing newline.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text.body += (i ? "\n" : "") + lines[i];
    return text;
}

OfficeScoreRecord office_score_record(const Value& result, long long divisor)
{
    OfficeScoreRecord record;
    // A missing count means nothing is incomplete, whereas a count that is present but not a whole
    // number falls to 1 below and marks the result incomplete.
    const auto incomplete = base::whole_number_of(result.get("incomplete_count") ? *result.get("incomplete_count")
                                                                                 : Value(static_cast<std::int64_t>(0)));
    const auto earned = member_rational(result, "earned_units").value_or(base::Rational(0));
    const auto maximum = member_rational(result, "max_units").value_or(base::Rational(0));
    // The three flags rest on units and the incomplete count; the hundredths affect only the two
    // stored point values.
    record.scorable = maximum > 0;
    record.complete = incomplete.value_or(1) == 0;
    // Zero of zero points checked nothing, so it is never reported as right.
    record.correct = record.scorable && record.complete && earned == maximum;
    // Hundredths take precedence and are divided by 100, so 250 gives 2.5. Without them, 25 units
    // on a divisor of 10 give the same 2.5. Each of the two values chooses its source separately.
    const auto points = [&](const char* hundredths, const base::Rational& units) {
        if (const auto exact = member_rational(result, hundredths))
            return base::to_double(*exact / 100);
        return base::to_double(units / base::Rational(static_cast<long>(divisor)));
    };
    record.score = points("earned_hundredths", earned);
    record.max_score = points("max_hundredths", maximum);
    return record;
}

std::string office_score_state(const OfficeScoreRecord& record)
{
    if (!record.scorable)
        return "answered";
    // An incomplete result counts as "wrong" even if its earned units equal the maximum.
    return record.correct ? "correct" : "wrong";
}

std::string office_score_failure_text(const std::string& subject_title, const std::string& error)
{
    return "暂时无法完成" + subject_title + "评分，请先抽取资源并确认考生工作簿未损坏。\n\n" + error;
}

std::vector<fs::path> ms_word_documents_to_open(const Value& record, const fs::path& candidate_document)
{
    std::vector<fs::path> paths;
    std::vector<std::string> seen;
    const Value* names = record.is_map() ? record.get("candidate_documents") : nullptr;
    if (names && names->is_sequence()) {
        for (const Value& name : names->items()) {
            const std::string text = base::text_of(&name);
            if (text.empty())
                continue;
            // Listed names are resolved against the candidate document's folder, not the working
            // directory.
            const fs::path path = candidate_document.parent_path() / base::utf8_path(text);
            std::error_code error;
            // The folded, normalised path serves only for comparison, so "A.docx" and "a.docx"
            // open once while the returned path keeps the record's spelling.
            const std::string identity = base::casefold(base::generic_path_utf8(path.lexically_normal()));
            if (fs::is_regular_file(path, error) && std::find(seen.begin(), seen.end(), identity) == seen.end()) {
                seen.push_back(identity);
                paths.push_back(path);
            }
        }
    }
    // The fallback is returned without checking that it exists, so the result is never empty and
    // the caller must handle a missing file.
    if (paths.empty())
        paths.push_back(candidate_document);
    return paths;
}

std::string reference_score_heading(const Value& result, const ReferenceScoreText& units_text)
{
    // The earned member alone decides the scale for both numbers, so points and maximum are never
    // mixed between hundredths and units. A missing member then shows as zero.
    const bool hundredths = result.is_map() && result.get("earned_hundredths") != nullptr;
    const Value zero(static_cast<std::int64_t>(0));
    const auto member = [&](const char* key) {
        const Value* value = result.is_map() ? result.get(key) : nullptr;
        return value ? *value : zero;
    };
    // Without a units_text the units are formatted as hundredths; a supplied units_text is
    // bypassed when the result already carries hundredths.
    const auto text = [&](const Value& value, bool fixed) {
        return hundredths || !units_text ? ui_kit::_reference_hundredths_score_text(value, fixed)
                                         : units_text(value, fixed);
    };
    const std::string earned = text(member(hundredths ? "earned_hundredths" : "earned_units"), false);
    const std::string maximum = text(member(hundredths ? "max_hundredths" : "max_units"), true);
    return "评分结束。本题满分" + maximum + "分，考生得分" + earned + "分";
}

std::string reference_answer_file_line(const Value& record)
{
    std::string names;
    const Value* documents = record.is_map() ? record.get("candidate_documents") : nullptr;
    if (documents && documents->is_sequence()) {
        for (const Value& name : documents->items())
            names += (names.empty() ? "" : "、") + base::text_of(&name);
    }
    if (names.empty()) {
        // The first field with non-blank text wins, and the later ones are not read.
        for (const char* key : {"reference_display_file", "candidate_document", "candidate_file"}) {
            names = base::strip(base::member_text(record, key));
            if (!names.empty())
                break;
        }
    }
    if (names.empty()) {
        // Spreadsheet and presentation records name their candidate in fields of their own.
        for (const char* key : {"candidate_workbook", "candidate_presentation"}) {
            names = base::strip(base::member_text(record, key));
            if (!names.empty())
                break;
        }
    }
    return "作答文件：" + (names.empty() ? std::string("WORD.docx") : names);
}

// For "标题 [2.5分]" with 25 units on 10, the digits "25" with one decimal place become 5/2, which
// equals 25/10, so "标题" remains. With 30 units the values differ and the label is returned whole,
// since the bracket then says something the step's points do not.
std::string office_step_display_label(const std::string& label, const Value* score_units, long long divisor)
{
    static const std::string suffix = "分]";
    // The length test leaves room for an opening bracket and one digit, and it must come first
    // because the suffix position is found by subtraction.
    if (label.size() < suffix.size() + 2 || label.compare(label.size() - suffix.size(), suffix.size(), suffix) != 0)
        return label;
    const std::size_t open = label.rfind('[');
    if (open == std::string::npos)
        return label;
    const std::string number = label.substr(open + 1, label.size() - suffix.size() - open - 1);
    const std::size_t point = number.find('.');
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Both sides of a decimal point need digits, so "[5.分]" and "[2.5.1分]" leave the label
    // untouched. Without a point, substr takes the whole number.
    if (!digits(number.substr(0, point)) || (point != std::string::npos && !digits(number.substr(point + 1))))
        return label;
    const std::string whole = point == std::string::npos ? number : number.substr(0, point) + number.substr(point + 1);
    const std::size_t places = point == std::string::npos ? 0 : number.size() - point - 1;
    // The written points are rebuilt as a fraction by dividing once by 10 per decimal place,
    // because the comparison below is for exact equality and a double could miss a match.
    base::Rational written{base::Integer(whole)};
    for (std::size_t i = 0; i < places; ++i)
        written /= 10;
    const base::Rational units = ui_kit::value_rational(score_units).value_or(base::Rational(0));
    if (written != units / base::Rational(static_cast<long>(divisor)))
        return label;
    return base::rstrip(label.substr(0, open));
}

std::string office_step_requirement_text(const Value& record, const std::string& step_id)
{
    const Value* rules = record.is_map() ? record.get("scoring_rules") : nullptr;
    std::string text;
    // Rules of the same step are joined in stored order and repeats are kept; a blank requirement
    // adds no separator.
    for (const Value& rule : rules != nullptr && rules->is_sequence() ? rules->items() : Value::Items{}) {
        if (!rule.is_map() || base::member_text(rule, "step_id") != step_id)
            continue;
        const std::string requirement = base::strip(base::member_text(rule, "requirement"));
        if (!requirement.empty())
            text += (text.empty() ? "" : "，") + requirement;
    }
    return text;
}

Value office_record_source_sessions(const Value& record)
{
    static const std::string head = "本题为第";
    static const std::string tail = "次考试真题";
    const std::string text = base::member_text(record, "source_session");
    const std::size_t start = text.find(head);
    // The closing words are searched for only after the opening ones, so an earlier occurrence
    // cannot produce a negative length.
    const std::size_t end = start == std::string::npos ? start : text.find(tail, start + head.size());
    if (end != std::string::npos) {
        Value sessions = Value::list();
        std::string run;
        // The added blank ends the last run of digits. In "75、76" the separator stores 75, but 76
        // would be lost without a character after it.
        const std::string between = text.substr(start + head.size(), end - start - head.size()) + " ";
        // Scanning bytes works for UTF-8 text because the bytes of a multi-byte character never
        // fall in the range of the ASCII digits.
        for (const char c : between) {
            if (c >= '0' && c <= '9') {
                run += c;
            } else if (!run.empty()) {
                // A run too long for a session number is no session.
                if (run.size() <= 9)
                    sessions.append(Value(static_cast<std::int64_t>(std::stoll(run))));
                run.clear();
            }
        }
        // Once both phrases are found this list is final, even when it is empty; exam_sessions is
        // consulted only when the wording is absent.
        return sessions;
    }
    const Value* sessions = record.is_map() ? record.get("exam_sessions") : nullptr;
    return sessions && sessions->is_sequence() ? *sessions : Value::list();
}

} // namespace zedo::pages
