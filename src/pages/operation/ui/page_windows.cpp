// The operation page's window modes (the small always-on-top window and the strip docked at a screen edge) and
// its countdown.
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "base/record_text.h"
#include "pages/operation/questions.h"
#include "pages/operation/ui/page.h"
#include "platform/app_bar.h"

namespace zedo::pages {

namespace {

/// The docked window stays where it was placed; the student learns that the desktop strip is not reserved.
void warn_dock_incomplete(QWidget* window, const std::exception& error)
{
    QMessageBox::warning(
        window, "停靠未完全生效",
        QString::fromStdString(std::string("题目窗口已打开，但桌面工作区预留失败：\n") + error.what()));
}

using platform::system_work_area;

/// Reserves the strip of a window docked at the left or right edge (nothing off Windows); gives the handle.
std::uintptr_t register_app_bar(std::uintptr_t native_window, const std::string& mode, const WindowRect& strip)
{
    // The strip's position and size become edge coordinates: x 1400, y 0, width 520 and height
    // 1040 give {1400, 0, 1920, 1040}. A mode other than "right" reserves the left edge.
    platform::AppBarRequest request;
    request.window = native_window;
    request.edge = mode == "right" ? platform::AppBarEdge::right : platform::AppBarEdge::left;
    request.rect = {strip.x, strip.y, strip.x + strip.width, strip.y + strip.height};
    request.place_window = true;
    return platform::register_app_bar(request).handle;
}

using platform::physical_screen_width;
using platform::unregister_app_bar;

} // namespace

// Replaces the measurements used the next time a window is docked or floated. An empty function
// brings back the built-in measurement.
void PythonBasicOperationPage::set_desktop_metrics(std::function<WorkArea()> work_area,
                                                   std::function<int()> screen_width)
{
    m_work_area = std::move(work_area);
    m_screen_width = std::move(screen_width);
}

void PythonBasicOperationPage::_open_pinned_question_window()
{
    // The reference shell reshapes the page itself, while other pages hide and hand over to a
    // separate float window. The two docking commands below split in the same way.
    if (_uses_reference_operation_shell()) {
        _enter_basic_compact_mode();
    } else {
        _open_question_float_window("pinned");
    }
}

void PythonBasicOperationPage::_open_left_docked_question_window()
{
    if (_uses_reference_operation_shell()) {
        _enter_basic_dock_mode("left");
    } else {
        _open_question_float_window("left");
    }
}

void PythonBasicOperationPage::_open_right_docked_question_window()
{
    if (_uses_reference_operation_shell()) {
        _enter_basic_dock_mode("right");
    } else {
        _open_question_float_window("right");
    }
}

void PythonBasicOperationPage::_open_question_float_window(const std::string& mode)
{
    // There is at most one float window. While it is open it is just brought forward, and `mode`
    // is not applied to it.
    if (m_float_window) {
        m_float_window->raise();
        m_float_window->activateWindow();
        return;
    }
    // The float window holds no logic for these actions; its commands call back into the page,
    // which stays alive but hidden.
    FloatWindowCommands commands{[this] { _previous_question(); }, [this] { _next_question(); },
                                 [this] { _open_candidate_folder(); }, [this] { _open_scoring_result_window(); },
                                 [this] { _close_pinned_question_window(); }};
    auto* window = new OperationFloatWindow(this, _question_float_window_title(), mode, std::move(commands));
    // Must be set before the refresh below, which returns at once while there is no float window.
    m_float_window = window;
    // A page without a screen falls back to 1280x800, so the strip and the centring still have
    // numbers to work with.
    const QSize toolkit = screen() ? screen()->size() : QSize(1280, 800);
    const WorkArea area = m_work_area ? m_work_area() : system_work_area({0, 0, toolkit.width(), toolkit.height()});
    const int screen_width = m_screen_width ? m_screen_width() : toolkit.width();
    if (mode == "left" || mode == "right") {
        const WindowRect strip = floating_dock_strip(mode, area, screen_width);
        window->setMinimumSize(380, 520);
        window->setGeometry(strip.x, strip.y, strip.width, strip.height);
    } else {
        window->setMinimumSize(480, 420);
        window->resize(550, 560);
        // Centres the 550x560 window in the work area. With an area from (0, 0) to (1920, 1040) it
        // goes to (685, 240).
        window->move(area.left + (area.right - area.left - 550) / 2, area.top + (area.bottom - area.top - 560) / 2);
    }
    // Filled before it is shown, so the window does not appear empty first.
    _refresh_pinned_question_window();
    window->show();
    hide();
    if (mode == "left" || mode == "right") {
        // The reservation comes last and may fail without undoing anything: the handle becomes 0,
        // the student is warned and the window stays where it was placed.
        try {
            const int strip_width = floating_dock_strip(mode, area, screen_width).width;
            m_float_app_bar = register_app_bar(static_cast<std::uintptr_t>(window->winId()), mode,
                                               app_bar_reservation(mode, area, screen_width, strip_width));
        } catch (const std::exception& error) {
            m_float_app_bar = 0;
            warn_dock_incomplete(window, error);
        }
    }
}

void PythonBasicOperationPage::_refresh_pinned_question_window()
{
    if (!m_float_window || m_questions.empty())
        return;
    const base::Value& question = m_questions[m_index];
    const std::string number = base::member_text(question, "number");
    // A question without a number of its own is shown by its position, so index 4 appears as "5".
    m_float_window->show_question(number.empty() ? std::to_string(m_index + 1) : number,
                                  badge_result(m_states[m_index]), base::member_text(question, "title"));
}

void PythonBasicOperationPage::_close_pinned_question_window()
{
    unregister_app_bar(m_float_app_bar);
    // Cleared right after the release, so that a second close does not hand over the old handle
    // again.
    m_float_app_bar = 0;
    if (m_float_window) {
        // The member is cleared before close(), so code that runs during the closing finds no
        // float window. Deletion is deferred because this method is also the window's own close
        // command and may be running inside one of its handlers.
        OperationFloatWindow* window = m_float_window;
        m_float_window = nullptr;
        window->close();
        window->deleteLater();
    }
    // While the page is being left through m_returning it must not reappear; otherwise it takes
    // the place of the float window again.
    if (!m_returning) {
        show();
        raise();
        activateWindow();
    }
}

void PythonBasicOperationPage::save_geometry()
{
    // The maximized state is read first because showNormal() ends it. The geometry is read
    // afterwards, so it is that of the normal window and not of the full screen.
    m_restore_maximized = isMaximized();
    if (m_restore_maximized)
        showNormal();
    m_restore_geometry = geometry();
}

void PythonBasicOperationPage::_enter_basic_compact_mode()
{
    // Works as a toggle: in compact or docked mode the command leads back to the full window and
    // goes no further.
    if (m_compact_mode || !m_dock_mode.empty()) {
        _restore_basic_full_window();
        return;
    }
    save_geometry();
    m_compact_mode = true;
    m_dock_mode.clear();
    // Changing a window flag hides a visible window in Qt, which is why show() is needed at the
    // end.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The minimum has to come down before the resize, since a widget cannot be made smaller than
    // its minimum size.
    setMinimumSize(445, 423);
    m_toolbar->hide();
    m_side_panel->hide();
    // Without this the grid would keep the hidden side panel's column open.
    m_root_grid->setColumnMinimumWidth(1, 0);
    m_compact_buttons["恢复窗口"]->move(355, 9);
    m_compact_toolbar->show();
    m_hint_label->setMaximumWidth(320);
    resize(445, 423);
    show();
}

void PythonBasicOperationPage::_enter_basic_dock_mode(const std::string& mode)
{
    // Goes back to the full window first, so that save_geometry() records the full window's place
    // and not that of the small or docked one.
    if (m_compact_mode || !m_dock_mode.empty())
        _restore_basic_full_window();
    save_geometry();
    // Docking sets both fields. m_compact_mode covers the reduced layout, and a non-empty
    // m_dock_mode tells the restore that there is also an app bar and a set of window flags to
    // undo.
    m_compact_mode = true;
    m_dock_mode = mode;
    m_toolbar->hide();
    m_side_panel->hide();
    m_root_grid->setColumnMinimumWidth(1, 0);
    m_compact_buttons["恢复窗口"]->move(370, 9);
    m_compact_toolbar->show();
    m_hint_label->setMaximumWidth(320);
    apply_reference_padding(18, 24);
    m_content_grid->setHorizontalSpacing(m_question_kind == BASIC_OPERATION ? 5 : 2);
    const QSize toolkit = screen() ? screen()->size() : QSize(1280, 800);
    const WorkArea area = m_work_area ? m_work_area() : system_work_area({0, 0, toolkit.width(), toolkit.height()});
    const int screen_width = m_screen_width ? m_screen_width() : physical_screen_width(toolkit.width());
    const WindowRect strip = reference_dock_strip(mode, area, screen_width);
    // New flags hide the window and may give it a new native handle. Geometry and show() therefore
    // follow, and winId() is read for the reservation only after that.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setMinimumSize(460, 520);
    setGeometry(strip.x, strip.y, strip.width, strip.height);
    show();
    try {
        m_app_bar = register_app_bar(static_cast<std::uintptr_t>(winId()), mode,
                                     app_bar_reservation(mode, area, screen_width, strip.width));
    } catch (const std::exception& error) {
        m_app_bar = 0;
        warn_dock_incomplete(this, error);
    }
    raise();
}

void PythonBasicOperationPage::_restore_basic_full_window()
{
    // A window already in full mode is left alone, so the saved geometry is not applied over a
    // size the user has since chosen.
    if (!m_compact_mode && m_dock_mode.empty())
        return;
    // Only the docked mode reserved a strip and replaced the whole flag set. The strip is released
    // while the window it was registered for still has its docked flags.
    if (!m_dock_mode.empty()) {
        unregister_app_bar(m_app_bar);
        m_app_bar = 0;
        setWindowFlags(Qt::Window);
    }
    m_compact_mode = false;
    m_dock_mode.clear();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    m_compact_toolbar->hide();
    m_root_grid->setColumnMinimumWidth(1, ui_kit::layout_int(m_layout, "side_width"));
    m_toolbar->show();
    m_side_panel->show();
    m_hint_label->setMaximumWidth(760);
    m_content_grid->setHorizontalSpacing(m_question_kind == BASIC_OPERATION ? 12 : 2);
    // The full window's minimum returns before its geometry. The content width is refreshed last
    // because it depends on the restored size.
    setMinimumSize(960, 600);
    restore_saved_geometry();
    refresh_content_width();
}

void PythonBasicOperationPage::restore_saved_geometry()
{
    // The normal geometry is set even when the window is maximized next, so leaving the maximized
    // state later gives back the old size.
    if (m_restore_geometry.isValid())
        setGeometry(m_restore_geometry);
    if (m_restore_maximized) {
        showMaximized();
    } else if (!m_returning) {
        show();
    }
}

void PythonBasicOperationPage::_start_timer()
{
    // A duration of zero or less means the default one. Only a negative remainder counts as not
    // started: a remainder of 300 continues from there, and 0 stays 0.
    if (m_exam_duration_seconds <= 0)
        m_exam_duration_seconds = EXAM_DURATION_SECONDS;
    if (m_remaining_seconds < 0)
        m_remaining_seconds = m_exam_duration_seconds;
    _update_timer_label();
    m_timer = new QTimer(this);
    // Each tick starts the next second itself, so the countdown ends simply by not starting the
    // timer again.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { _tick_timer(); });
    m_timer->start(1000);
}

void PythonBasicOperationPage::_tick_timer()
{
    // Never goes below zero: 1 becomes 0 and the timer stops, and a countdown started at 0 ticks
    // once and stops too.
    m_remaining_seconds = std::max(0, m_remaining_seconds - 1);
    _update_timer_label();
    if (m_remaining_seconds > 0 && m_timer) {
        m_timer->start(1000);
    } else if (m_timer) {
        m_timer->stop();
    }
}

void PythonBasicOperationPage::_update_timer_label()
{
    if (m_timer_label)
        m_timer_label->setText(QString::fromStdString(countdown_label(m_remaining_seconds)));
}

void PythonBasicOperationPage::_cancel_timer()
{
    if (m_timer) {
        m_timer->stop();
        // Deleting the timer also empties the guarded pointer, so later checks of m_timer, as in
        // timer_pending(), see that it is gone.
        delete m_timer.data();
    }
}

bool PythonBasicOperationPage::timer_pending() const
{
    // False after the last tick as well, when the timer object still exists but is no longer
    // running.
    return m_timer && m_timer->isActive();
}

} // namespace zedo::pages
