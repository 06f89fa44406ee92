/*
 * Builds a compact question window whose toolbar forwards clicks to callbacks supplied by the
 * page. It holds no question list: the page pushes the number, result and title through
 * show_question. The restore button merely closes the window, so every way of closing meets in
 * closeEvent, which calls the restore callback once.
 */
#include "pages/operation/ui/float_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "pages/operation/ui/page_style.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

OperationFloatWindow::OperationFloatWindow(QWidget* page, const std::string& title, const std::string& mode,
                                           FloatWindowCommands commands)
    : QWidget(page, Qt::Window), m_mode(mode), m_commands(std::move(commands))
{
    // Qt deletes the window after an accepted close, so a pointer kept elsewhere must not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(title));
    const bool docked = mode == "left" || mode == "right";
    Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
    if (docked)
        flags |= Qt::FramelessWindowHint | Qt::Tool;
    // Replaces the whole flag set, so Qt::Window is repeated to keep this a separate window
    // despite its parent.
    setWindowFlags(flags);
    setStyleSheet(
        QString("OperationFloatWindow { background: %1; }").arg(QString::fromStdString(ui_kit::color("page"))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* toolbar = bordered_frame(this, "panel", "line");
    toolbar->setFixedHeight(58);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(9, 9, 9, 9);
    // Docked, the five buttons need 4 * 68 + 92 = 364 pixels before margins and spacing; otherwise
    // 4 * 76 + 100 = 404.
    const int width = docked ? 68 : 76;
    row->addWidget(soft_button(
        toolbar, "上一题",
        [this] {
            // An unset command makes its button do nothing; calling an empty std::function would
            // throw.
            if (m_commands.previous)
                m_commands.previous();
        },
        false, width));
    row->addWidget(soft_button(
        toolbar, "下一题",
        [this] {
            if (m_commands.next)
                m_commands.next();
        },
        false, width));
    row->addWidget(soft_button(
        toolbar, "文件夹",
        [this] {
            if (m_commands.folder)
                m_commands.folder();
        },
        false, width));
    row->addWidget(soft_button(
        toolbar, "评分",
        [this] {
            if (m_commands.score)
                m_commands.score();
        },
        false, width));
    row->addStretch(1);
    row->addWidget(soft_button(
        toolbar, "恢复窗口", [this] { close(); }, false, docked ? 92 : 100));
    column->addWidget(toolbar);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(18, 22, 10, 10);
    m_badge = new ui_kit::QuestionNumberBadge(this, "1");
    body->addWidget(m_badge, 0, Qt::AlignTop);
    m_text = new QTextEdit(this);
    m_text->setReadOnly(true);
    // Breaks lines at any character, so long unspaced text such as a path still fits the narrow
    // window.
    m_text->setWordWrapMode(QTextOption::WrapAnywhere);
    m_text->setFont(ui_kit::to_qfont(ui_kit::question_font_for("section_title")));
    m_text->verticalScrollBar()->setFixedWidth(12);
    ui_kit::register_question_colors(m_text);
    body->addWidget(m_text, 1);
    column->addLayout(body, 1);
}

// The title is set as plain text, so any markup characters in it appear literally.
void OperationFloatWindow::show_question(const std::string& number, const std::optional<std::string>& result,
                                         const std::string& title)
{
    m_badge->set_number(number);
    m_badge->set_result(result);
    m_text->setPlainText(QString::fromStdString(title));
}

void OperationFloatWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!m_restoring && m_commands.restore) {
        // Set before the callback, so a close triggered from within restore can't call it again.
        m_restoring = true;
        m_commands.restore();
    }
}

} // namespace zedo::pages
