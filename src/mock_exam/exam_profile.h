#pragma once

#include <cstdint>
#include <string_view>

#include "base/value.h"

// The numbering of an exam into sections and exam question numbers, shared by every exam window.
namespace zedo::mock_exam {

using base::Value;

/// An exam's shape: its length and total, its question counts, and the normalised sections (maps) with their
/// `start_number` and `end_number`.
struct ExamProfile {
    std::int64_t duration_minutes = 0;
    std::int64_t total_score = 0;
    std::int64_t question_count = 0;
    std::int64_t choice_count = 0;
    Value sections = Value::list();
};

/// The profile of a configuration or a frozen paper (both carry `sections`, `duration_minutes` and
/// `total_score`). Sections are numbered from 1 without gaps; a section with `section_score` but no
/// `score_each` gets the fraction `section_score / question_count`. Throws base::ValueError "%s must be a
/// positive integer" naming `question_count`, `score_each` or `section_score`.
ExamProfile build_exam_profile(const Value& config);

/// The zero-based index of the section's first question among the non-choice questions. Throws
/// base::KeyError for a code the profile lacks.
std::int64_t operation_start_index(const ExamProfile& profile, std::string_view section_code);

} // namespace zedo::mock_exam
