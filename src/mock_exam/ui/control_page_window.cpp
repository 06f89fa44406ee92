// The control page's windows and pointer: the controller's window actions (pin, minimise, maximise, docking), the
// pointer outline and the clicks on the controller and the status strip, and the strip's reservation of the
// screen top.

#include "mock_exam/ui/control_page.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "mock_exam/ui/exam_paint.h"
#include "mock_exam/ui/exam_window_style.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {

namespace {

// Height in pixels that maximising and docking leave free at the top of the work area. It is fixed
// and does not follow m_strip_height.
constexpr int STRIP_HEIGHT = 40;

} // namespace

// Carries out one window action by name; an unknown name changes nothing. With a work area from
// 0,0 to 1920,1040, maximising places the window at 0,40 with 1920x1000, and docking right at
// 960,40 with 960x1000.
void MockExamControlPage::apply_window_action(const std::string& action)
{
    if (!m_window)
        return;
    constexpr int top = STRIP_HEIGHT;
    const auto place = [this](int x, int y, int width, int height) {
        m_window->setGeometry(x, y, width, height);
        // The canvas is resized along with the window and before the redraw, since draw_controller
        // takes its scale from the canvas.
        if (m_canvas)
            m_canvas->setGeometry(0, 0, width, height);
        draw_controller();
    };
    if (action == "pin") {
        m_topmost = !m_topmost;
        m_window->setWindowFlag(Qt::WindowStaysOnTopHint, m_topmost);
        // Qt hides a window when its flags change, so it must be shown again or pinning would make
        // the controller vanish.
        m_window->show();
    } else if (action == "minimize") {
        if (m_strip)
            m_strip->hide();
        // Marks that the strip was hidden by this action. eventFilter looks at the flag to
        // recognise the window's return and then calls restore_minimized.
        m_minimized = true;
        m_window->showMinimized();
    } else if (action == "maximize") {
        if (!m_maximized) {
            // Saved before the window moves and only on the way up, so the second press returns to
            // the size the candidate had.
            m_restore_geometry = m_window->geometry();
            m_maximized = true;
            place(m_area.left, m_area.top + top, m_area.right - m_area.left, m_area.bottom - m_area.top - top);
        } else {
            m_maximized = false;
            place(m_restore_geometry.x(), m_restore_geometry.y(), m_restore_geometry.width(),
                  m_restore_geometry.height());
        }
    } else if (action == "dock_left" || action == "dock_right") {
        // Halves are rounded down: a 1367 pixel area gives 683 each, with the right half starting
        // at 684 and one column free between them.
        const int width = std::max(1, (m_area.right - m_area.left) / 2);
        const int height = std::max(1, m_area.bottom - m_area.top - top);
        // Docking ends the maximised state, so the next maximise saves the docked geometry and
        // later returns to it.
        m_maximized = false;
        place(action == "dock_left" ? m_area.left : m_area.right - width, m_area.top + top, width, height);
    }
}

// Brings the strip back after the controller was minimised. The flag is cleared first, even when
// the page is closed or in another mode; in those cases the strip is left as it is.
void MockExamControlPage::restore_minimized()
{
    m_minimized = false;
    if (m_closed || m_mode != "control" || !m_window)
        return;
    if (m_strip) {
        m_strip->show();
        m_strip->raise();
    }
    m_window->raise();
    force_square_corners(m_window);
}

void MockExamControlPage::point_controller(double x, double y, bool pressed)
{
    if (!m_canvas)
        return;
    // The previous outline goes before the lookup, so moving off a control clears it even though
    // nothing new is drawn.
    m_canvas->delete_items("pointer_feedback");
    const std::optional<DesignBox> box =
        control_box(x, y, m_office, static_cast<int>(m_tabs.size()), m_variant);
    if (!box) {
        m_canvas->setCursor(Qt::ArrowCursor);
        return;
    }
    m_canvas->setCursor(Qt::PointingHandCursor);
    pointer_outline(*m_canvas, *box, palette(pressed ? "button" : "tab_inactive"), pressed);
}

// Turns window pixels into design points for click_controller. Without a chrome this is plain
// scaling: on a 1500x900 canvas a release at 300,60 becomes 150,30. With one, a point off its live
// controls gives no result and the release is dropped.
void MockExamControlPage::release_on_controller(double x, double y)
{
    if (!m_canvas)
        return;
    if (!m_chrome) {
        click_controller(x * 750 / std::max(1, m_canvas->width()), y * 450 / std::max(1, m_canvas->height()));
        return;
    }
    if (const std::optional<QPointF> point = m_chrome->design_point(x, y, m_canvas->width(), m_canvas->height()))
        click_controller(point->x(), point->y());
}

// Handles a release in design coordinates. The outline is removed even if the click is then
// ignored, and the exam's own hook is asked before the built-in controls, so it can take over any
// of them.
void MockExamControlPage::click_controller(double x, double y)
{
    if (m_canvas)
        m_canvas->delete_items("pointer_feedback");
    if (m_closed || m_mode != "control")
        return;
    if (m_hooks.controller_click && m_hooks.controller_click(*this, x, y))
        return;
    const ControllerClick click = controller_click(x, y, m_office, m_tabs, m_variant, m_active_tab);
    if (click.action == "select_tab") {
        m_active_tab = click.tab;
        draw_controller();
    } else if (click.action == "choice") {
        request_choice();
    } else if (click.action == "operation") {
        open_operation(click.operation_index);
    } else if (!click.action.empty()) {
        // Whatever is not a tab or a section is passed on as a window action name, so names from
        // controller_click must match those apply_window_action compares.
        apply_window_action(click.action);
    }
}

void MockExamControlPage::click_strip(double x)
{
    if (m_closed || m_mode != "control")
        return;
    if (m_hooks.strip_click && m_hooks.strip_click(*this, x))
        return;
    // Design x, not pixels: the clock, centred at 1766, lies to the left and does not react. From
    // 1820 on, an Office exam is handed in as a manual, unannounced hand-in, while the other kinds
    // close to the home.
    if (x < 1820)
        return;
    if (m_office) {
        hand_in(false, false);
    } else {
        close_to_home();
    }
}

void MockExamControlPage::set_strip_height(int height, QWidget* window)
{
    // The height is stored even while the choice section is open or the page is closed, so a later
    // reservation uses it. Values below 1 are raised to 1.
    m_strip_height = std::max(1, height);
    if (m_mode != "choice" && !m_closed)
        reserve_strip(window);
}

void MockExamControlPage::reserve_strip(QWidget* window)
{
    // The strip in front holds the reservation: the shell places (and shows) the window it registers, so the
    // hidden controller strip must not take it while an operation section shows its own.
    QWidget* strip = window ? window : m_strip.data();
    if (!strip)
        return;
    try {
        m_app_bar.reserve(strip, m_strip_height);
    } catch (const std::exception& error) {
        // A failed reservation is reported and goes no further, so the caller carries on with the
        // exam.
        show_box("模拟考试", std::string("顶部横条工作区预留失败：") + error.what(), true);
        strip->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
}

// Watches the canvas, the strip and the window. Moves and presses only update the pointer feedback
// and then continue to the shared routing below, whereas releases on the canvas end here.
bool MockExamControlPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = mouse->position();
        if (m_chrome) {
            // A chrome (subject 66) shows the hand cursor over the live controls and draws no outline.
            const std::optional<QPointF> point =
                m_chrome->design_point(at.x(), at.y(), m_canvas->width(), m_canvas->height());
            const bool live = point && control_box(point->x(), point->y(), false).has_value();
            m_canvas->setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else {
            point_controller(at.x() * 750 / std::max(1, m_canvas->width()),
                             at.y() * 450 / std::max(1, m_canvas->height()), event->type() == QEvent::MouseButtonPress);
        }
    }
    if (watched == m_canvas && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            release_on_controller(mouse->position().x(), mouse->position().y());
        // Consumed for every button, though only the left one acts, so no release on the canvas
        // reaches the routing below.
        return true;
    }
    if (watched == m_window && event->type() == QEvent::Resize && m_chrome)
        QTimer::singleShot(0, this, [this] { draw_controller(); });
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_minimized &&
        !m_window->isMinimized())
        restore_minimized();
    const ExamEventRoutes routes{nullptr, m_strip_canvas, m_window, {},
                                 [this](double x, [[maybe_unused]] double y) { click_strip(x); },
                                 [this] { close_to_home(); }};
    // Qt's default filter is asked only when the routing did not take the event.
    return route_exam_event(watched, event, routes) || QObject::eventFilter(watched, event);
}

} // namespace zedo::mock_exam
