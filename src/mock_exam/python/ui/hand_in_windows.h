#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "base/value.h"
#include "mock_exam/ui/submission_dialogs.h"

// The hand-in windows of the Python exam: the missing-programs review and the answer-progress confirmation,
// both giving way to the exam deadline (at the deadline they answer "go on" by themselves), the view that the
// asynchronous coordinator drives, and the five-minute reminder.
namespace zedo::mock_exam {

class PythonProgressCard;

/// Runs a check every min(200, milliseconds left) until the deadline; at the deadline it calls `reached`.
class DeadlineWatch : public QObject {
    Q_OBJECT
public:
    DeadlineWatch(QObject* owner, double deadline, std::function<double()> now, std::function<void()> reached,
                  std::function<void()> between = {});

private:
    void check();

    double m_deadline;
    std::function<double()> m_now;
    std::function<void()> m_reached;
    std::function<void()> m_between;
    QTimer m_timer;
};

/// The missing-files review of the Python exam: the standard review, kept above other windows, that answers
/// true at the deadline without the candidate's consent.
class PythonMissingFilesDialog : public MissingFilesDialog {
    Q_OBJECT
public:
    PythonMissingFilesDialog(QWidget* parent, const base::Value& attempt, const base::Value& rows,
                             std::function<void()> open_folder, const std::optional<std::filesystem::path>& content_root,
                             std::function<double()> now);
};

/// The answer-progress card as the final confirmation: the card of the choice section with the paper's groups,
/// the numbers coloured by answer and file progress (they do nothing when clicked), and the footer with the
/// view's confirm text, "确认" and "取消". It refreshes from the files at most once a second while open and
/// answers true at the deadline.
class PythonFinalSubmissionDialog : public ExamCanvasDialog {
    Q_OBJECT
public:
    PythonFinalSubmissionDialog(QWidget* parent, const base::Value& attempt, const ExamRepository& repository,
                                std::optional<std::filesystem::path> candidate_root, std::function<double()> now,
                                const std::optional<std::filesystem::path>& content_root = {});
    const base::Value& view() const { return m_view; }
    PythonProgressCard& card() const { return *m_card; }
    /// The card's height: its bottom plus the 96-pixel footer.
    int card_height() const;
    /// Re-reads answers, marks and files and shows them.
    void refresh();

protected:
    /// A click at a card point: the footer's buttons.
    void on_click(double x, double y) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    base::Value m_attempt;
    const ExamRepository& m_repository;
    std::optional<std::filesystem::path> m_candidate_root;
    std::function<double()> m_now;
    base::Value m_view;
    PythonProgressCard* m_card = nullptr;
    double m_drawn_at = 0;
};

/// The view of the Python hand-in: the missing-programs checks of the numbered folders, the deadline-aware
/// dialogs, the scoring window from the first program question, then the finish page and the result.
class PythonSubmissionView : public ReferenceSubmissionView {
public:
    PythonSubmissionView(QWidget* parent, FinishCallback on_finish, const ExamRepository& repository,
                         std::optional<std::filesystem::path> candidate_root,
                         std::optional<std::filesystem::path> content_root, std::function<double()> now);

    std::optional<std::vector<std::string>> missing_exam_ids(const base::Value& attempt) override;
    std::optional<bool> has_missing_files(const base::Value& attempt) override;
    bool show_missing_files(const std::string& warning, const base::Value& attempt) override;
    bool show_final_confirm(const base::Value& attempt, bool automatic) override;
    void show_scoring(const base::Value& attempt, bool automatic) override;
    /// Moves the scoring window on, ignoring numbers outside 1 to the attempt's question count.
    void update_scoring(std::int64_t number) override;

private:
    std::int64_t m_question_count = 0;
    QPointer<QWidget> m_parent;
    const ExamRepository& m_repository;
    std::optional<std::filesystem::path> m_candidate_root;
    std::optional<std::filesystem::path> m_content_root;
    std::function<double()> m_now;
};

/// The five-minute reminder "考试时间仅剩5分钟，请抓紧时间作答。": shown at once, not waited for; it closes
/// itself once `finished` answers true (checked every 250 ms).
QDialog* show_python_time_notice(QWidget* parent, std::function<bool()> finished = {});

} // namespace zedo::mock_exam
