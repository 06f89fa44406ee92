#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

// What the hand-in windows of a randomly drawn paper show, computed without windows: the finish screen, the
// missing-files review, the answer-progress confirmation and the scoring progress, and the detection of
// operation questions whose answer files are missing.
namespace zedo::mock_exam {

using base::Value;

/// The admission number the finish screen shows when the attempt names none.
inline constexpr const char* FINISH_DEFAULT_ADMISSION_NO = "1477999999010101";

/// {size, headline, admission_no, name, password, button_text} of the finish screen.
Value build_finish_view(const Value& attempt);

/// Whether the attempt's paper is an MS Office paper: subject "15" or any question of an "ms_" section.
bool is_ms_office_attempt(const Value& attempt);
/// Whether the paper is a configured Office paper: subject 14 or 15 (absent counts as 14) whose sections'
/// question counts are neither absent nor exactly 20, 1, 1, 1, 1, 1.
bool configured_office_counts(const Value& paper);
/// The label of a section code in the hand-in dialogs, empty for an unknown code.
std::string submission_section_label(const std::string& code);

/// The answer-progress view: title, items, total, answered, unanswered, marked, groups, confirm_text.
Value build_final_submission_view(const Value& attempt, const Value& answers, const std::set<std::string>& marks,
                                  const std::optional<std::filesystem::path>& work_folder);
/// The missing-files view: rows of [number, file names], title, height (629 for MS Office, else 653).
/// `rows` null computes them from the attempt without a work folder.
Value build_missing_files_view(const Value& attempt, const Value& rows = Value());
/// The scoring view: title, current number, message.
Value build_scoring_view(const Value& attempt, std::int64_t number = 24, bool automatic = false);
/// The number the scoring window starts at: 24, or the first operation question's for a configured Office paper
/// and for a Python paper.
std::int64_t scoring_start_number(const Value& attempt);

/// One missing-file row: the question's exam id and number and its missing paths (one per line).
struct MissingFileRow {
    std::string exam_id;
    std::int64_t number = 0;
    std::string filename;
};
/// The operation questions handed in without their answer files, in paper order.
std::vector<MissingFileRow> missing_file_rows(const Value& attempt,
                                              const std::optional<std::filesystem::path>& work_folder = {});
std::vector<std::pair<std::int64_t, std::string>>
missing_files_from_attempt(const Value& attempt, const std::optional<std::filesystem::path>& work_folder = {});
std::vector<std::string> missing_exam_ids_from_attempt(const Value& attempt,
                                                       const std::optional<std::filesystem::path>& work_folder = {});

} // namespace zedo::mock_exam
