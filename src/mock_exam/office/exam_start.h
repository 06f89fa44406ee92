#pragma once

#include <cstdint>
#include <string>

#include "base/value.h"
#include "mock_exam/exam_kinds.h"

// The Office exam's row of the exam kinds: the start of an exam of subjects 14 and 15 in the Office shell (a paper
// frozen before, stored with a continued attempt or drawn from the Office banks, bound to the attempt store), the
// paper's check before the entry screens and before a saved attempt is continued.
namespace zedo::mock_exam {

/// The row the composition root registers for `ExamKind::office`.
ExamKindHooks office_exam_kind();

/// Whether a saved Office attempt can be continued: `expected_count` question ids and paper questions, a
/// complete paper of the subject (`subject_code` empty: the paper's own) whose `exam_id`s equal the ids in order.
bool valid_wps_attempt_snapshot(const Value& attempt, std::int64_t expected_count,
                                const std::string& subject_code = {}) noexcept;

} // namespace zedo::mock_exam
