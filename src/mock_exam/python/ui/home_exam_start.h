#pragma once

#include "mock_exam/ui/home_exam_start.h"

// What the subject home does for a Python exam (subject 66) before its windows take over: one unfinished exam at a
// time, which a new start continues instead, the paper of chosen sets, and the continuation of an unfinished
// attempt straight into its controller.
namespace zedo::mock_exam {

/// The Python row of the home's exam kinds, which the composition root registers with the Python exam.
HomeExamKind python_home_exam_kind();

/// Continues the user's unfinished Python attempt (subject 66) with its frozen paper, deadline and answers,
/// straight into its controller; a hand-in whose program ended is finished at once. True when the exam opened.
/// Failures are shown in "继续考试"; the attempt stays stored.
bool continue_python_mock_exam(const HomeExamContext& context);

} // namespace zedo::mock_exam
