/*
 * Turns one score result into a report window. The constructor derives the dashboard model, builds
 * the header, summary and details, then calls apply_filter("all"), which fills in what the
 * builders leave blank. apply_filter keeps the matching rows in m_rows and rebuilds the table and
 * filter buttons from them and the model, and show_row writes one of those rows into the detail
 * panel. Table items and m_rows share one order, so an item's position in the table is its index
 * in m_rows. Opening the folder and scoring again leave the window as signals.
 */
#include "pages/office/ui/score_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "pages/office/operation_rules.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/ui/score_widgets.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;

namespace {

// `fore` and `back` are names that color() resolves where they are used, not colour values, so
// they cannot go into a style sheet directly.
struct StatusLook {
    std::string text;
    std::string fore;
    std::string back;
};

/// The text and colours of a row status; a missing or unknown status counts as incomplete.
StatusLook status_look(const std::string& status)
{
    // The comparison is exact: "correct" matches, while "Correct" or an empty text falls through
    // to the incomplete look.
    if (status == "correct")
        return {"✓ 正确", "correct_text", "correct_background"};
    if (status == "wrong")
        return {"× 错误", "wrong_text", "wrong_background"};
    return {"! 未完成", "warning_text", "warning_background"};
}

std::string or_dash(const std::string& text)
{
    return text.empty() ? "—" : text;
}

/// The 124 × 124 progress ring with the earned score and "/ max 分".
class ScoreRing : public QWidget {
public:
    // The maximum is stored already decorated: "20" becomes "/ 20 分", and maximum() returns that
    // text rather than the bare number. The earned text is kept as passed.
    ScoreRing(QWidget* parent, int percent, bool correct, std::string earned, std::string maximum)
        : QWidget(parent), m_percent(percent), m_correct(correct), m_earned(std::move(earned)),
          m_maximum("/ " + std::move(maximum) + " 分")
    {
        // paintEvent draws at absolute coordinates inside this square, so the size and the
        // rectangles there have to change together.
        setFixedSize(124, 124);
    }
    const std::string& earned() const { return m_earned; }
    const std::string& maximum() const { return m_maximum; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 10-pixel pen is centred on the ellipse's outline, 5 pixels to each side, so the
        // stroke reaches from 4 to 120 and is not cut off at the edges of the 124-pixel widget.
        const QRectF ring(9, 9, 106, 106);
        painter.setPen(QPen(QColor(QString::fromStdString(color("secondary_background"))), 10));
        painter.drawEllipse(ring);
        painter.setPen(QPen(QColor(QString::fromStdString(color(m_correct ? "correct" : "primary"))), 10));
        // Qt measures arcs in sixteenths of a degree, from three o'clock and counter-clockwise. 90
        // * 16 therefore starts at the top, and the negative span runs clockwise: 25 percent gives
        // -3.6 * 25 * 16 = -1440, a quarter of the circle. The arc is drawn after the full track
        // so that it covers it.
        painter.drawArc(ring, 90 * 16, static_cast<int>(-3.6 * m_percent * 16));
        painter.setPen(QColor(QString::fromStdString(color("ink"))));
        painter.setFont(ui_kit::to_qfont(ui_kit::font_for("display_large")));
        painter.drawText(QRectF(0, 35, 124, 40), Qt::AlignCenter, QString::fromStdString(m_earned));
        painter.setPen(QColor(QString::fromStdString(color("muted"))));
        painter.setFont(ui_kit::to_qfont(ui_kit::font_for("auxiliary")));
        painter.drawText(QRectF(0, 73, 124, 20), Qt::AlignCenter, QString::fromStdString(m_maximum));
    }

private:
    int m_percent;
    bool m_correct;
    std::string m_earned;
    std::string m_maximum;
};

// `status` must be one of the three keys below, since names.at() throws std::out_of_range for any
// other, "all" included. The card becomes a child of `parent` but is not placed; the caller does
// that.
QWidget* metric_card(QWidget* parent, const std::string& status, int count)
{
    static const std::map<std::string, std::pair<std::string, std::string>> names = {
        {"correct", {"✓", "正确"}}, {"wrong", {"×", "错误"}}, {"incomplete", {"!", "未完成"}}};
    const ui_kit::ScoreMetricPalette palette = ui_kit::wps_office_operation_score_metric_palette(status, count);
    auto* card = new QFrame(parent);
    card->setObjectName("metric_" + QString::fromStdString(status));
    // The rule is bound to the object name, which must be set first. QLabel derives from QFrame,
    // so a plain QFrame rule would also draw the border and background around each label inside
    // the card.
    card->setStyleSheet(QString("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(card->objectName(), QString::fromStdString(palette.background),
                                 QString::fromStdString(palette.border)));
    auto* column = new QVBoxLayout(card);
    const auto& [glyph, name] = names.at(status);
    // Each pair is a text and its font role, from top to bottom: three correct rows give "✓", "3"
    // and "正确项".
    for (const auto& [text, role] : std::vector<std::pair<std::string, std::string>>{
             {glyph, "section_title"}, {std::to_string(count), "display_large"}, {name + "项", "auxiliary"}}) {
        auto* label = new QLabel(QString::fromStdString(text), card);
        label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
        label->setStyleSheet(QString("color: %1; background: transparent; border: none;")
                                 .arg(QString::fromStdString(palette.text)));
        column->addWidget(label);
    }
    return card;
}

} // namespace

// `position` is printed as given, so 3 reads "第3题" and the caller passes the number the student
// knows. Of `step_id` only its presence counts. `correct` is the caller's verdict and is not
// derived from the rows; it colours the ring, the card's border and the summary text.
OfficeScoreWindow::OfficeScoreWindow(QWidget* page, const OfficePageConstants& constants, const Value& result,
                                     bool correct, std::size_t position, const std::optional<std::string>& step_id)
    : QWidget(page, Qt::Window), m_result(result),
      m_model(ui_kit::build_wps_office_operation_score_dashboard_model(result)), m_correct(correct)
{
    // The window deletes itself once closed, so a pointer to it must not be kept in use after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("评分");
    size_window_from_layout(this, "score_result");
    setStyleSheet(QString("OfficeScoreWindow { background: %1; }").arg(QString::fromStdString(color("page"))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    m_heading = styled_label(this, constants.subject_title + " · 评分报告", "section_title", "ink");
    m_subtitle = styled_label(this,
                              "第" + std::to_string(position) + "题" + (step_id ? " · 分步评分" : "") +
                                  "  ·  评分结果已更新",
                              "auxiliary", "muted");
    titles->addWidget(m_heading);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    header->addWidget(soft_button(this, "考生文件夹", [this] { emit open_folder_requested(); }, false, 112));
    header->addWidget(soft_button(this, "重新评分", [this] { rescore(); }, true, 104));
    column->addLayout(header);
    column->addWidget(build_summary());
    column->addWidget(build_details(), 1);
    // This has to come last: it writes to the table, the pill, the detail labels and the button
    // holders, all of which build_details creates.
    apply_filter("all");
}

// Only the inside of the score card uses a layout. The card and the three metric cards are plain
// children of the fixed-height row, and the helper called at the end arranges them.
QWidget* OfficeScoreWindow::build_summary()
{
    auto* row = new QWidget(this);
    row->setFixedHeight(164);
    auto* card = new QFrame(row);
    card->setObjectName("score_card");
    card->setStyleSheet(QString("QFrame#score_card { background: %1; border: 1px solid %2; border-radius: 20px; }")
                            .arg(QString::fromStdString(color("panel")),
                                 QString::fromStdString(color(m_correct ? "correct_border" : "line"))));
    auto* line = new QHBoxLayout(card);
    m_ring = new ScoreRing(card, m_model.progress_percent, m_correct, m_model.earned_score, m_model.max_score);
    line->addWidget(m_ring);
    auto* texts = new QVBoxLayout;
    texts->addWidget(styled_label(card, "本次得分", "body_strong", "ink"));
    QLabel* summary = styled_label(card, m_model.summary_text, "body", m_correct ? "correct_text" : "ink");
    summary->setWordWrap(true);
    summary->setMaximumWidth(165);
    texts->addWidget(summary);
    texts->addWidget(
        styled_label(card, "完成度 " + std::to_string(m_model.progress_percent) + "%", "auxiliary", "muted"));
    line->addLayout(texts, 1);
    std::vector<QWidget*> metrics;
    // A status the model has no count for still gets its card, showing 0.
    for (const char* status : {"correct", "wrong", "incomplete"}) {
        const auto found = m_model.counts.find(status);
        metrics.push_back(metric_card(row, status, found == m_model.counts.end() ? 0 : found->second));
    }
    ui_kit::layout_wps_office_operation_score_cards(row, card, metrics, 344);
    return row;
}

// Creates the table, the detail labels and one empty holder per filter, without any row data. The
// widgets are stored in members for apply_filter and show_row to fill.
QWidget* OfficeScoreWindow::build_details()
{
    auto* area = new QFrame(this);
    area->setObjectName("detail_area");
    area->setStyleSheet(QString("QFrame#detail_area { background: %1; border: 1px solid %2; border-radius: 20px; }")
                            .arg(QString::fromStdString(color("panel")), QString::fromStdString(color("line"))));
    auto* column = new QVBoxLayout(area);
    auto* top = new QHBoxLayout;
    top->addWidget(styled_label(area, "评分明细", "section_title", "ink"), 1);
    // The holders stay in the header for good while the buttons inside them are replaced, so each
    // filter keeps its place. This order is also the order of filter_texts() and the index
    // filter_button() relies on.
    for (const char* status : {"all", "correct", "wrong", "incomplete"}) {
        auto* holder = new QWidget(area);
        auto* holder_row = new QHBoxLayout(holder);
        holder_row->setContentsMargins(0, 0, 0, 0);
        top->addWidget(holder);
        m_filter_buttons.emplace_back(status, holder);
    }
    column->addLayout(top);
    auto* body = new QHBoxLayout;
    m_table = new QTreeWidget(area);
    m_table->setColumnCount(5);
    m_table->setHeaderLabels({"序号", "知识要点", "评分要求", "得分", "结果"});
    m_table->setRootIsDecorated(false);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setMinimumWidth(590);
    m_table->header()->setMinimumSectionSize(48);
    const int widths[] = {54, 145, 285, 72, 86};
    for (int i = 0; i < 5; ++i)
        m_table->setColumnWidth(i, widths[i]);
    m_table->setStyleSheet(QString("QTreeWidget::item { height: 38px; } QTreeWidget::item:selected { background: %1; }"
                                   " QHeaderView::section { background: %2; color: %3; padding: 9px 8px; }"
                                   " QScrollBar:vertical { width: 12px; }")
                               .arg(QString::fromStdString(color("focus_ring")),
                                    QString::fromStdString(color("primary_soft")),
                                    QString::fromStdString(color("primary_text"))));
    // The signal also carries the previous item, which the lambda leaves out. A null current item
    // means no selection and leads to the empty state. The labels show_row writes to are created
    // further down, but the table has no items until apply_filter runs.
    connect(m_table, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        show_row(item ? std::optional<std::size_t>(m_table->indexOfTopLevelItem(item)) : std::nullopt);
    });
    body->addWidget(m_table, 3);
    auto* detail = new QFrame(area);
    detail->setMinimumWidth(350);
    const ui_kit::ScoreDetailPanel panel = ui_kit::create_wps_office_operation_score_detail_panel(detail);
    auto* fields = new QVBoxLayout(panel.body);
    m_pill = styled_label(panel.body, "", "caption_strong", "muted");
    m_detail_title = styled_label(panel.body, "", "body_strong", "ink");
    m_detail_title->setWordWrap(true);
    fields->addWidget(m_pill, 0, Qt::AlignLeft);
    fields->addWidget(m_detail_title);
    // The order of the captions must match `keys` in show_row, which pairs them by index:
    // m_values[2] is 考生答案 and receives "candidate_answer". A further caption needs a further key
    // there.
    for (const char* caption : {"评分要求", "标准答案", "考生答案", "判断逻辑"}) {
        fields->addWidget(styled_label(panel.body, caption, "caption_strong", "muted"));
        QLabel* value = styled_label(panel.body, "—", "body", "ink");
        value->setWordWrap(true);
        value->setMaximumWidth(390);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fields->addWidget(value);
        m_values.push_back(value);
    }
    fields->addStretch(1);
    body->addWidget(detail, 2);
    column->addLayout(body, 1);
    return area;
}

// Makes new buttons instead of restyling the old ones, because the highlight is chosen when
// soft_button creates them. m_filter must therefore hold the new status before this is called.
void OfficeScoreWindow::refresh_filter_buttons()
{
    static const std::map<std::string, std::string> names = {
        {"all", "全部"}, {"correct", "正确"}, {"wrong", "错误"}, {"incomplete", "未完成"}};
    // A filter is usually chosen from one of these buttons, so the old ones go only once their click is over.
    for (QWidget* old : m_filter_widgets) {
        // deleteLater() acts only when control is back in the event loop. Without hiding it, the
        // old button would stand beside its replacement in the same holder until then.
        old->hide();
        old->deleteLater();
    }
    m_filter_widgets.clear();
    for (auto& [status, holder] : m_filter_buttons) {
        // The counts come from the model of the whole result, so the numbers on the buttons stay
        // the same whichever filter is active.
        const auto found = m_model.counts.find(status);
        const std::string text = names.at(status) + " " + std::to_string(found == m_model.counts.end() ? 0 : found->second);
        // `key = status` copies the text into the lambda, which is run long after this loop step
        // has ended.
        QWidget* button = soft_button(holder, text, [this, key = status] { apply_filter(key); }, status == m_filter, 86);
        // The text is stored as the object name because soft_button hands back a plain QWidget,
        // which has no text to ask for; filter_texts() reads it from here.
        button->setObjectName(QString::fromStdString(text));
        holder->layout()->addWidget(button);
        // A child created when its parent is already on screen starts hidden, which is the case
        // when a filter is clicked.
        button->show();
        m_filter_widgets.push_back(button);
    }
}

std::vector<std::string> OfficeScoreWindow::filter_texts() const
{
    std::vector<std::string> texts;
    for (QWidget* button : m_filter_widgets)
        texts.push_back(button->objectName().toStdString());
    return texts;
}

// Both lists are walked by one index and the shorter one ends the loop, so an unknown status, or a
// call before the buttons exist, gives null. The returned button is replaced by the next
// apply_filter call.
QWidget* OfficeScoreWindow::filter_button(const std::string& status) const
{
    for (std::size_t i = 0; i < m_filter_buttons.size() && i < m_filter_widgets.size(); ++i) {
        if (m_filter_buttons[i].first == status)
            return m_filter_widgets[i];
    }
    return nullptr;
}

std::pair<std::string, std::string> OfficeScoreWindow::ring_texts() const
{
    // The cast holds because build_summary is the only place that sets m_ring, and it stores a
    // ScoreRing.
    const auto* ring = static_cast<const ScoreRing*>(m_ring);
    return {ring->earned(), ring->maximum()};
}

// Starts from the stored result each time and not from m_rows, so going from "wrong" to "correct"
// does not filter an already filtered list. A result that is no map, or whose "rows" is no
// sequence, counts as having no rows.
void OfficeScoreWindow::apply_filter(const std::string& status)
{
    m_filter = status;
    const Value* rows = m_result.is_map() ? m_result.get("rows") : nullptr;
    std::vector<Value> all;
    if (rows && rows->is_sequence())
        all = rows->items();
    m_rows = ui_kit::filter_wps_office_operation_score_rows(all, status);
    // clear() would otherwise emit currentItemChanged and run show_row while the table still
    // belongs to the old rows and m_rows already holds the new ones. The block lasts until the
    // method returns, so the calls below select a row and show it separately.
    const QSignalBlocker quiet(m_table);
    m_table->clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Value& row = m_rows[i];
        const std::string ordinal = office_row_ordinal_text(row, i);
        const Value zero(static_cast<std::int64_t>(0));
        // A missing member is written like a zero, so a row without "earned_units" still shows
        // both sides of the slash.
        const auto units = [&](const char* key) {
            const Value* value = row.is_map() ? row.get(key) : nullptr;
            return ui_kit::_wps_office_operation_score_text(value ? *value : zero);
        };
        const StatusLook look = status_look(base::member_text(row, "status"));
        auto* item = new QTreeWidgetItem(
            {QString::fromStdString(ordinal),
             QString::fromStdString(or_dash(base::member_text(row, "knowledge_point"))),
             QString::fromStdString(or_dash(base::member_text(row, "requirement"))),
             QString::fromStdString(units("earned_units") + " / " + units("max_units")),
             QString::fromStdString(look.text)});
        for (int column = 0; column < 5; ++column) {
            // A cut text is read whole in the row's tooltip.
            item->setToolTip(column, item->text(column));
            item->setForeground(column, QColor(QString::fromStdString(color(look.fore))));
            item->setBackground(column, QColor(QString::fromStdString(color(look.back))));
            item->setTextAlignment(column, column == 1 || column == 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                                                      : Qt::AlignCenter);
        }
        m_table->addTopLevelItem(item);
    }
    refresh_filter_buttons();
    if (m_rows.empty()) {
        show_row(std::nullopt);
        return;
    }
    m_table->setCurrentItem(m_table->topLevelItem(0));
    m_table->scrollToItem(m_table->topLevelItem(0));
    // A click on a filter button leaves the focus there; moving it to the table lets the arrow
    // keys step through the rows.
    m_table->setFocus();
    // Called directly because the table's signals are still blocked and selecting the item did not
    // trigger it.
    show_row(0);
}

// `index` counts within the filtered rows: under "wrong", 0 is the first wrong row. An index past
// the end is treated like none, and the empty state also clears the four values left from the row
// shown before.
void OfficeScoreWindow::show_row(std::optional<std::size_t> index)
{
    const auto pill = [this](const std::string& text, const std::string& fore, const std::string& back) {
        m_pill->setText(QString::fromStdString(text));
        m_pill->setStyleSheet(QString("color: %1; background: %2; border-radius: 10px; padding: 3px 10px;")
                                  .arg(QString::fromStdString(color(fore)), QString::fromStdString(color(back))));
    };
    if (!index || *index >= m_rows.size()) {
        pill("暂无项目", "muted", "secondary_background");
        m_detail_title->setText("当前筛选条件下没有评分项");
        for (QLabel* value : m_values)
            value->setText("—");
        return;
    }
    const Value& row = m_rows[*index];
    const StatusLook look = status_look(base::member_text(row, "status"));
    pill(look.text, look.fore, look.back);
    // The table's number for the row: its ordinal, else its place in the shown rows.
    const std::string ordinal = office_row_ordinal_text(row, *index);
    const std::string point = base::member_text(row, "knowledge_point");
    m_detail_title->setText(QString::fromStdString("第" + ordinal + "项 · " +
                                                   (point.empty() ? "未命名评分项" : point)));
    const char* keys[] = {"requirement", "standard_answer", "candidate_answer", "logic"};
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // Answers are shown in the program's words: a built spreadsheet rule's assertions as sentences, model
        // values (center, true, 3.000375) as 居中, 是, 3厘米.
        const std::string key = keys[i];
        // Only the requirement is taken from the row as it is; the other three go through their
        // own converters. Whatever comes back empty is shown as a dash.
        const std::string text = key == "standard_answer"    ? office_row_standard_answer_text(row)
                                 : key == "candidate_answer" ? office_row_candidate_answer_text(row)
                                 : key == "logic"            ? office_row_logic_text(row)
                                                             : base::member_text(row, keys[i]);
        m_values[i]->setText(QString::fromStdString(or_dash(text)));
    }
}

void OfficeScoreWindow::rescore()
{
    // Closing first means that a new report opened in answer to the signal does not appear beside
    // this one. The object still exists for the emit, because deletion on close is deferred to the
    // event loop.
    close();
    emit rescore_requested();
}

} // namespace zedo::pages
