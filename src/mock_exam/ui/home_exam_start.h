#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_kinds.h"
#include "mock_exam/mock_exam_entry.h"
#include "mock_exam/ui/exam_launch.h"
#include "shell/home_routing.h"
#include "shell/subject_runtime.h"

// What the subject home does before the exam windows take over: a new exam with a drawn or an assembled paper
// through the entry window, and the home's mock-exam routes. What a kind does its own way (at most one unfinished
// exam per user and subject, continuing an unfinished attempt, its paper selection) comes from its row of the
// home's exam kinds, which the kinds' families fill (the Office and the Python exams) and the composition root
// registers.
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

/// Starts a new exam, with a paper the candidate assembled when given; failures are shown in "模拟考试".
MockExamOpenResult open_new_mock_exam(const HomeExamContext& context, const std::optional<Value>& prebuilt_paper = {});

/// What a kind does its own way at the home; every member is optional.
struct HomeExamKind {
    /// Runs before a new exam of the kind; a result ends the start there (an unfinished attempt blocks it, or is
    /// continued instead).
    std::function<std::optional<MockExamOpenResult>(const HomeExamContext& context)> before_new;
    /// The configuration of a new exam in the kind's own sections.
    std::function<Value(const Value& config)> new_config;
    /// Continues the user's unfinished attempt; true when an exam window opened.
    std::function<bool(const HomeExamContext& context)> resume;
    /// Opens the kind's paper selection; its confirmation starts a new exam with that paper.
    std::function<void(const HomeExamContext& context)> custom;
};
/// Registers a kind's row (an empty row removes it); the Office row serves subjects 14 and 15, the Python row
/// subject 66.
void set_home_exam_kind(ExamKind kind, HomeExamKind hooks);

/// Performs a mock-exam route of the home; true when an exam window opened. Subject 66 is refused with a
/// message box until its exam is registered (`set_python_exam_starter`); the Office and Python routes to continue
/// an attempt or to select a paper go to their kind's row (nothing opens without one).
bool run_home_mock_action(const HomeExamContext& context, shell::MockAction action);

// What the home starts of the kinds share.
namespace home_start {

/// The home hides while the exam runs; the exam windows bring it back.
class HomeParent : public MockExamParent {
public:
    explicit HomeParent(QWidget* home) : m_home(home) {}
    void withdraw() override
    {
        if (m_home)
            m_home->hide();
    }

private:
    QPointer<QWidget> m_home;
};

/// A message box over the home: an error or an information.
void box(const HomeExamContext& context, bool error, const char* title, const std::string& text);
/// The context's subject code, else `fallback`.
std::string code_of(const HomeExamContext& context, const char* fallback);
/// Whether an attempt is still to be finished ("in_progress", "expired" or "submitting").
bool unfinished(const Value& attempt);
/// The launch's clock, else the wall clock.
double now_of(const HomeExamContext& context);
/// The launch's attempt store.
const ExamRepository& store_of(const HomeExamContext& context);
/// The context with a store on the default database and `resolve_template` where it has none.
HomeExamContext filled(HomeExamContext context);
/// The subject's mock-exam block of the runtime catalogue (empty when it has none) with the runtime keys.
Value exam_config(const HomeExamContext& context, Value& catalog);
/// The subject's content root when the home has a runtime.
std::optional<std::filesystem::path> content_root_of(const HomeExamContext& context);

/// What a "submitting" attempt's reservation turned out to be when the candidate asks to continue.
enum class HandInClaim {
    none,      ///< the attempt was not reserved
    running,   ///< a hand-in still runs: nothing is released
    stale,     ///< its holder still runs, but nothing changed for an hour: released, the exam goes on
    abandoned, ///< its holder is gone: released, the hand-in is finished at once
};

/// Gives a "submitting" attempt's reservation back unless a hand-in still runs (which a box says) and reads the
/// attempt again.
HandInClaim release_for_continue(const HomeExamContext& context, Value& attempt);

} // namespace home_start

} // namespace zedo::mock_exam
