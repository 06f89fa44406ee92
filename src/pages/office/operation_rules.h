#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "pages/office/reference_score_text.h"
#include "pages/office/sessions.h"
#include "wps_spreadsheet_scoring/answer_words.h"

// The rules of the office document pages that need no window: the constants a concrete page sets, its kind
// configuration and practice questions, the candidate-file checks, the error-dialog text and what a score
// records. The pages in pages/ui put them on screen.
namespace zedo::pages {

/// The class constants of one office document page.
struct OfficePageConstants {
    std::string section_code;
    std::string subject_title;
    std::string workspace_name;
    std::string record_key;
    std::string candidate_field;
    std::string candidate_label = "候选文件";
    std::string tool_id;
    bool auto_extract_on_missing_candidate = true;
    bool require_exact_candidate_case = false;
    long long total_questions = 19;
    long long total_score_units = 0;
    long long score_unit_divisor = 10;
    std::optional<long long> prompt_max_lines;
    std::string score_metric_uniform = "wps_office_operation_metric";
    std::string score_treeview_style = "WpsOfficeOperationScore.Treeview";
    std::string analysis = "按最终格式逐项评分。";
    std::string ready_hint = "素材已准备，请使用工具箱打开当前文件做题。";
    /// The session the page makes for a record (none: the page supplies its own).
    std::optional<OfficeSessionKind> session_kind;
    /// The candidate path is the session's own, not the folder joined with the candidate field.
    bool candidate_from_session = false;
    /// The program's name when the toolbox opens the candidate through the desktop's file association
    /// ("unsupported <name> tool: <id>" for another tool id); empty: a WPS program is started on it.
    std::string desktop_tool;
    /// Scores show in the classic reference grid instead of the dashboard.
    bool reference_score_grid = false;
    /// The text of a failed score before the error (empty: the base text with the subject title).
    std::string score_failure_text;
};

/// The constants with another section: its code is also the workspace name, and the record key is the code
/// followed by "_record".
OfficePageConstants office_constants_for_section(OfficePageConstants constants, const std::string& section);

/// The hint a question shows until its materials are ready.
inline constexpr const char* OFFICE_PROMPT_HINT = "请先抽取资源，再使用工具箱打开当前文档完成操作。";
/// The step panel's text for a question without practice steps.
inline constexpr const char* OFFICE_EMPTY_STEPS_TEXT = "本题暂无分步骤练习";

/// The base kind configuration of an office page showing `subset_size` questions (absent: the whole bank).
base::Value office_kind_config(const OfficePageConstants& constants, std::optional<std::size_t> subset_size);

/// The runtime bank of a section code: "spreadsheet", "presentation" or "word" by substring, in that order.
/// Raises SubjectIsolationError "operation section is not mapped: <code>".
std::string office_runtime_bank(std::string_view section_code);

/// The records at the given bank positions, in the order of the positions (all records without positions).
/// A position outside the bank raises ValueError.
base::Value office_records_subset(const base::Value& records, const std::optional<std::vector<std::size_t>>& indices);

/// The practice question of the record at list position `index` (from 0); the record travels under the
/// page's record key. Raises ValueError when `source_internal_id`, `materials_dir` or `full_answer_dir` is
/// missing.
base::Value office_question_from_record(std::size_t index, const base::Value& record,
                                        const OfficePageConstants& constants, const base::Value& kind_config,
                                        const std::string& candidate_folder);

/// The points of a practice step's `score_units` on a page of the divisor: whole points without decimals
/// (250 on 10 gives "25"), otherwise the shortest decimal (25 on 10 gives "2.5").
std::string office_step_score_text(const base::Value* score_units, long long divisor);

/// The record's candidate field without outer blanks. Raises ValueError "candidate record field is required:
/// <field>" when it is missing or empty.
std::string office_candidate_value(const base::Value& record, const std::string& field);

/// Whether the candidate file is ready: with exact case the parent folder must list the name in exact case and
/// the path must be a regular file that is no link; otherwise it must merely be a file.
bool office_candidate_file_is_ready(const std::filesystem::path& path, bool exact_case);
/// The error text of a candidate file that is not ready.
std::string office_candidate_file_error(const std::string& label, const std::filesystem::path& path, bool exact_case);

/// Refuses to hand a file to the desktop unless it is a regular office document inside the candidate folder:
/// no link, no path that leaves the folder once resolved, no executable or other kind of file. Raises
/// FileSystemError with the reason.
void require_openable_candidate(const std::filesystem::path& candidate_folder, const std::filesystem::path& path);

/// What the operation error dialog says.
struct OperationErrorText {
    std::string title;
    std::string body;
};

/// The text of an error of a file action: `question_number` is the current question's number (absent when
/// there is none); `legacy_label` is the older dialog's name for the path.
OperationErrorText office_operation_error_text(const std::string& action, const std::string& error,
                                               std::optional<long long> question_number, const std::string& path = {},
                                               const std::optional<std::string>& step_id = std::nullopt,
                                               const std::string& title = {},
                                               const std::optional<std::string>& legacy_label = std::nullopt);

/// What a score result records: whether it could be scored at all, whether it is complete and correct, and its
/// points and maximum.
struct OfficeScoreRecord {
    /// False when the result has no points to earn (no rules): such an answer is kept as answered, never correct.
    bool scorable = false;
    bool complete = false;
    bool correct = false;
    double score = 0;
    double max_score = 0;
};

/// The record of a result on a page of the divisor: scorable only when its maximum is above zero; correct only
/// when it is scorable, no row is incomplete and the earned units equal the maximum; points from
/// `earned_hundredths`/`max_hundredths` when the result carries them.
OfficeScoreRecord office_score_record(const base::Value& result, long long divisor);

/// The question state a scored result leaves: "answered" when nothing could be scored, else "correct" or "wrong".
std::string office_score_state(const OfficeScoreRecord& record);

/// The notice text of a result without points to earn.
inline constexpr const char* OFFICE_UNSCORABLE_TEXT = "本题暂无评分规则，答案已记为已作答，暂不能评分。";

/// "暂时无法完成{}评分，请先抽取资源并确认考生工作簿未损坏。\n\n{}" with the subject title and the error.
std::string office_score_failure_text(const std::string& subject_title, const std::string& error);

/// The documents a Microsoft Word question opens: each listed `candidate_documents` name that is an existing
/// file in the folder of the candidate document, once under case-insensitive comparison, in record order; the
/// candidate document alone when none is.
std::vector<std::filesystem::path> ms_word_documents_to_open(const base::Value& record,
                                                             const std::filesystem::path& candidate_document);

/// The header line "评分结束。本题满分{}分，考生得分{}分" of a result: the `earned_hundredths`/`max_hundredths` when
/// the result carries them, else its units through `units_text` (default: units in hundredths); the maximum in
/// fixed mode.
std::string reference_score_heading(const base::Value& result, const ReferenceScoreText& units_text = {});
/// The file-name line of the reference grid: "作答文件：" and the record's `candidate_documents` joined by "、",
/// else `reference_display_file`, `candidate_document`, `candidate_file` or "WORD.docx".
std::string reference_answer_file_line(const base::Value& record);

/// The label a subject-14 spreadsheet step shows: a trailing "[<points>分]" (with the blanks before it) is
/// removed when the points equal the step's units on the divisor exactly, since the step panel appends them.
std::string office_step_display_label(const std::string& label, const base::Value* score_units, long long divisor);

// The texts of a score row's answers live with the spreadsheet rules they mostly read.
using wps_spreadsheet_scoring::OFFICE_ANSWER_LEFT_OUT;
using wps_spreadsheet_scoring::office_answer_unbounded;
using wps_spreadsheet_scoring::office_report_result;
using wps_spreadsheet_scoring::office_report_row_texts;
using wps_spreadsheet_scoring::office_result_with_rule_answers;
using wps_spreadsheet_scoring::office_row_ordinal_text;
using wps_spreadsheet_scoring::office_row_candidate_answer_text;
using wps_spreadsheet_scoring::office_row_logic_text;
using wps_spreadsheet_scoring::office_row_standard_answer_text;
using wps_spreadsheet_scoring::office_standard_answer_has_words;
using wps_spreadsheet_scoring::office_standard_answer_text;

/// What a step asks for in the words of its rules: the requirements of the record's scoring rules of that step,
/// in rule order, joined by "，"; empty when no rule of the step has one. A presentation step's label names only
/// its knowledge point, its rules' requirements say what to do with which values.
std::string office_step_requirement_text(const base::Value& record, const std::string& step_id);

/// The exam sessions named by a presentation record's `source_session` ("本题为第75、76次考试真题" gives 75 and
/// 76), else its `exam_sessions`.
base::Value office_record_source_sessions(const base::Value& record);

} // namespace zedo::pages
