#pragma once

#include "mock_exam/exam_kinds.h"

// The catalogue paper's row of the exam kinds: an exam of a subject other than 14, 15 and 66 draws its 40 choice
// and 6 operation questions from the catalogue's Python bank (or takes the chosen ones), re-uses an unfinished
// attempt and lays out the candidate's folders for the operation items.
namespace zedo::mock_exam {

/// The row the composition root registers for `ExamKind::catalogue`.
ExamKindHooks catalogue_exam_kind();

} // namespace zedo::mock_exam
