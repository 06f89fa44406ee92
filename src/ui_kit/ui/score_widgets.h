#pragma once

#include <QFrame>
#include <string>
#include <vector>

class QBoxLayout;
class QGridLayout;
class QScrollArea;
class QScrollBar;

namespace zedo::ui_kit {

/// Puts the title on the left (with a right margin) and the score group on the right of a row.
void pack_scoring_summary(QBoxLayout* row, QWidget* title, QWidget* score_group, int title_right_margin = 12);

/// The score badge of the Python and network score windows: "考生得分 ", the points ("%g") and " 分" in the result
/// colour on `primary_soft`, with inner padding (12, 6) unless given. The frame is not placed in any layout.
QFrame* create_score_result_badge(QWidget* parent, double earned_points, const std::string& result_colour,
                                  int padding_x = 12, int padding_y = 6);

/// Lays out the score card and the metric cards of an office score window in one row of the container: the score
/// card at least `score_width` wide without stretch, the metric cards sharing the rest equally. The container
/// keeps its own size. Returns the grid.
QGridLayout* layout_wps_office_operation_score_cards(QWidget* container, QWidget* score_card,
                                                     const std::vector<QWidget*>& metric_cards, int score_width = 344,
                                                     const std::string& uniform_group = "wps_office_operation_metric");
QGridLayout* layout_wps_word_score_cards(QWidget* container, QWidget* score_card,
                                         const std::vector<QWidget*>& metric_cards, int score_width = 344);

/// The vertically scrolling detail panel of an office score window.
struct ScoreDetailPanel {
    QWidget* body = nullptr;        ///< Callers fill it with their row widgets; it takes the view's width.
    QScrollArea* canvas = nullptr;  ///< The scrolling view, in `panel_soft`, filling the parent on the left.
    QScrollBar* scroll_bar = nullptr; ///< 10 pixels wide, on the right.
};
ScoreDetailPanel create_wps_office_operation_score_detail_panel(QWidget* parent);
ScoreDetailPanel create_wps_word_score_detail_panel(QWidget* parent);

} // namespace zedo::ui_kit
