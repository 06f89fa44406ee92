// The shared chrome state of one Python controller window: its buttons' effects, the pin's tooltip, the drag and
// the restore after a minimise.
#include "mock_exam/python/ui/chrome_binding.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <cstdio>
#include <optional>
#include <vector>

#include "mock_exam/python/operation.h"
#include "mock_exam/python/window_layout.h"

namespace zedo::mock_exam {

using base::Value;

namespace {

// The exam's constructor creates the map under the same literal key, so both places must change
// together.
constexpr const char* STATE_KEY = "_mock_exam_python_chrome_state";
// The object name is how a window's binding is found again; without it a second chrome on the
// window would go unnoticed.
constexpr const char* BINDING_NAME = "python_controller_chrome";

/// Tk's "WxH+X+Y" text of a window rectangle, as the shared map keeps it.
std::string geometry_text(const QRect& rect)
{
    // Four ints of at most 11 characters, three separators and the end mark need 48 bytes, so 64
    // cannot truncate. A negative position is written after the plus: x = -8 gives "750x450+-8+0".
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d+%d+%d", rect.width(), rect.height(), rect.x(), rect.y());
    return text;
}

std::optional<QRect> parse_geometry(const std::string& text)
{
    int width = 0, height = 0, x = 0, y = 0;
    // All four numbers must be read and the size must be positive. "750x450" yields only two
    // numbers and is refused, while "750x450+-8+0" is read back with x = -8.
    if (std::sscanf(text.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y) != 4 || width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(x, y, width, height);
}

} // namespace

// Being a child of the window, the binding is destroyed with it at the latest. The pin starts from
// the window's actual flag, not from the shared map, which is only read on resume.
PythonChromeBinding::PythonChromeBinding(QWidget* window, Value& config, std::unique_ptr<PythonSideAppBar> sidebar)
    : QObject(window), m_window(window), m_config(&config),
      m_sidebar(sidebar ? std::move(sidebar) : std::make_unique<PythonSideAppBar>())
{
    setObjectName(BINDING_NAME);
    m_topmost = window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    m_hint_timer.setSingleShot(true);
    connect(&m_hint_timer, &QTimer::timeout, this, [this] { show_hint(); });
    if (window)
        window->installEventFilter(this);
}

PythonChromeBinding::~PythonChromeBinding()
{
    hide_hint();
    m_sidebar->release();
}

PythonChromeBinding* PythonChromeBinding::of(QWidget* window)
{
    if (!window)
        return nullptr;
    // The class declares no Q_OBJECT, so it is searched as a plain QObject by name and narrowed
    // with dynamic_cast. Only direct children count, which keeps the binding of a nested window
    // from being taken for this one's.
    return dynamic_cast<PythonChromeBinding*>(window->findChild<QObject*>(BINDING_NAME, Qt::FindDirectChildrenOnly));
}

base::Map& PythonChromeBinding::state()
{
    Value* shared = m_config->is_map() ? m_config->as_map().find(STATE_KEY) : nullptr;
    if (!shared || !shared->is_map()) {
        m_config->as_map().set(STATE_KEY, Value::map());
        // Looked up again after the insertion, so the reference handed out is to the map held in
        // the configuration and writes through it are shared.
        shared = m_config->as_map().find(STATE_KEY);
    }
    return shared->as_map();
}

void PythonChromeBinding::apply_geometry(const std::string& text)
{
    // Empty or malformed text leaves the window where it is, which covers a state map that has no
    // geometry yet.
    if (const std::optional<QRect> rect = parse_geometry(text); rect && m_window)
        m_window->setGeometry(*rect);
}

void PythonChromeBinding::call_redraw()
{
    // A copy: the redraw may drop the chrome of this window.
    if (owner.redraw) {
        const auto redraw = owner.redraw;
        redraw();
    }
}

void PythonChromeBinding::report(const std::string& text)
{
    if (owner.show_error)
        owner.show_error(text);
    else
        QMessageBox::warning(m_window, QStringLiteral("模拟考试"), QString::fromStdString(text));
}

void PythonChromeBinding::set_topmost(bool on)
{
    m_topmost = on;
    if (!m_window || m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Qt hides a window when its flags change, so a visible one has to be shown again. A matching
    // flag returns earlier and avoids that flicker.
    const bool shown = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        m_window->show();
}

WorkArea PythonChromeBinding::current_area() const
{
    return owner.work_area ? owner.work_area() : WorkArea{0, 0, 1920, 1080};
}

void PythonChromeBinding::dock(const std::string& edge)
{
    // The old reservation goes first, so the work area is read without it. The pin is set before
    // the window handle is taken because a flag change can recreate the native window. Edge and
    // maximised flag change only after the reservation succeeded; if it raises, they keep their
    // values.
    m_sidebar->release();
    set_topmost(true);
    const WorkArea rect =
        m_sidebar->reserve(m_window ? static_cast<std::uintptr_t>(m_window->winId()) : 0, edge, current_area());
    if (m_window)
        m_window->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_dock_edge = edge;
    m_maximized = false;
}

void PythonChromeBinding::save()
{
    base::Map& map = state();
    // While docked or maximised this is the current rectangle, not the normal one; the way back is
    // kept separately as the restore geometry.
    map.set("geometry", geometry());
    map.set("topmost", m_topmost);
    map.set("maximized", m_maximized);
    map.set("dock_edge", m_dock_edge.empty() ? Value() : Value(m_dock_edge));
    map.set("restore_geometry", m_restore_geometry.empty() ? Value() : Value(m_restore_geometry));
}

void PythonChromeBinding::minimize()
{
    if (!m_window)
        return;
    m_minimize_geometry = m_window->geometry();
    // Keeps restore() from acting on the show and state events that the switch itself raises. It
    // is cleared only after m_minimized is set, or at once when minimising fails.
    m_minimizing = true;
    // A window without a frame cannot be iconified by every system: it gets its frame for the time.
    m_window->setWindowFlag(Qt::FramelessWindowHint, false);
    try {
        m_window->showMinimized();
    } catch (...) {
        m_minimizing = false;
        m_window->setWindowFlag(Qt::FramelessWindowHint, true);
        m_window->show();
        throw;
    }
    m_minimized = true;
    m_minimizing = false;
}

void PythonChromeBinding::restore()
{
    // Runs on every show or state change of the window, so it acts only after a finished minimise
    // and once the window is no longer iconified.
    if (!m_minimized || m_minimizing || !m_window || m_window->isMinimized())
        return;
    // Cleared first, because the calls below raise show and state events that lead back into this
    // method. The redraw comes last since it may drop the chrome and this object.
    m_minimized = false;
    m_window->setWindowFlag(Qt::FramelessWindowHint, true);
    if (m_minimize_geometry)
        m_window->setGeometry(*m_minimize_geometry);
    set_topmost(m_topmost);
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    call_redraw();
}

void PythonChromeBinding::hover(double x, double y, QPoint global)
{
    m_pointer = global;
    if (!m_dock_edge.empty() || python_chrome_action(x, y) != "pin") {
        hide_hint();
        return;
    }
    // Further motion over the pin does not restart the wait: with 500 ms, entering at 0 and moving
    // at 300 still shows the tooltip at 500, placed at the latest pointer position.
    if (!m_hint && !m_hint_timer.isActive())
        m_hint_timer.start(hint_delay_ms);
}

void PythonChromeBinding::show_hint()
{
    // Checked again because the window may have been hidden or docked during the wait.
    if (!m_window || !m_window->isVisible() || !m_dock_edge.empty())
        return;
    // The label has no parent, so nothing deletes it along with the window; hide_hint() must do
    // it. The guarded m_hint turns null if the label closes by itself.
    auto* label = new QLabel(QString::fromStdString(m_topmost ? "取消窗口最前" : "保持窗口最前"), nullptr,
                             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setPalette(QToolTip::palette());
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid; padding: 1px 3px; }"));
    QFont font = QToolTip::font();
    font.setPointSize(8);
    label->setFont(font);
    label->adjustSize();
    label->move(m_pointer + QPoint(6, 18));
    label->show();
    m_hint = label;
}

void PythonChromeBinding::hide_hint()
{
    m_hint_timer.stop();
    if (m_hint)
        delete m_hint.data();
}

bool PythonChromeBinding::begin_drag(QPoint at, QPoint global)
{
    if (!m_window || !python_drag_strip(at.x(), at.y(), m_window->width(), !m_dock_edge.empty() || m_maximized))
        return false;
    m_drag = std::make_pair(global, m_window->pos());
    return true;
}

void PythonChromeBinding::drag(QPoint global)
{
    // Computed from the press, not from the last motion, so no error adds up. Pressed at (500,
    // 300) with the window at (100, 50), a pointer at (530, 290) puts it at (130, 40).
    if (m_drag && m_window)
        m_window->move(m_drag->second + (global - m_drag->first));
}

void PythonChromeBinding::end_drag()
{
    // Every button release arrives here, so one without a drag must not write the state.
    if (!m_drag)
        return;
    m_drag.reset();
    save();
}

bool PythonChromeBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // The tooltip is a separate top-level window and would otherwise stay on the screen after
        // the controller is hidden.
        if (event->type() == QEvent::Hide)
            hide_hint();
        else if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show)
            restore();
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_window)
        return false;
    if (event->type() == QEvent::Leave) {
        hide_hint();
        return false;
    }
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonRelease)
        return false;
    // The cast is valid only because the check above lets just the three mouse event types
    // through.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    // Tracked widgets may sit anywhere in the window, so their local position is mapped to window
    // pixels, which the drag strip and header tests expect.
    const QPoint at = widget->mapTo(m_window.data(), mouse->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        begin_drag(at, global);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        end_drag();
    } else if (m_drag && mouse->buttons().testFlag(Qt::LeftButton)) {
        drag(global);
    } else if (at.y() < PYTHON_HEADER_HEIGHT) {
        const ReferencePoint point = python_header_point(at.x(), at.y(), m_window->width(), m_dock_edge);
        hover(point.x, point.y, global);
    } else {
        hide_hint();
    }
    // Events are never consumed, so the tracked widget still receives its own presses and
    // releases.
    return false;
}
std::string PythonChromeBinding::geometry() const
{
    return m_window ? geometry_text(m_window->geometry()) : "";
}

} // namespace zedo::mock_exam
