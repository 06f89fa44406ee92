#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "pages/office/operation_rules.h"
#include "ui_kit/score_presentation.h"

class QLabel;
class QTreeWidget;

namespace zedo::pages {

/// "评分": the score report of an office document question or step: the earned and maximum score with a progress
/// ring, the counts of correct, wrong and incomplete rows, the filterable table of the scoring rows and the
/// detail panel of the selected row.
class OfficeScoreWindow : public QWidget {
    Q_OBJECT

public:
    OfficeScoreWindow(QWidget* page, const OfficePageConstants& constants, const base::Value& result, bool correct,
                      std::size_t position, const std::optional<std::string>& step_id);

    /// Shows the rows of a status ("all", "correct", "wrong", "incomplete") and the first of them.
    void apply_filter(const std::string& status);
    /// Shows the details of the shown row at `index` (none: the empty state).
    void show_row(std::optional<std::size_t> index);
    /// Closes the window and asks the page to score again.
    void rescore();

    const std::string& active_filter() const { return m_filter; }
    const ui_kit::OfficeScoreDashboardModel& model() const { return m_model; }
    QTreeWidget* table() const { return m_table; }
    QLabel* heading() const { return m_heading; }
    QLabel* subtitle() const { return m_subtitle; }
    QLabel* detail_title() const { return m_detail_title; }
    QLabel* status_pill() const { return m_pill; }
    /// The four detail values in order: 评分要求, 标准答案, 考生答案, 判断逻辑.
    const std::vector<QLabel*>& detail_values() const { return m_values; }
    /// The filter buttons' texts in order.
    std::vector<std::string> filter_texts() const;
    /// The filter button of a status.
    QWidget* filter_button(const std::string& status) const;
    /// The earned score text and "/ max 分" shown in the ring.
    std::pair<std::string, std::string> ring_texts() const;

signals:
    void open_folder_requested();
    void rescore_requested();

private:
    QWidget* build_summary();
    QWidget* build_details();
    void refresh_filter_buttons();

    base::Value m_result;
    ui_kit::OfficeScoreDashboardModel m_model;
    bool m_correct = false;
    std::string m_filter = "all";
    std::vector<base::Value> m_rows;
    QLabel* m_heading = nullptr;
    QLabel* m_subtitle = nullptr;
    QTreeWidget* m_table = nullptr;
    QLabel* m_pill = nullptr;
    QLabel* m_detail_title = nullptr;
    std::vector<QLabel*> m_values;
    std::vector<std::pair<std::string, QWidget*>> m_filter_buttons; ///< status and the holder of its button
    std::vector<QWidget*> m_filter_widgets;                         ///< the current buttons, in that order
    QWidget* m_ring = nullptr;
};

} // namespace zedo::pages
