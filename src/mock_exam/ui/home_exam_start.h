#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/mock_exam_entry.h"
#include "mock_exam/ui/exam_launch.h"
#include "shell/home_routing.h"
#include "shell/subject_runtime.h"

// What the subject home does before the exam windows take over: at most one unfinished exam per user and
// subject, a new exam with a drawn or an assembled paper, the continuation of an unfinished Office attempt
// (or its automatic hand-in once its time is up) through the entry window, and the continuation of an unfinished
// Python attempt straight into its controller.
namespace zedo::mock_exam {

struct HomeExamContext {
    QPointer<QWidget> home;
    const shell::SubjectRuntimeHolder* runtime = nullptr;
    shell::SubjectIdentity subject;
    Value user = Value::map();
    ExamLaunch launch = default_exam_launch();
    /// Merges the server's mock-exam settings; default: `resolve_template`.
    std::function<Value(const Value& config, const std::string& subject_code)> resolve;
};

/// The user map of the exam from the home's cached profile (phone, nickname, name, email).
Value exam_user(const std::string& phone, const Value& profile);

/// True when a new Office exam must not start (a damaged store or an unfinished attempt, both said in a box).
bool block_new_wps_exam_when_saved_attempt_exists(const HomeExamContext& context);
/// Starts a new exam, with a paper the candidate assembled when given; failures are shown in "模拟考试".
MockExamOpenResult open_new_mock_exam(const HomeExamContext& context, const std::optional<Value>& prebuilt_paper = {});
/// Opens the Office paper selection; its confirmation starts a new exam with that paper.
void open_wps_custom_dialog(const HomeExamContext& context);
/// Continues the user's unfinished Office attempt; true when an exam window opened (false also after an
/// automatic hand-in of an attempt whose time is up).
bool continue_wps_mock_exam(const HomeExamContext& context);

/// Continues the user's unfinished Python attempt (subject 66) with its frozen paper, deadline and answers,
/// straight into its controller; a hand-in whose program ended is finished at once. True when the exam opened.
/// Failures are shown in "继续考试"; the attempt stays stored.
bool continue_python_mock_exam(const HomeExamContext& context);

/// Performs a mock-exam route of the home; true when an exam window opened. Subject 66 is refused with a
/// message box until its exam is registered (`set_python_exam_starter`).
bool run_home_mock_action(const HomeExamContext& context, shell::MockAction action);

} // namespace zedo::mock_exam
