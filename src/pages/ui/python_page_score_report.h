#pragma once

#include <QFrame>
#include <functional>
#include <string>
#include <vector>

#include "subjects/python_scoring_core.h"

class QLabel;
class QListWidget;
class QTextEdit;

namespace zedo::shell {
class ScoringProgressBar;
}

namespace zedo::pages {

/// The heading of a score report.
struct ScoreReportContext {
    std::string subject_name;
    std::string type_title;
    std::string question_number;
};

/// The report of one scored programming question, filling the scoring window: the heading with the folder and
/// re-score actions, the overview with the score and its bar, the list of scoring points (all, or only those
/// to improve) and the selected point's requirement, standard and candidate texts. A missing action disables
/// its button; the rows are the report's own copy.
class PythonScoreReport : public QFrame {
    Q_OBJECT

public:
    PythonScoreReport(QWidget* window, std::vector<subjects::PythonScoringRow> rows, double total, double earned,
                      ScoreReportContext context, std::function<void()> on_folder, std::function<void()> on_rescore,
                      std::function<void()> on_close, const std::string& logo_path);

    /// Shows every point, or only those not passed and not ignored.
    void set_filter(bool only_open);
    /// Shows the point at that position of the list in the detail view.
    void select_row(int position);

    QLabel* score_label() const { return m_score; }
    QLabel* counts_label() const { return m_counts; }
    QLabel* subtitle_label() const { return m_subtitle; }
    QListWidget* point_list() const { return m_list; }
    QTextEdit* detail_view() const { return m_detail; }
    QWidget* action_button(const std::string& text) const;

private:
    QWidget* build_header(const ScoreReportContext& context, const std::string& logo_path);
    QWidget* build_overview(double total, double earned);
    QWidget* build_points();
    QWidget* build_footer();
    QWidget* action(QWidget* parent, const std::string& text, std::function<void()> command, bool primary);

    std::vector<subjects::PythonScoringRow> m_rows;
    std::vector<std::size_t> m_shown;
    std::function<void()> m_on_folder;
    std::function<void()> m_on_rescore;
    std::function<void()> m_on_close;
    std::map<std::string, QWidget*> m_actions;
    QLabel* m_score = nullptr;
    QLabel* m_counts = nullptr;
    QLabel* m_subtitle = nullptr;
    QListWidget* m_list = nullptr;
    QTextEdit* m_detail = nullptr;
};

} // namespace zedo::pages
