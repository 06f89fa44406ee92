#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"

// The questions of the exam windows as items: choice items from the subject catalogue or a frozen Office
// paper, the operation items of a catalogue paper, and the counts of the answer sheet.
namespace zedo::mock_exam {

using base::Value;

/// Choice items of the catalogue's `python_question_bank`: the first `count` usable records, or, with
/// `question_ids`, the records of those ids in their order (unknown ids dropped).
Value build_choice_questions(const Value& catalog, std::int64_t count = 40,
                             const std::optional<std::vector<std::string>>& question_ids = std::nullopt);

/// Choice items of a frozen Office paper: its ready choice questions in paper order.
Value build_snapshot_choice_questions(const Value& paper);

/// The six operation items of a catalogue paper (numbers 41 to 46). With `question_ids` each position takes the
/// record of its bank with that id; without, the first records of each bank. `content_root` locates the
/// questions' pictures (none: no pictures are listed).
Value build_operation_items(const Value& catalog,
                            const std::optional<std::vector<std::string>>& question_ids = std::nullopt,
                            const std::optional<std::filesystem::path>& content_root = std::nullopt);

/// The pictures of an operation question: the image files (.png, .jpg, .jpeg, .bmp, .gif) in
/// `assets/<folder>/<id>/images` under the content root, by file name. None for an id that is no plain folder
/// name, or when the folder is missing.
Value question_picture_paths(const std::filesystem::path& content_root, const std::string& folder,
                             const std::string& id);

/// Answered and unanswered counts of a list of items against an answer map.
struct ChoiceProgress {
    std::int64_t total = 0;
    std::int64_t answered = 0;
    std::int64_t unanswered = 0;
    bool operator==(const ChoiceProgress&) const = default;
};
ChoiceProgress calculate_progress(const Value& items, const Value& answers);

struct AnswerSheetSummary {
    std::int64_t total = 0;
    std::int64_t answered = 0;
    std::int64_t unanswered = 0;
    std::int64_t marked = 0;
    bool operator==(const AnswerSheetSummary&) const = default;
};
/// The total is the larger of the item count and `total_questions`; marks are counted as distinct ids.
AnswerSheetSummary answer_sheet_summary(std::int64_t total_questions, const Value& items, const Value& answers,
                                        const std::set<std::string>& marks);
/// The summary line of the answer sheet.
std::string answer_sheet_summary_text(const AnswerSheetSummary& summary);

/// The groups of the Office answer sheet: {title, numbers} per numbered section.
struct AnswerSheetGroup {
    std::string title;
    std::vector<std::int64_t> numbers;
    bool operator==(const AnswerSheetGroup&) const = default;
};
std::vector<AnswerSheetGroup> wps_answer_sheet_groups(const Value& sections);

} // namespace zedo::mock_exam
