/*
 * Shows the records a search found as a selectable list and sends the id of the chosen one back to
 * the page that opened the window. The constructor fills the list and the vector of ids in one
 * loop, so a row number is the link between what the user sees and the record's id. Double click,
 * the button and the Return key meet in one method, which closes the window, runs the jump
 * callback and then raises the page.
 */
#include "pages/office/ui/chapter_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "base/text.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using base::Value;
using ui_kit::color;

namespace {

constexpr std::size_t PROMPT_PREVIEW_CHARACTERS = 80;

QString css(const char* token)
{
    return QString::fromStdString(color(token));
}

/// The first characters of a text, counted in code points.
std::string first_characters(const std::string& text, std::size_t count)
{
    // Counting in UCS-4 keeps a character beyond the basic plane whole, where cutting the UTF-16
    // string could split its surrogate pair. A text of exactly `count` points comes back
    // unchanged.
    const QList<uint> points = QString::fromStdString(text).toUcs4();
    if (static_cast<std::size_t>(points.size()) <= count)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), static_cast<qsizetype>(count))
        .toStdString();
}

} // namespace

std::string chapter_search_line(const Value& record)
{
    std::string prompt;
    // The separator goes in front of a word, and only once something is already there, so the
    // result has no leading or trailing blank.
    for (const std::string& word : base::split_whitespace(base::member_text(record, "prompt")))
        prompt.append(prompt.empty() ? "" : " ").append(word);
    return base::concat("[", base::member_text(record, "internal_id"), "] ", base::member_text(record, "category"), " 第",
                        base::member_text(record, "category_index"), "题  ",
                        first_characters(prompt, PROMPT_PREVIEW_CHARACTERS));
}

ChapterSearchWindow::ChapterSearchWindow(QWidget* page, const Value& matches,
                                         std::function<void(const std::string&)> jump)
    : QWidget(page, Qt::Window), m_jump(std::move(jump))
{
    // Closing also schedules the window's deletion, so a pointer to it must not be kept past the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    const std::string count = std::to_string(matches.size());
    setWindowTitle(QString::fromStdString("查找题目 - 共" + count + "题"));
    size_window_from_layout(this, "search");
    setStyleSheet(QString("ChapterSearchWindow { background: %1; }").arg(css("page")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    auto* card = new ui_kit::RoundedContainer(this, {color("panel"), color("line"), 20, 16, 16});
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card->body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_heading = styled_label(card->body(), "共找到 " + count + " 道题，双击进入", "section_title", "ink");
    column->addWidget(m_heading);

    m_list = new QListWidget(card->body());
    m_list->setFont(ui_kit::to_qfont(ui_kit::font_for("body_strong")));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setStyleSheet(QString("QListWidget { background: %1; color: %2; border: 1px solid %3; }"
                                  " QListWidget::item:selected { background: %4; color: %5; }")
                              .arg(css("panel_soft"), css("ink"), css("line"), css("primary"), css("on_primary")));
    for (const Value& record : matches.items()) {
        m_list->addItem(QString::fromStdString(chapter_search_line(record)));
        // Row n of the list belongs to m_ids[n]; sorting or filtering the list on its own would
        // make a row open the wrong question.
        m_ids.push_back(base::member_text(record, "id"));
    }
    column->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { enter_selected(); });

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_enter = soft_button(card->body(), "进入题目", [this] { enter_selected(); }, false, 120);
    actions->addWidget(m_enter);
    column->addLayout(actions);

    // With no matches the current row stays -1, which enter_selected() turns into doing nothing.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_list->setFocus();
}

void ChapterSearchWindow::enter_selected()
{
    const int row = m_list->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= m_ids.size())
        return;
    // The page may rebuild itself while jumping; the window goes either way and the page comes to the front.
    const QPointer<QWidget> page = parentWidget();
    // The id is copied because the window, and m_ids with it, may go away as a child of the page
    // during the jump.
    const std::string id = m_ids[static_cast<std::size_t>(row)];
    close();
    m_jump(id);
    // The guarded pointer becomes null if the jump destroyed the page, and raising it is then
    // skipped.
    if (page) {
        page->raise();
        page->activateWindow();
        page->setFocus();
    }
}

void ChapterSearchWindow::keyPressEvent(QKeyEvent* event)
{
    // Qt reports the main Return key and the keypad's Enter as two different keys.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        enter_selected();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zedo::pages
