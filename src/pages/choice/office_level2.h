#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "pages/choice/practice.h"

// The Office level-2 choice questions: the public-foundation bank together with the vetted Office questions
// whose options may earn part of the score, and the answer lines and partial answers they bring.
namespace zedo::pages {

/// The chapters a subject-65 choice page keeps; the last three are the vetted Office chapters.
inline constexpr const char* OFFICE_PUBLIC_CHAPTER = "公共基础";
bool is_office_vetted_chapter(const std::string& chapter);

/// The bank with only the records whose trimmed `chapter` is the public chapter or a vetted Office chapter.
Value office_level2_choice_bank(const Value& bank);

/// Adds `standard_order` or `standard_score_lines` of a record, with its `observed_option_scores`.
void add_office_scoring_fields(const Value& record, base::Map& question);

/// Whether the question carries observed option scores (it has official answer lines).
bool has_observed_scores(const Value& question);

/// The official answer lines as (bank letter, points as stored): `standard_score_lines` when present, else the
/// letters of `standard_order` with their observed scores.
std::vector<std::pair<std::string, Value>> office_answer_lines(const Value& question);

/// The answer label: one "选{}得{}分" line per official answer line, with the shown letters.
std::string office_answer_label(const ChoicePractice& practice);

/// The observed score of a bank letter, when it has one.
std::optional<double> observed_score(const Value& question, const std::string& bank_letter);

/// How a click on an option of a vetted question is graded.
enum class OfficeAnswerKind {
    Base,    ///< the ordinary answer step applies
    Ignored, ///< the letter has no observed score: nothing happens
    Partial, ///< the option earns part of the score
};
struct OfficeAnswer {
    OfficeAnswerKind kind = OfficeAnswerKind::Base;
    ChoiceAnswer answer;     ///< filled for a partial answer
    std::string points_text; ///< the earned points as stored
};
/// Grades display letter `letter` of the shown question; a partial answer also updates the model (answer,
/// selected bank letter, state "wrong").
OfficeAnswer office_choice_answer(ChoicePractice& practice, const std::string& letter);

} // namespace zedo::pages
