#pragma once

#include "mock_exam/ui/home_exam_start.h"

// What the subject home does for an Office exam (subjects 14 and 15) before its windows take over: at most one
// unfinished exam per user and subject, the paper selection, and the continuation of an unfinished attempt (or its
// automatic hand-in once its time is up) through the entry window.
namespace zedo::mock_exam {

/// The Office row of the home's exam kinds, which the composition root registers.
HomeExamKind office_home_exam_kind();

/// True when a new Office exam must not start (a damaged store or an unfinished attempt, both said in a box).
bool block_new_wps_exam_when_saved_attempt_exists(const HomeExamContext& context);
/// Opens the Office paper selection; its confirmation starts a new exam with that paper.
void open_wps_custom_dialog(const HomeExamContext& context);
/// Continues the user's unfinished Office attempt; true when an exam window opened (false also after an
/// automatic hand-in of an attempt whose time is up).
bool continue_wps_mock_exam(const HomeExamContext& context);

} // namespace zedo::mock_exam
