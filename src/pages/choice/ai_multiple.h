#pragma once

#include <set>
#include <string>

#include "base/value.h"
#include "pages/choice/practice.h"

// The multiple-choice questions of the AI subject: answers are toggled, and only grading judges them, with the
// full score for the exact set, 1 point for a correct partial set and 0 otherwise.
namespace zedo::pages {

/// The bank with its `multiple_choice_questions` as the choice records.
Value ai_multiple_choice_bank(const Value& bank);

/// Sets `type` "多项选择题" and copies the record's `answer_text`.
void add_ai_multiple_fields(const Value& record, base::Map& question);

/// "选{}得{}分" with the shown letters of the correct options, sorted and unseparated.
std::string ai_multiple_answer_label(const ChoicePractice& practice);

/// The record's `answer_text` with the letters after every "选" rewritten to the shown letters, sorted.
std::string ai_multiple_explanation(const ChoicePractice& practice);

/// The bank letters of the toggled display letters, sorted.
std::set<std::string> ai_bank_letters(const ChoicePractice& practice, const std::set<std::string>& shown_letters);

/// Letters joined by `separator`, in set order.
std::string join_letters(const std::set<std::string>& letters, const std::string& separator);

/// The question's score, 3 when it has none.
double ai_multiple_score(const Value& question);

/// The outcome of grading one multiple-choice question.
struct AiMultipleGrade {
    double earned = 0;
    bool correct = false;
};
/// Exact set: the question's score (default 3); a non-empty proper subset: 1; otherwise 0.
AiMultipleGrade grade_ai_multiple(const Value& question, const std::set<std::string>& bank_letters);

/// Points as a whole number when whole ("3", "0.5").
std::string points_text(double points);
/// Points in decimal form ("3.0", "0.5").
std::string decimal_points_text(double points);

} // namespace zedo::pages
