/*
 * Builds the report screen for one scored question and keeps its list and detail pane in step. The
 * constructor stacks the heading, score overview, points area and footer, then runs the filter
 * once to fill the list. From then on a filter button rebuilds m_shown together with the list, and
 * a change of current row goes through m_shown back to m_rows for the detail text. Buttons come
 * from a shared helper that also records them by label. The rows are not modified after
 * construction, so the score and counts are worked out once.
 */
#include "pages/ui/python_page_score_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <map>

#include "pages/python_page_report.h"
#include "pages/ui/operation_page_style.h"
#include "shell/ui/pill_button.h"
#include "shell/ui/scoring_progress_dialog.h"
#include "shell/ui/typography_fonts.h"
#include "shell/ui_tokens.h"
#include "shell/ui_typography.h"
#include "subjects/record_text.h"

namespace zedo::pages {

using shell::color;

PythonScoreReport::PythonScoreReport(QWidget* window, std::vector<subjects::PythonScoringRow> rows, double total,
                                     double earned, ScoreReportContext context, std::function<void()> on_folder,
                                     std::function<void()> on_rescore, std::function<void()> on_close,
                                     const std::string& logo_path)
    : QFrame(window), m_rows(std::move(rows)), m_on_folder(std::move(on_folder)), m_on_rescore(std::move(on_rescore)),
      m_on_close(std::move(on_close))
{
    // The style rule selects by this object name, so the background applies to the report frame
    // and not to the widgets inside it.
    setObjectName("python_score_report");
    setStyleSheet(
        QString("#python_score_report { background: %1; }").arg(QString::fromStdString(color("app_background"))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(build_header(context, logo_path));
    column->addWidget(build_overview(total, earned));
    // The stretch of 1 gives spare height to the points area; the other sections have no stretch
    // of their own.
    column->addWidget(build_points(), 1);
    column->addWidget(build_footer());
    // The frame is already a child of the window, which must not be null. Without a layout there
    // it is still parented, but nothing here gives it a size or position.
    if (window->layout() != nullptr)
        window->layout()->addWidget(this);
    // Must follow build_points, because filtering writes to m_list and m_detail, which are null
    // until then.
    set_filter(false);
}

QWidget* PythonScoreReport::action(QWidget* parent, const std::string& text, std::function<void()> command,
                                   bool primary)
{
    // Tested before the command is moved from, since a moved-from function has an unspecified
    // state. The button gets an empty callback in place of a missing one and is then disabled.
    const bool missing = !command;
    QWidget* button =
        soft_button(parent, text, missing ? std::function<void()>([] {}) : std::move(command), primary, 104);
    if (missing)
        static_cast<shell::PillButton*>(button)->set_disabled(true);
    // The visible label is the key, so two buttons with one label would leave only the later one
    // findable through action_button.
    m_actions[text] = button;
    return button;
}

QWidget* PythonScoreReport::action_button(const std::string& text) const
{
    const auto found = m_actions.find(text);
    return found == m_actions.end() ? nullptr : found->second;
}

QWidget* PythonScoreReport::build_header(const ScoreReportContext& context, const std::string& logo_path)
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    const QPixmap logo(QString::fromStdString(logo_path));
    // An image that cannot be loaded gives a null pixmap, and the header then starts directly with
    // the titles.
    if (!logo.isNull()) {
        auto* image = new QLabel(header);
        image->setPixmap(logo.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        row->addWidget(image);
    }
    auto* titles = new QVBoxLayout;
    titles->addWidget(styled_label(header, "练习评分报告", "section_title", "ink"));
    m_subtitle = styled_label(
        header, report_subtitle(context.subject_name, context.type_title, context.question_number), "body", "muted");
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    row->addWidget(action(header, "考生文件夹", m_on_folder, false));
    row->addWidget(action(header, "重新评分", m_on_rescore, true));
    return header;
}

QWidget* PythonScoreReport::build_overview(double total, double earned)
{
    auto* overview = new QWidget(this);
    auto* column = new QVBoxLayout(overview);
    auto* score_row = new QHBoxLayout;
    score_row->addWidget(styled_label(overview, "本题得分", "body_strong", "muted"));
    // Full marks count as success only when there is something to earn: 10 of 10 does, while 7 of
    // 10 and 0 of 0 keep the ordinary colour.
    m_score = styled_label(overview, report_number(earned), "report_score",
                           earned >= total && total > 0 ? "success" : "primary_text");
    score_row->addWidget(m_score);
    score_row->addWidget(styled_label(overview, "/ " + report_number(total) + " 分", "body_strong", "muted"));
    score_row->addStretch(1);
    column->addLayout(score_row);
    m_counts = styled_label(overview, report_counts_text(m_rows), "body", "ink");
    column->addWidget(m_counts);
    auto* bar = new shell::ScoringProgressBar(overview, 420, 12);
    // The bar takes a percentage, so 7 of 10 gives 70. A zero total shows an empty bar and avoids
    // dividing by zero.
    bar->set_value(total > 0 ? 100.0 * earned / total : 0.0);
    column->addWidget(bar);
    return overview;
}

QWidget* PythonScoreReport::build_points()
{
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    auto* filters = new QHBoxLayout;
    filters->addWidget(action(
        area, "全部评分点", [this] { set_filter(false); }, false));
    filters->addWidget(action(
        area, "待改进", [this] { set_filter(true); }, false));
    filters->addStretch(1);
    column->addLayout(filters);
    auto* split = new QSplitter(Qt::Horizontal, area);
    m_list = new QListWidget(split);
    m_list->setFont(shell::to_qfont(shell::font_for("body")));
    m_detail = new QTextEdit(split);
    m_detail->setReadOnly(true);
    m_detail->setFont(shell::to_qfont(shell::font_for("body")));
    split->setStretchFactor(1, 2);
    // This connection carries both user clicks and the setCurrentRow call in set_filter to the
    // detail pane.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int position) { select_row(position); });
    column->addWidget(split, 1);
    return area;
}

QWidget* PythonScoreReport::build_footer()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->addStretch(1);
    row->addWidget(action(footer, "关闭", m_on_close, false));
    return footer;
}

void PythonScoreReport::set_filter(bool only_open)
{
    // Emptied before the list widget, so a row change signalled while the list clears finds no
    // valid position in select_row.
    m_shown.clear();
    m_list->clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const ReportRowStatus status = report_row_status(m_rows[i]);
        if (only_open && (status == ReportRowStatus::passed || status == ReportRowStatus::ignored))
            continue;
        const subjects::PythonScoringRow& row = m_rows[i];
        const std::string line = subjects::text_of(&row.point_id) + "  " + subjects::text_of(&row.description) + "  [" +
                                 report_status_label(status) + "] " + subjects::text_of(&row.earned) + "/" +
                                 subjects::text_of(&row.score);
        m_list->addItem(QString::fromStdString(line));
        // Pushed in step with addItem, so list position and m_shown index stay equal. If only rows
        // 1 and 3 of four are kept, m_shown is {1, 3} and list position 1 means row 3.
        m_shown.push_back(i);
    }
    if (!m_shown.empty()) {
        // Clearing left no current row, so this is a change and the signal fills the detail pane.
        m_list->setCurrentRow(0);
    } else {
        // No row gets selected here, so the pane is written directly, which also removes the
        // previous point's text. The message separates a report without rows from one whose rows
        // were all filtered out.
        m_detail->setPlainText(m_rows.empty() ? "暂无评分点" : "所有评分点均已通过");
    }
}

void PythonScoreReport::select_row(int position)
{
    // Qt reports -1 when there is no current row; the negative test comes first because the cast
    // would turn it into a huge index.
    if (position < 0 || static_cast<std::size_t>(position) >= m_shown.size())
        return;
    const subjects::PythonScoringRow& row = m_rows[m_shown[static_cast<std::size_t>(position)]];
    const std::string text = "评分要求：\n" + subjects::text_of(&row.description) + "\n\n目标文件：" +
                             (row.target_file.empty() ? std::string("考生文件夹") : row.target_file) +
                             "\n\n标准答案：\n" + row.standard + "\n\n考生答案：\n" + row.candidate + "\n\n结果：" +
                             row.result;
    m_detail->setPlainText(QString::fromStdString(text));
}

} // namespace zedo::pages
