/*
 * Switches the practice window between its full layout, a small always-on-top layout and a docked
 * position. The small layout keeps the same question host: entering it saves the window state,
 * hides the surrounding panels and spreads the host over three grid columns, and leaving it
 * reverses those steps from the saved state. Outside the reference layout, the toggle only flips
 * the always-on-top flag and the button caption.
 */
#include "pages/choice/ui/question_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QScreen>

#include "pages/choice/session.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui_tokens.h"
#include <cstdio>

namespace zedo::pages {

namespace {

void set_always_on_top(QWidget* window, bool flag)
{
    // Read before the flag changes, because afterwards isVisible() would report false.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, flag);
    // Changing a window flag hides the window; show it again when it was on screen.
    if (visible) {
        window->show();
    }
}

/// Parses "WxH+X+Y".
QRect geometry_of(const std::string& text)
{
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    // sscanf stops at the first mismatch and leaves the remaining values at 0. For example,
    // "960x1080+960+0" gives QRect(960, 0, 960, 1080): the text puts the size first, QRect the
    // position.
    std::sscanf(text.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y);
    return {x, y, width, height};
}

} // namespace

void ChoiceQuestionPage::_build_compact_toolbar()
{
    m_compact_toolbar = new QWidget(this);
    fill_background(m_compact_toolbar, "primary_soft");
    m_compact_toolbar->setFixedHeight(ui_kit::layout_int(m_layout, "toolbar_height"));
    const std::tuple<const char*, int, int, std::function<void()>> buttons[] = {
        {"上一题", 7, 60, [this] { _previous_question(); }},
        {"下一题", 73, 60, [this] { _next_question(); }},
        {"恢复窗口", 355, 83, [this] { _restore_full_window(); }},
    };
    // The positions fit the 445-pixel compact window: the last button ends at 355 + 83 = 438,
    // leaving 7 pixels on the right, the same as the left inset.
    for (const auto& [caption, x, width, command] : buttons) {
        ui_kit::ToolbarButtonOptions options;
        options.width = width;
        options.height = 28;
        options.outline = ui_kit::color("choice_outline");
        auto* button = new ui_kit::PracticeToolbarButton(m_compact_toolbar, caption, guarded(command), options);
        button->setFixedSize(width, 28);
        static_cast<QWidget*>(button)->move(x, 9);
    }
    m_grid->addWidget(m_compact_toolbar, 0, 0, 1, 3);
    m_compact_toolbar->hide();
}

void ChoiceQuestionPage::_toggle_topmost()
{
    if (!m_reference) {
        m_topmost = !m_topmost;
        set_always_on_top(this, m_topmost);
        set_button_caption(m_topmost_button, m_topmost ? "取消置顶" : "小窗置顶");
        _status(m_topmost ? "窗口已置顶。" : "已取消窗口置顶。");
        return;
    }
    if (m_compact) {
        _restore_full_window();
        return;
    }
    QApplication::processEvents();
    m_restore_maximized = isMaximized();
    if (m_restore_maximized) {
        showNormal();
        QApplication::processEvents();
    }
    // Read after showNormal(), so it holds the normal geometry and not the maximized one.
    m_restore_geometry = geometry();
    m_compact = true;
    m_topmost = true;
    set_always_on_top(this, true);
    // The minimum has to drop first, or the earlier, larger minimum would stop resize() below from
    // reaching 445x423.
    setMinimumSize(445, 423);
    m_toolbar->hide();
    m_rail->hide();
    m_side->hide();
    // Hiding the panels is not enough, because the grid reserves its minimum column widths even
    // for empty columns.
    m_grid->setColumnMinimumWidth(0, 0);
    m_grid->setColumnMinimumWidth(2, 0);
    m_grid->removeWidget(m_question_host);
    m_grid->addWidget(m_question_host, 1, 0, 1, 3);
    m_compact_toolbar->show();
    resize(445, 423);
    _status("窗口已切换为小窗置顶。");
}

void ChoiceQuestionPage::_restore_full_window()
{
    if (!m_compact) {
        return;
    }
    m_compact = false;
    m_topmost = false;
    set_always_on_top(this, false);
    m_compact_toolbar->hide();
    m_grid->setColumnMinimumWidth(0, m_rail_width);
    m_grid->setColumnMinimumWidth(2, ui_kit::layout_int(m_layout, "side_width"));
    m_grid->removeWidget(m_question_host);
    m_grid->addWidget(m_question_host, 1, 1);
    m_toolbar->show();
    m_rail->show();
    m_side->show();
    setMinimumSize(960, 600);
    if (m_restore_geometry) {
        setGeometry(*m_restore_geometry);
    }
    // Maximizing after setGeometry() leaves the saved rectangle as the size the window goes back
    // to when it is un-maximized.
    if (m_restore_maximized) {
        showMaximized();
    }
    _status("窗口已恢复。");
}

void ChoiceQuestionPage::_dock_window(const std::string& side)
{
    QApplication::processEvents();
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    const QRect full = screen != nullptr ? screen->geometry() : QRect(0, 0, 1920, 1080);
    // The full screen height: the task bar is not subtracted.
    const QRect target = geometry_of(dock_geometry(full.width(), full.height(), side));
    if (isMaximized()) {
        showNormal();
    }
    setMinimumSize(720, 600);
    setGeometry(target);
    _status(std::string("窗口已停靠到") + (side == "left" ? "左" : "右") + "侧。");
}

} // namespace zedo::pages
