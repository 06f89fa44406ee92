/*
 * Shows one scoring result as a classic nine-column table in a separate window. The constructor
 * turns the result into groups once and lays them out from the top; nothing is refreshed later, so
 * a new score needs a new window. Each group takes one or more grid rows: its number, scores,
 * logic and result span them all, while its details fill the columns between, one per row. Both
 * buttons only emit signals and leave the work to whoever is connected. Cells are named by grid
 * position, which is how their text is read back.
 */
#include "pages/office/ui/reference_score_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "pages/office/operation_rules.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;

namespace {

QString css(const std::string& token)
{
    return QString::fromStdString(color(token));
}

// Makes a button of fixed width whatever its text.
QPushButton* classic_button(QWidget* parent, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setFont(ui_kit::to_qfont(ui_kit::font_for("reference_score")));
    // The font has to be set before this line, since the width is measured with it: ten digits
    // plus 16 pixels, so a digit 8 wide gives 96.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QChar('0')) * 10 + 16);
    button->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 4px; }"
                                  " QPushButton:pressed { background: %4; }")
                              .arg(css("ms_score_button_background"), css("ms_score_text"), css("ms_score_separator"),
                                   css("ms_score_button_active")));
    return button;
}

/// The score texts of a group: from its hundredths when it has them, else from its units (by default in
/// hundredths too).
std::pair<std::string, std::string> group_scores(const ui_kit::ReferenceScoreGroup& group,
                                                 const ReferenceScoreText& units_text)
{
    // The maximum alone decides which source is used for both scores, so the two are never in
    // different units. A missing earned value is passed on as an empty Value. The pair holds the
    // maximum first.
    if (group.max_hundredths) {
        return {ui_kit::_reference_hundredths_score_text(*group.max_hundredths),
                ui_kit::_reference_hundredths_score_text(group.earned_hundredths.value_or(Value()))};
    }
    // An empty function means the caller gave no text of its own, and the units are then read as
    // hundredths.
    if (units_text)
        return {units_text(group.max_units, false), units_text(group.earned_units, false)};
    return {ui_kit::_reference_hundredths_score_text(group.max_units),
            ui_kit::_reference_hundredths_score_text(group.earned_units)};
}

} // namespace

// One width for each column, from left to right. They add up to 1005, the minimum width given to
// the grid frame, so a change here has to be made there too.
const std::vector<int>& OfficeReferenceScoreWindow::COLUMN_WIDTHS()
{
    static const std::vector<int> widths = {60, 69, 71, 80, 148, 222, 148, 148, 59};
    return widths;
}

OfficeReferenceScoreWindow::OfficeReferenceScoreWindow(QWidget* page, const Value& result, const Value& record,
                                                       ReferenceScoreText units_text)
    : QWidget(page, Qt::Window), m_groups(ui_kit::build_reference_score_table_groups(result))
{
    // The window deletes itself when closed, so a pointer kept elsewhere must be one that notices
    // this, such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("评分");
    ui_kit::center_window(this, 1086, 713);
    setMinimumSize(900, 560);
    setStyleSheet(QString("OfficeReferenceScoreWindow { background: %1; }").arg(css("ms_score_window_background")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(76);
    auto* strip_row = new QHBoxLayout(strip);
    strip_row->setContentsMargins(26, 39, 26, 8);
    QPushButton* folder = classic_button(strip, "考生文件夹");
    QPushButton* again = classic_button(strip, "重新评分");
    connect(folder, &QPushButton::clicked, this, [this] { emit open_folder_requested(); });
    connect(again, &QPushButton::clicked, this, [this] {
        // Closing first takes the old result off the screen before a new scoring starts. The
        // deletion is deferred to the event loop, so the signal can still be emitted after
        // close().
        close();
        emit rescore_requested();
    });
    m_heading = new QLabel(QString::fromStdString(reference_score_heading(result, units_text)), strip);
    m_heading->setFont(ui_kit::to_qfont(ui_kit::font_for("reference_score")));
    m_heading->setStyleSheet(QString("color: %1;").arg(css("ms_score_text")));
    strip_row->addWidget(folder);
    strip_row->addWidget(again);
    strip_row->addWidget(m_heading, 1);
    column->addWidget(strip);
    auto* separator = new QWidget(this);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QString("background: %1;").arg(css("ms_score_separator")));
    column->addWidget(separator);

    auto* table_area = new QHBoxLayout;
    table_area->setContentsMargins(26, 45, 43, 0);
    m_canvas = new QScrollArea(this);
    m_canvas->setFrameShape(QFrame::NoFrame);
    m_canvas->setStyleSheet("QScrollBar:vertical { width: 12px; }");
    m_grid_frame = new QWidget(m_canvas);
    m_grid_frame->setStyleSheet(QString("background: %1;").arg(css("ms_score_grid")));
    m_grid = new QGridLayout(m_grid_frame);
    m_grid->setSpacing(0);
    m_grid->setContentsMargins(0, 0, 0, 0);
    static const char* headings[] = {"序号", "满分", "得分", "逻辑", "知识要点", "评分要求", "标准答案", "考生答案", "结果"};
    for (int i = 0; i < 9; ++i)
        add_cell(0, i, 1, 1, headings[i], true, "on_primary");
    // The answer file line spans all nine columns. It passes its own alignment because a cell
    // starting in column 0 would otherwise be centred.
    add_cell(1, 0, 1, 9, reference_answer_file_line(record), false, "ms_score_text", Qt::AlignLeft | Qt::AlignVCenter);
    // Rows 0 and 1 hold the headings and the file line, so groups start at 2. With spans of 3 and
    // 1 the first group takes rows 2 to 4 and the second row 5.
    int row = 2;
    for (const ui_kit::ReferenceScoreGroup& group : m_groups) {
        // Any status other than "correct" gets the wrong-answer colour, here and for the details
        // below.
        const std::string colour = group.status == "correct" ? "ms_score_correct" : "ms_score_wrong";
        // A group without a positive span still takes one row; otherwise the next group would be
        // placed on top of it.
        const int span = std::max(1, group.rowspan);
        const auto [maximum, earned] = group_scores(group, units_text);
        add_cell(row, 0, span, 1, base::text_of(&group.ordinal), false, colour);
        add_cell(row, 1, span, 1, maximum, false, colour);
        add_cell(row, 2, span, 1, earned, false, colour);
        add_cell(row, 3, span, 1, group.logic, false, colour);
        add_cell(row, 8, span, 1, group.result, false, colour);
        for (int i = 0; i < span; ++i) {
            const ui_kit::ReferenceScoreDetail empty;
            // When a group spans more rows than it has details, the empty detail fills the rest,
            // so the grid has no holes and the vector is not read past its end.
            const ui_kit::ReferenceScoreDetail& detail =
                static_cast<std::size_t>(i) < group.details.size() ? group.details[i] : empty;
            const std::string detail_colour = detail.status == "correct" ? "ms_score_correct" : "ms_score_wrong";
            add_cell(row + i, 4, 1, 1, detail.knowledge_point, false, detail_colour);
            add_cell(row + i, 5, 1, 1, detail.requirement, false, detail_colour);
            add_cell(row + i, 6, 1, 1, detail.standard_answer, false, detail_colour);
            add_cell(row + i, 7, 1, 1, ui_kit::reference_score_detail_text(detail.candidate_answer), false,
                     detail_colour);
        }
        row += span;
    }
    // By now row is the first one after the last group. Giving it the stretch keeps spare height
    // below the table instead of inside its rows.
    m_grid->setRowStretch(row, 1);
    m_grid_frame->setMinimumWidth(1005);
    m_canvas->setWidget(m_grid_frame);
    m_canvas->setWidgetResizable(true);
    table_area->addWidget(m_canvas);
    column->addLayout(table_area, 1);
}

// Adds one label to the grid. Its width is the sum of the columns it covers: column 4 alone gives
// 148, and all nine give 1005. The caller must stay within the nine columns, as the widths are
// read without a range check.
void OfficeReferenceScoreWindow::add_cell(int row, int column, int span_rows, int span_columns,
                                          const std::string& text, bool heading, const std::string& colour,
                                          std::optional<Qt::Alignment> alignment)
{
    int width = 0;
    for (int i = column; i < column + span_columns; ++i)
        width += COLUMN_WIDTHS()[i];
    auto* cell = new QLabel(QString::fromStdString(text), m_grid_frame);
    // The name uses the cell's first row and column, and cell_text() depends on this exact form.
    cell->setObjectName(QString("cell_%1_%2").arg(row).arg(column));
    cell->setFont(ui_kit::to_qfont(ui_kit::font_for(heading ? "reference_score_strong" : "reference_score")));
    cell->setWordWrap(true);
    cell->setFixedWidth(width);
    // Short values in the first four columns and in the result column are centred, longer texts go
    // left, unless the caller gives an alignment.
    const bool centred = column <= 3 || column == 8;
    cell->setAlignment(alignment.value_or(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter));
    cell->setStyleSheet(QString("QLabel { background: %1; color: %2; border: 1px solid %3; padding: %4px 5px; }")
                            .arg(css(heading ? "ms_score_header" : "panel"), css(colour),
                                 css(heading ? "ms_score_header_border" : "ms_score_cell_border"))
                            .arg(heading ? 9 : 8));
    m_grid->addWidget(cell, row, column, span_rows, span_columns);
}

// Finds a cell only by where it starts. For a group in rows 2 to 4, column 0 has text at row 2 and
// gives an empty string at row 3, as does any position outside the table.
std::string OfficeReferenceScoreWindow::cell_text(int row, int column) const
{
    const auto* cell = m_grid_frame->findChild<QLabel*>(QString("cell_%1_%2").arg(row).arg(column));
    return cell ? cell->text().toStdString() : std::string();
}

} // namespace zedo::pages
