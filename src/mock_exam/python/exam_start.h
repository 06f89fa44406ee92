#pragma once

#include "mock_exam/exam_kinds.h"
#include "mock_exam/exam_start.h"

// The start of a Python exam (subject 66): the paper frozen before or drawn now, the attempt created or
// continued, the numbered program folders laid out once per attempt with their baselines, and the exam keys
// published into the shared configuration.
namespace zedo::mock_exam {

/// The row the composition root registers for `ExamKind::python`: the binder, the entry preparer, the paper's
/// check before a saved attempt is continued and the choice items of the frozen paper.
ExamKindHooks python_exam_kind();

/// Binds a subject-66 exam; the binder of the Python kind. Throws ExamStartError and the
/// paper, store and folder errors.
ExamStartResult bind_python_exam(Value& config, const ExamStartContext& context);

/// Freezes the paper of a new subject-66 exam into the configuration while the entry window loads: the given
/// `_mock_exam_prebuilt_paper`, else the paper of `_mock_exam_custom_question_ids` or a drawn one (a continued
/// exam must bring its own). The configuration takes the paper's sections, length and points. Throws the
/// paper's errors; the entry preparer of the Python kind.
void prepare_python_entry_paper(Value& config);

/// The configuration keys that continue a saved subject-66 attempt without the entry screens: the resume and
/// attempt ids, its paper as the prebuilt paper, its question ids, deadline and admission number, and the
/// exam-room look.
Value python_continue_keys(const Value& attempt);

} // namespace zedo::mock_exam
