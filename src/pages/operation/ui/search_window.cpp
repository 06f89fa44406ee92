/*
 * Lets the user search the questions by keywords and jump to one of the results. The button and
 * the Enter key both lead to run_search, which empties the result list, stores the indices of the
 * matching questions in m_positions and builds one clickable row for each. A click passes the row
 * number to choose, which turns it back into a question index, hands that to the callback and
 * closes the window. Rows and m_positions must therefore be replaced together.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "base/text.h"
#include "pages/operation/ui/dialogs.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;

namespace {

// Shown when the window opens and again whenever a search is run with blank input.
constexpr const char* SEARCH_HINT = "请输入关键词进行查找，各关键词之间用空格隔开";

/// A result row: releasing the mouse on it chooses its question.
class SearchRow : public QLabel {
public:
    SearchRow(QWidget* parent, std::function<void()> chosen) : QLabel(parent), m_chosen(std::move(chosen)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Qt sends the release to the widget that was pressed even if the pointer has moved away,
        // so dragging off the row before letting go cancels the choice.
        if (rect().contains(event->position().toPoint()))
            m_chosen();
    }

private:
    std::function<void()> m_chosen;
};

// Used for both the question text and the keywords, so that they still match after escaping: "a<b"
// becomes "a&lt;b" on both sides.
QString escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

/// The row's text with every keyword occurrence highlighted, found without regard to case.
QString highlighted(const std::string& text, const std::vector<std::string>& tokens)
{
    // Tokens must not be empty: an empty needle would be found again at the same place and the
    // search position would not advance.
    QString html = escaped(text);
    for (const std::string& token : tokens) {
        const QString needle = escaped(token);
        QString result;
        int from = 0;
        for (int at = html.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = html.indexOf(needle, from, Qt::CaseInsensitive)) {
            // The matched piece is copied from the text and not from the keyword, so it keeps its
            // own case. For "Excel excel" and the keyword "EXCEL", the matches at 0 and 6 are
            // wrapped as "Excel" and "excel".
            result += html.mid(from, at - from) +
                      QString("<b style=\"color:%1\">").arg(QString::fromStdString(color("orange_dark"))) +
                      html.mid(at, needle.size()) + "</b>";
            from = at + static_cast<int>(needle.size());
        }
        // Adds what follows the last match. With no match, from is still 0 and the text comes
        // through unchanged.
        html = result + html.mid(from);
    }
    return html;
}

} // namespace

// Takes its own copy of the questions, so the indices in m_positions stay valid for as long as the
// window lives. The callback is called without a check and must not be empty.
OperationSearchWindow::OperationSearchWindow(QWidget* page, Value::Items questions,
                                             std::function<void(std::size_t)> show_question)
    : QWidget(page, Qt::Window), m_questions(std::move(questions)), m_show(std::move(show_question))
{
    // Closing the window destroys it, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const ui_kit::LayoutContract layout = ui_kit::dialog_layout("search");
    setWindowTitle("查找");
    ui_kit::center_window(this, ui_kit::layout_int(layout, "window_width"),
                          ui_kit::layout_int(layout, "window_height"));
    setMinimumSize(ui_kit::layout_int(layout, "min_width"), ui_kit::layout_int(layout, "min_height"));
    setStyleSheet(QString("OperationSearchWindow { background: %1; }").arg(QString::fromStdString(color("page"))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    auto* bar_row = new QHBoxLayout;
    m_entry = new QLineEdit(this);
    m_entry->setFixedSize(400, 31);
    m_entry->setFont(ui_kit::to_qfont(ui_kit::font_for("body_large")));
    auto* button = new QPushButton("查找", this);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ui_kit::to_qfont(ui_kit::font_for("body_large_strong")));
    button->setStyleSheet(QString("QPushButton { background: %1; color: %2; } QPushButton:pressed { background: %3; }")
                              .arg(QString::fromStdString(color("dark")), QString::fromStdString(color("on_primary")),
                                   QString::fromStdString(color("dark_hover"))));
    bar_row->addStretch(1);
    bar_row->addWidget(m_entry);
    bar_row->addWidget(button);
    bar_row->addStretch(1);
    column->addLayout(bar_row);
    m_hint = styled_label(this, SEARCH_HINT, "body", "muted");
    m_hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_hint);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setFixedWidth(12);
    m_results = ui_kit::make_filled_frame(nullptr, color("panel"));
    m_rows = new QVBoxLayout(m_results);
    // Keeps a short result list at the top instead of spreading the rows over the full height.
    m_rows->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_results);
    column->addWidget(scroll, 1);
    const auto search = [this] { run_search(m_entry->text().toStdString()); };
    connect(button, &QPushButton::clicked, this, search);
    connect(m_entry, &QLineEdit::returnPressed, this, search);
    m_entry->setFocus();
    // An empty search puts the window into its starting state, with no rows and the hint showing.
    run_search("");
}

// Replaces the previous results with those for the given text. Old rows are removed before
// anything else, so each way out leaves the list matching m_positions.
void OperationSearchWindow::run_search(const std::string& text)
{
    const std::string keywords = base::strip(text);
    // Taking index 0 repeatedly empties the layout until it returns null. A layout item does not
    // own its widget, so the two are deleted separately.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_positions.clear();
    if (keywords.empty()) {
        m_hint->setText(SEARCH_HINT);
        return;
    }
    m_positions = search_questions(m_questions, keywords);
    m_hint->setText(QString::fromStdString("一共查询到" + std::to_string(m_positions.size()) + "个题目"));
    if (m_positions.empty()) {
        QLabel* none = styled_label(m_results, "没有找到相关题目", "section_title", "muted");
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 80, 0, 80);
        // The message is added as an ordinary row, so the next search clears it along with the
        // rest.
        m_rows->addWidget(none);
        return;
    }
    const std::vector<std::string> tokens = base::split_whitespace(keywords);
    for (std::size_t row = 0; row < m_positions.size(); ++row) {
        const Value& question = m_questions[m_positions[row]];
        // The row number is captured by value and looked up in m_positions on the click. This
        // holds because a new search deletes these rows before it changes the positions.
        auto* label = new SearchRow(m_results, [this, row] { choose(row); });
        label->setWordWrap(true);
        // The format is set explicitly so that Qt does not guess it from the content. Text taken
        // from a record must therefore be escaped first.
        label->setTextFormat(Qt::RichText);
        label->setFont(ui_kit::to_qfont(ui_kit::font_for("body")));
        label->setText(QString("<span style=\"color:%1\"><b>【内部题号：%2】</b></span> ")
                           .arg(QString::fromStdString(color("mint_dark")),
                                escaped(base::member_text(question, "internal_id"))) +
                       highlighted(base::member_text(question, "title"), tokens));
        label->setStyleSheet(
            QString("border-bottom: 1px solid %1; padding: 6px;").arg(QString::fromStdString(color("line"))));
        ui_kit::register_question_colors(label);
        m_rows->addWidget(label);
    }
}

// Turns a row number into a question index: with positions 2 and 7, row 1 shows question index 7.
// A row out of range does nothing.
void OperationSearchWindow::choose(std::size_t row)
{
    if (row >= m_positions.size())
        return;
    m_show(m_positions[row]);
    // Closing comes last. The deletion it causes is deferred to the event loop, so the clicked row
    // that is still running this call stays alive until it returns.
    close();
}

} // namespace zedo::pages
