#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/python/hand_in.h"
#include "mock_exam/python/ui/choice_progress.h"
#include "mock_exam/python/ui/chrome.h"
#include "mock_exam/python/ui/header.h"
#include "mock_exam/python/ui/operation_page.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/control_page.h"

class QDialog;

// The Python mock exam (subject 66) from start to result: the control page bound to the Python paper, the
// choice section, the operation section with IDLE, the five-minute reminder, the asynchronous hand-in with its
// deadline-aware dialogs, and the Python result window over the subject home.
namespace zedo::mock_exam {

class ExamCanvasDialog;
class PythonExamHelpWindow;
class PythonFinalSubmissionDialog;
class PythonScoreResultWindow;
class PythonSubmissionView;

struct PythonExamOptions {
    std::function<double()> now; ///< the exam clock; default: the wall clock
    int poll_ms = 50;            ///< the hand-in's poll interval
    /// Answers the control page's yes/no questions (the choice entry); default: the exam's own confirmation.
    std::function<bool(const std::string& text)> confirm;
    /// Passed to every operation section: program start, folder open and error display (default: the system's).
    PythonOperationExamPage::Callbacks operation;
    /// Called with each review or confirmation dialog before it runs (tests answer it).
    std::function<void(ExamCanvasDialog&)> before_dialog;
};

class PythonMockExam : public QObject, public HandInScheduler {
    Q_OBJECT

public:
    /// Starts the exam over `home` (which is hidden while it runs). `config` is the subject's mock-exam
    /// configuration with the runtime keys (`_subject_runtime_catalog`, `_subject_content_root`, ...) and, from
    /// the entry screens or a continued attempt, `_mock_exam_prebuilt_paper`, `_mock_exam_admission_no`,
    /// `_mock_exam_resume_attempt_id` and `_mock_exam_deadline_at`.
    PythonMockExam(QWidget* home, const base::Value& user, const base::Value& subject, base::Value config,
                   std::shared_ptr<const ExamRepository> repository, PythonExamOptions options = {});
    ~PythonMockExam() override;

    MockExamControlPage& control() { return *m_control; }
    base::Value& config() { return m_config; }
    const ExamRepository& repository() const { return *m_repository; }
    PythonOperationExamPage* operation_page() const { return m_operation.data(); }
    PythonScoreResultWindow* result_window() const;
    PythonSubmissionView* view() const { return m_view.get(); }
    AsyncPythonSubmissionCoordinator* coordinator() const { return m_coordinator.get(); }
    QDialog* time_notice() const;

    /// The hand-in request of every exam window; gives the hand-in state.
    std::string request_submit(bool automatic);
    /// The five-minute reminder when it is due, shown over `parent` (default: the controller).
    void check_time_notice(QWidget* parent = nullptr);
    /// The header's read-only answer card of the controller or (`operation`) of the operation section; an open
    /// one is refreshed and raised instead. Null when the exam is closed or a hand-in runs or has finished.
    PythonExamProgressDialog* open_progress(bool operation = false);
    /// The help window over `parent`; an open one is raised instead. Errors are shown, the exam goes on.
    void open_help(QWidget* parent);
    /// The header's open read-only card, of the controller or the operation section.
    PythonExamProgressDialog* progress_card() const;
    /// The choice section's open answer card.
    PythonChoiceProgressDialog* choice_card() const;
    /// The title-bar buttons of the control page's controller, which the control page makes with the window;
    /// base::ValueError before the controller is shown.
    PythonControllerChrome& control_chrome();
    PythonExamHelpWindow* help_window() const;
    /// The control page's status-strip header (made when the controller is first shown).
    PythonExamTopBar* header() const { return m_header.get(); }

private:
    void after(int ms, std::function<void()> job) override;
    void report_callback_error(const std::string& message) override;
    double now() const;
    bool open_operation(std::int64_t index);
    bool finished() const;
    void state_changed(const std::string& state);
    void hide_layers();
    void attach_header(MockExamControlPage& page);
    void show_result(const base::Value& result, bool automatic);
    QWidget* front_window() const;

    QPointer<QWidget> m_home;
    base::Value m_user;
    base::Value m_config;
    std::shared_ptr<const ExamRepository> m_repository;
    PythonExamOptions m_options;
    std::unique_ptr<MockExamControlPage> m_control;
    QPointer<PythonOperationExamPage> m_operation;
    std::unique_ptr<PythonSubmissionView> m_view;
    std::unique_ptr<AsyncPythonSubmissionCoordinator> m_coordinator;
    /// Coordinators and views replaced while one of their dialogs may still be open.
    std::vector<std::unique_ptr<AsyncPythonSubmissionCoordinator>> m_retired;
    std::vector<std::unique_ptr<PythonSubmissionView>> m_retired_views;
    std::string m_restore_mode = "control";
    QPointer<QWidget> m_result;
    QPointer<QDialog> m_notice;
    PythonProgressHost m_control_host;
    PythonProgressHost m_operation_host;
    QPointer<QDialog> m_help;
    std::unique_ptr<PythonExamTopBar> m_header;
};

/// Starts a Python mock exam over a subject home; the exam lives as a child of the home (or until the
/// application ends when there is none).
PythonMockExam* start_python_mock_exam(QWidget* home, const base::Value& user, const base::Value& subject,
                                       base::Value config, std::shared_ptr<const ExamRepository> repository,
                                       PythonExamOptions options = {});

} // namespace zedo::mock_exam
