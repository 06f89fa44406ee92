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
// (or its automatic hand-in once its time is up), all through the entry window.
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

/// Subject 66's home actions, registered by the Python exam: "new", "custom" or "resume"; answers whether an
/// exam window opened. Without one the Python kind is refused with a message box.
using PythonHomeExam = std::function<bool(const HomeExamContext& context, const std::string& action)>;
void set_python_home_exam(PythonHomeExam handler);

/// Performs a mock-exam route of the home; true when an exam window opened.
bool run_home_mock_action(const HomeExamContext& context, shell::MockAction action);

} // namespace zedo::mock_exam
