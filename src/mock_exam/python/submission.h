#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"
#include "mock_exam/submission_views.h"

// The candidate-folder checks of the Python exam: where an attempt's admission folder is, which answer files
// each program question expects, which of them are missing, and the answer-progress view that counts a program
// question as answered once a file of its numbered folder differs from the laid-out materials. Nothing here
// creates, copies or changes a file.
namespace zedo::mock_exam {

using base::Value;

/// The admission number of an attempt: the metadata's `admission_no`, else the attempt's, else the default.
std::string python_admission_no(const Value& attempt);

/// The attempt's admission folder under `candidate_root` (default: `default_candidate_root()`); the root itself
/// when its last component already is the admission number. base::ValueError "准考证号不是安全的路径组件" for an
/// admission number other than ASCII letters, digits, "_" and "-".
std::filesystem::path python_candidate_folder(const Value& attempt,
                                              const std::optional<std::filesystem::path>& candidate_root = {});

/// The answer files a program question expects in `folder`: its scoring points' safe target files, else the
/// ".py" names its texts mention, else the default name of its number.
std::vector<std::string> python_expected_files(const Value& question, std::int64_t number,
                                               const std::filesystem::path& folder);

/// The program questions (not "pending") whose expected files are missing, in paper order.
std::vector<MissingFileRow> python_missing_operation_rows(
    const Value& attempt, const std::optional<std::filesystem::path>& candidate_root = {});

/// The answer-progress view (`build_final_submission_view` without work folder) with the program questions'
/// `answered` taken from their folders' files and the counts, confirm text and groups to match.
Value build_python_final_submission_view(const Value& attempt, const Value& answers,
                                         const std::set<std::string>& marks,
                                         const std::optional<std::filesystem::path>& candidate_root = {});

/// One group of the answer-progress card.
struct PythonProgressGroup {
    std::string code;
    std::string title;
    std::vector<std::int64_t> numbers;
    int y = 0; ///< the group's top line on the card
};

/// The card's groups, one per paper section (the default four without sections), and the content bottom.
struct PythonProgressLayout {
    std::vector<PythonProgressGroup> groups;
    int bottom = 432;
};
PythonProgressLayout python_progress_groups(const Value& paper = Value());

} // namespace zedo::mock_exam
