#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "base/value.h"
#include "pages/office/reference_score_text.h"
#include "ui_kit/score_presentation.h"

class QGridLayout;
class QLabel;
class QScrollArea;

namespace zedo::pages {

/// "评分" of the Microsoft Office pages: the classic grid with one group of rows per scoring rule, the header
/// line with the maximum and the earned score, and the candidate folder and re-score buttons.
class OfficeReferenceScoreWindow : public QWidget {
    Q_OBJECT

public:
    /// The nine fixed column widths (1005 in all).
    static const std::vector<int>& COLUMN_WIDTHS();

    /// `units_text` writes the units of a result and of groups without hundredths (default: units in hundredths).
    OfficeReferenceScoreWindow(QWidget* page, const base::Value& result, const base::Value& record,
                               ReferenceScoreText units_text = {});

    QLabel* heading() const { return m_heading; }
    QGridLayout* grid() const { return m_grid; }
    const std::vector<ui_kit::ReferenceScoreGroup>& groups() const { return m_groups; }
    /// The text of the cell whose top-left corner is at (row, column), or empty.
    std::string cell_text(int row, int column) const;

signals:
    void open_folder_requested();
    void rescore_requested();

private:
    void add_cell(int row, int column, int span_rows, int span_columns, const std::string& text, bool heading,
                  const std::string& colour, std::optional<Qt::Alignment> alignment = std::nullopt);

    std::vector<ui_kit::ReferenceScoreGroup> m_groups;
    QLabel* m_heading = nullptr;
    QScrollArea* m_canvas = nullptr;
    QWidget* m_grid_frame = nullptr;
    QGridLayout* m_grid = nullptr;
};

} // namespace zedo::pages
