#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zedo::subjects {

class PointCard;
class ProgressStrip;
class ReportButton;
class ReportTextBox;

/// The page's side of a score report: what it shows and the three actions it offers. A missing action
/// disables its button.
struct PythonScoreReportInput {
    base::Value rows = base::Value::list(); ///< PythonScoringRow maps, in scoring order
    base::Value total;                      ///< the question's score
    base::Value earned;                     ///< the student's score
    base::Value context = base::Value::map(); ///< optional `subject_name`, `type_title`, `question_number`
    std::function<void()> on_folder;
    std::function<void()> on_rescore;
    std::function<void()> on_close;
    QString logo_path; ///< an optional logo image; one that cannot be read is left out
};

/// The read-only practice score report of a programming question: the score, a progress bar, a filterable list
/// of scoring-point cards and an inspector with a point's requirement, expected answer and the student's output.
/// It fills the window it is built in and owns only its widgets. Indices always refer to the input row order.
class PythonScoreReport : public QFrame {
    Q_OBJECT

public:
    PythonScoreReport(QWidget* window, PythonScoreReportInput input);

    /// Selects the row at `index` of the input rows; an index that is not visible is ignored.
    void select_point(std::size_t index);
    /// "all" shows every card, "review" the rows that need review; any other mode throws base::ValueError.
    void filter_points(const std::string& mode);

    std::optional<std::size_t> selected_index() const { return m_selected; }
    const std::vector<std::size_t>& visible_indices() const { return m_visible; }
    const std::string& filter_mode() const { return m_filter_mode; }
    const std::vector<PointCard*>& cards() const { return m_cards; }

    /// Texts as shown, for the page's tests and the report's own.
    QString summary_text() const;
    QString count_text() const;
    QString inspector_title() const;
    QString inspector_status() const;
    QString empty_state_text() const;
    bool empty_state_visible() const;
    std::string requirement_text() const;
    std::string standard_text() const;
    std::string candidate_text() const;
    ReportButton* folder_button() const { return m_folder_button; }
    ReportButton* rescore_button() const { return m_rescore_button; }
    ReportButton* close_button() const { return m_close_button; }
    ReportButton* filter_button(bool review) const { return review ? m_review_button : m_all_button; }
    ProgressStrip* progress() const { return m_progress; }
    bool has_logo() const { return m_has_logo; }
    QScrollArea* list_view() const { return m_list_view; }

protected:
    /// Mouse-wheel steps over the point list scroll it by whole units (a tenth of the view's height).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_header();
    QWidget* build_overview();
    QWidget* build_footer();
    QWidget* build_body();
    QWidget* build_point_list();
    QWidget* build_inspector();
    void show_nothing_selected();
    void move_selection(int step);
    void repaint_cards();
    void reveal_selected();

    PythonScoreReportInput m_input;
    std::optional<std::size_t> m_selected;
    std::vector<std::size_t> m_visible;
    std::string m_filter_mode = "all";
    std::vector<PointCard*> m_cards;
    bool m_has_logo = false;
    QLabel* m_summary = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_inspector_title = nullptr;
    QLabel* m_inspector_status = nullptr;
    QLabel* m_empty_state = nullptr;
    QVBoxLayout* m_card_layout = nullptr;
    QScrollArea* m_list_view = nullptr;
    ProgressStrip* m_progress = nullptr;
    ReportButton* m_folder_button = nullptr;
    ReportButton* m_rescore_button = nullptr;
    ReportButton* m_close_button = nullptr;
    ReportButton* m_all_button = nullptr;
    ReportButton* m_review_button = nullptr;
    ReportTextBox* m_requirement = nullptr;
    ReportTextBox* m_standard = nullptr;
    ReportTextBox* m_candidate = nullptr;
    // The scroll that shows the selected card waits for the toolkit to be idle; a newer request replaces it.
    QTimer m_reveal;
};

} // namespace zedo::subjects
