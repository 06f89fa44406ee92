#pragma once

#include <QDialog>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "base/value.h"
#include "mock_exam/submission.h"

namespace zedo::ui_kit {
class Canvas;
}

// The exam room's own hand-in dialogs for randomly drawn papers: the missing-files review, the answer-progress
// confirmation and the scoring progress. Each draws over the exam system's dialog screenshot; without it, the
// dialog draws the same screen itself (same geometry, click areas, texts and colours).
namespace zedo::mock_exam {

class ExamRepository;
class ExamFinishPage;

/// A borderless dialog made of one canvas: clicks are taken at release in canvas pixels, a press in the
/// 31-pixel title band drags the window, and a close request counts as cancel.
class ExamCanvasDialog : public QDialog {
    Q_OBJECT
public:
    /// Runs the dialog modally and gives the candidate's answer (false when the window went away).
    bool ask();
    bool answer() const { return m_answer; }
    ui_kit::Canvas* canvas() const { return m_canvas; }
    /// Handles a click as if released at (x, y) of the canvas.
    void click(double x, double y) { on_click(x, y); }

protected:
    ExamCanvasDialog(QWidget* parent, const QString& title, int width, int height, int lift);
    virtual void on_click(double x, double y) = 0;
    void finish(bool answer);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { finish(false); }

    ui_kit::Canvas* m_canvas = nullptr;
    bool m_answer = false;
    std::optional<QPoint> m_drag;
};

class MissingFilesDialog : public ExamCanvasDialog {
    Q_OBJECT
public:
    /// `rows` null computes them from the attempt without a work folder.
    MissingFilesDialog(QWidget* parent, const base::Value& attempt, const base::Value& rows = base::Value(),
                       std::function<void()> open_folder = {},
                       const std::optional<std::filesystem::path>& content_root = {});
    bool consent() const { return m_consent; }
    const base::Value& view() const { return m_view; }
    bool drew_screenshot() const { return m_screenshot; }

protected:
    void on_click(double x, double y) override;

private:
    void draw_rows();
    void draw_consent();

    base::Value m_view;
    std::function<void()> m_open_folder;
    int m_offset = 0;
    bool m_consent = false;
    bool m_screenshot = false;
};

class FinalSubmissionDialog : public ExamCanvasDialog {
    Q_OBJECT
public:
    FinalSubmissionDialog(QWidget* parent, const base::Value& attempt, const base::Value& answers,
                          const std::set<std::string>& marks, bool automatic = false,
                          const std::optional<std::filesystem::path>& work_folder = {},
                          const std::optional<std::filesystem::path>& content_root = {});
    const base::Value& view() const { return m_view; }
    bool drew_screenshot() const { return m_screenshot; }
    bool configured() const { return m_configured; }
    /// The scrolled list of groups of a configured paper, else null.
    ui_kit::Canvas* groups_canvas() const { return m_groups; }

protected:
    void on_click(double x, double y) override;

private:
    void draw_standard(bool with_picture);
    void draw_configured();

    base::Value m_view;
    bool m_screenshot = false;
    bool m_configured = false;
    ui_kit::Canvas* m_groups = nullptr;
};

/// The scoring-progress window: stays open while the finalizer runs and follows its question numbers.
class ScoringProgressDialog : public QDialog {
    Q_OBJECT
public:
    ScoringProgressDialog(QWidget* parent, const base::Value& attempt, std::int64_t number = 24, bool automatic = false,
                          const std::optional<std::filesystem::path>& content_root = {});
    /// Moves the window on to a question and lets the toolkit redraw at once.
    void set_current_number(std::int64_t number);
    const base::Value& view() const { return m_view; }
    bool drew_screenshot() const { return m_screenshot; }
    ui_kit::Canvas* canvas() const { return m_canvas; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    void draw_message();

    base::Value m_attempt;
    base::Value m_view;
    bool m_automatic = false;
    bool m_screenshot = false;
    int m_message = 0;
    ui_kit::Canvas* m_canvas = nullptr;
};

/// The hand-in view of randomly drawn papers: the dialogs above, then the finish page, whose button leads to
/// the result through the finish callback. The view must outlive its finish page (it lives with the window
/// that hands in).
class ReferenceSubmissionView : public SubmissionView {
public:
    using FinishCallback = std::function<void(const base::Value& result, bool automatic)>;
    using WorkFolder = std::function<std::optional<std::filesystem::path>()>;

    ReferenceSubmissionView(QWidget* parent, FinishCallback on_finish, const ExamRepository* repository = nullptr,
                            WorkFolder work_folder = {}, std::optional<std::filesystem::path> content_root = {});
    ~ReferenceSubmissionView() override;

    /// The attempt's work folder: the configured one (else the default Office workspace), the attempt's own
    /// folder below it when the attempt has a safe id.
    std::optional<std::filesystem::path> attempt_work_folder(const base::Value& attempt) const;

    std::optional<std::vector<std::string>> missing_exam_ids(const base::Value& attempt) override;
    std::optional<bool> has_missing_files(const base::Value& attempt) override;
    bool show_missing_files(const std::string& warning, const base::Value& attempt) override;
    bool show_final_confirm(const base::Value& attempt, bool automatic) override;
    void show_scoring(const base::Value& attempt, bool automatic) override;
    bool follows_scoring() const override { return true; }
    void update_scoring(std::int64_t number) override;
    void show_finish(const base::Value& result, bool automatic) override;
    bool show_score_result(const base::Value& result, bool automatic) override;
    void show_error(const std::string& message, std::function<void()> retry) override;

    ScoringProgressDialog* scoring_window() const { return m_scoring; }
    ExamFinishPage* finish_page() const;
    /// Called instead of the missing-files and confirmation dialogs when set (tests drive the dialogs).
    std::function<void(ExamCanvasDialog&)> before_dialog;

private:
    void close_scoring();

    QPointer<QWidget> m_parent;
    FinishCallback m_on_finish;
    const ExamRepository* m_repository;
    WorkFolder m_work_folder;
    std::optional<std::filesystem::path> m_content_root;
    base::Value m_attempt;
    QPointer<ScoringProgressDialog> m_scoring;
    std::int64_t m_start_number = 24;
    QPointer<QWidget> m_finish_page;
};

/// The hand-in view of papers in the application's own look: plain message boxes.
class MessageboxSubmissionView : public SubmissionView {
public:
    MessageboxSubmissionView(QWidget* parent, ReferenceSubmissionView::FinishCallback on_finish);
    bool show_missing_files(const std::string& warning, const base::Value& attempt) override;
    bool show_final_confirm(const base::Value& attempt, bool automatic) override;
    void show_scoring(const base::Value& attempt, bool automatic) override;
    void show_finish(const base::Value& result, bool automatic) override;
    bool show_score_result(const base::Value& result, bool automatic) override;
    void show_error(const std::string& message, std::function<void()> retry) override;

private:
    QPointer<QWidget> m_parent;
    ReferenceSubmissionView::FinishCallback m_on_finish;
};

} // namespace zedo::mock_exam
