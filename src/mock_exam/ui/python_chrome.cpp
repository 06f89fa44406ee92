/*
 * Keeps the title-bar state of a controller window, turns clicks, hovers and drags on its header
 * into window changes, and carries the state to the next window through a map in the exam
 * configuration. One binding object per window, a child of it, holds the state; each
 * PythonControllerChrome joins that binding's owner list and works on it. A click is resolved to
 * an action name, applied, saved to the map and followed by a redraw, which a minimised window
 * gets on its return instead. The old window's suspend() must run before the new one's resume(),
 * which reads what was saved.
 */
#include "mock_exam/ui/python_chrome.h"

#include <QApplication>
#include <QCursor>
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

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python_operation.h"
#include "mock_exam/python_sidebar.h"
#include "mock_exam/python_window_layout.h"

namespace zedo::mock_exam {

using base::Value;

namespace {

// Both names are lookup keys: this one finds the shared map in the configuration, BINDING_NAME
// finds the binding among the window's children.
constexpr const char* STATE_KEY = "_mock_exam_python_chrome_state";
constexpr const char* BINDING_NAME = "python_controller_chrome";

/// Tk's "WxH+X+Y" text of a window rectangle, as the shared map keeps it.
std::string geometry_text(const QRect& rect)
{
    // Four ints of up to 11 characters, three separators and the end mark need 48 bytes. A window
    // of 750x450 at (-8, 0) gives "750x450+-8+0", which parse_geometry() reads back.
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d+%d+%d", rect.width(), rect.height(), rect.x(), rect.y());
    return text;
}

std::optional<QRect> parse_geometry(const std::string& text)
{
    int width = 0, height = 0, x = 0, y = 0;
    // All four numbers must be there and the size positive. An empty text, as when no geometry was
    // ever stored, gives no rectangle.
    if (std::sscanf(text.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y) != 4 || width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(x, y, width, height);
}

/// false, 0, "0", empty and "false" are off; any other value on.
bool truthy(const Value* value)
{
    // An absent key counts as off, so resume() can pass the result of find() unchecked.
    if (!value || value->is_null())
        return false;
    if (value->is_bool())
        return value->as_bool();
    if (value->is_int())
        return value->as_int() != 0;
    if (value->is_text())
        return !(value->as_text().empty() || value->as_text() == "0" || value->as_text() == "false");
    return true;
}

} // namespace

/// The chrome state of one controller window, a child of that window; every PythonControllerChrome made for the
/// window works on it.
class PythonChromeBinding : public QObject {
public:
    // The configuration is kept by address, so it must outlive the binding. A missing side bar is
    // replaced by a default one, which is why m_sidebar is used without a null test.
    PythonChromeBinding(QWidget* window, Value& config, std::unique_ptr<PythonSideAppBar> sidebar)
        : QObject(window), m_window(window), m_config(&config),
          m_sidebar(sidebar ? std::move(sidebar) : std::make_unique<PythonSideAppBar>())
    {
        setObjectName(BINDING_NAME);
        // The window's own flag decides the first state; without a window it is off.
        m_topmost = window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        m_hint_timer.setSingleShot(true);
        connect(&m_hint_timer, &QTimer::timeout, this, [this] { show_hint(); });
        // Watching the window itself brings its show, hide and state changes to eventFilter().
        if (window)
            window->installEventFilter(this);
    }

    ~PythonChromeBinding() override
    {
        // The hint label has no parent widget, so nothing else would delete it with the binding.
        hide_hint();
        m_sidebar->release();
    }

    static PythonChromeBinding* of(QWidget* window)
    {
        if (!window)
            return nullptr;
        // The class has no Q_OBJECT macro, so qobject_cast cannot be used on it. Only direct
        // children are searched, which keeps a binding of a nested window from being taken.
        return dynamic_cast<PythonChromeBinding*>(
            window->findChild<QObject*>(BINDING_NAME, Qt::FindDirectChildrenOnly));
    }

    /// What one owner's chrome gave. The latest owner's callbacks apply; when it goes, the previous one's.
    struct Owner {
        // The address of the owning chrome, used for comparison in leave() and not dereferenced.
        const void* id;
        std::function<WorkArea()> work_area;
        std::function<void()> redraw;
        std::function<void(const std::string&)> show_error;
    };
    // In the order of joining; the last entry is the active one.
    std::vector<Owner> owners;
    int hint_delay_ms = 500;

    void join(Owner owner) { owners.push_back(std::move(owner)); }
    void leave(const void* id)
    {
        // An owner may leave from the middle of the list, so the entry is found by id and not
        // taken from the end.
        std::erase_if(owners, [id](const Owner& owner) { return owner.id == id; });
    }
    const Owner* active() const { return owners.empty() ? nullptr : &owners.back(); }

    QPointer<QWidget> m_window;
    Value* m_config;
    std::unique_ptr<PythonSideAppBar> m_sidebar;
    bool m_topmost = true;
    bool m_maximized = false;
    // Empty when the window is not docked.
    std::string m_dock_edge;
    // Where the window goes back to from maximised or docked. It stays set after the return and is
    // overwritten by the next maximise or dock from a normal window.
    std::string m_restore_geometry;
    std::optional<QRect> m_minimize_geometry;
    bool m_minimized = false;
    // True while minimize() changes the window, since the events this causes reach restore()
    // through the filter.
    bool m_minimizing = false;
    std::optional<std::pair<QPoint, QPoint>> m_drag; ///< pointer and window position at the press
    // The latest hover position on the screen, where the hint will appear.
    QPoint m_pointer;
    QPointer<QLabel> m_hint;
    QTimer m_hint_timer;

    // Gives the shared map, creating it when the key is absent or holds something else. The
    // configuration must already be a map, which the PythonControllerChrome constructor sees to.
    base::Map& state()
    {
        Value* shared = m_config->is_map() ? m_config->as_map().find(STATE_KEY) : nullptr;
        if (!shared || !shared->is_map()) {
            m_config->as_map().set(STATE_KEY, Value::map());
            shared = m_config->as_map().find(STATE_KEY);
        }
        return shared->as_map();
    }

    std::string geometry() const { return m_window ? geometry_text(m_window->geometry()) : ""; }

    void apply_geometry(const std::string& text)
    {
        if (const std::optional<QRect> rect = parse_geometry(text); rect && m_window)
            m_window->setGeometry(*rect);
    }

    void call_redraw()
    {
        // A copy: the redraw may make or drop a chrome of this window.
        if (const Owner* owner = active(); owner && owner->redraw) {
            const auto redraw = owner->redraw;
            redraw();
        }
    }

    void report(const std::string& text)
    {
        if (const Owner* owner = active(); owner && owner->show_error)
            owner->show_error(text);
        else
            QMessageBox::warning(m_window, QStringLiteral("模拟考试"), QString::fromStdString(text));
    }

    void set_topmost(bool on)
    {
        m_topmost = on;
        if (!m_window || m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
            return;
        // Qt hides a window when its flags change, so a visible one has to be shown again. The
        // early return above spares an unchanged window that flicker.
        const bool shown = m_window->isVisible();
        m_window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown)
            m_window->show();
    }

    WorkArea current_area() const
    {
        const Owner* owner = active();
        // Used when no owner is left or the active one gave no work area.
        return owner && owner->work_area ? owner->work_area() : WorkArea{0, 0, 1920, 1080};
    }

    void dock(const std::string& edge)
    {
        // The old reservation goes first, before the work area is asked for and a new strip is
        // reserved.
        m_sidebar->release();
        // Changing the flags can give the window a new native handle, so this must come before
        // winId() is read.
        set_topmost(true);
        const WorkArea rect = m_sidebar->reserve(m_window ? static_cast<std::uintptr_t>(m_window->winId()) : 0, edge,
                                                 current_area());
        if (m_window)
            m_window->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        // Set only once reserve() has returned: if it throws, neither the geometry nor the edge
        // changes.
        m_dock_edge = edge;
        m_maximized = false;
    }

    void save()
    {
        base::Map& map = state();
        map.set("geometry", geometry());
        map.set("topmost", m_topmost);
        map.set("maximized", m_maximized);
        // An unset edge or restore geometry is stored as null, not as empty text.
        map.set("dock_edge", m_dock_edge.empty() ? Value() : Value(m_dock_edge));
        map.set("restore_geometry", m_restore_geometry.empty() ? Value() : Value(m_restore_geometry));
    }

    void minimize()
    {
        if (!m_window)
            return;
        // Taken before the frame is added, so that it is the frameless window's rectangle.
        m_minimize_geometry = m_window->geometry();
        m_minimizing = true;
        // A window without a frame cannot be iconified by every system: it gets its frame for the time.
        m_window->setWindowFlag(Qt::FramelessWindowHint, false);
        // On failure the window is made frameless and visible again, and the exception goes on to
        // handle_click(), which reports it.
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

    void restore()
    {
        // The filter calls this on every show and state change, so it acts only when a window
        // minimised here is no longer iconified.
        if (!m_minimized || m_minimizing || !m_window || m_window->isMinimized())
            return;
        // Cleared before the window is touched: showing it below sends events that lead back here,
        // and they must find nothing to do.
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

    void hover(double x, double y, QPoint global)
    {
        m_pointer = global;
        // The hint belongs to the pin button alone, and a docked window has none. Moving off the
        // button also cancels a hint still waiting.
        if (!m_dock_edge.empty() || python_chrome_action(x, y) != "pin") {
            hide_hint();
            return;
        }
        // A running delay is not restarted, so small movements on the button do not put the hint
        // off.
        if (!m_hint && !m_hint_timer.isActive())
            m_hint_timer.start(hint_delay_ms);
    }

    void show_hint()
    {
        // The window may have been hidden or docked during the delay.
        if (!m_window || !m_window->isVisible() || !m_dock_edge.empty())
            return;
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

    void hide_hint()
    {
        m_hint_timer.stop();
        // m_hint is a QPointer and becomes null by itself, which lets hover() start a new delay.
        if (m_hint)
            delete m_hint.data();
    }

    bool begin_drag(QPoint at, QPoint global)
    {
        if (!m_window || !python_drag_strip(at.x(), at.y(), m_window->width(), !m_dock_edge.empty() || m_maximized))
            return false;
        m_drag = std::make_pair(global, m_window->pos());
        return true;
    }

    void drag(QPoint global)
    {
        // The move is counted from the press, so rounding cannot add up. Pressed at (500, 300)
        // with the window at (100, 80), a pointer at (530, 290) puts the window at (130, 70).
        if (m_drag && m_window)
            m_window->move(m_drag->second + (global - m_drag->first));
    }

    void end_drag()
    {
        // Every button release comes here; without a drag nothing is saved.
        if (!m_drag)
            return;
        m_drag.reset();
        save();
    }

protected:
    // Watches only: it returns false on all paths, so the widgets still get their events.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events of the window itself end here, so hovers and drags are followed only on widgets
        // inside it.
        if (watched == m_window) {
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
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // mapTo() needs the window to be an ancestor of the tracked widget.
        const QPoint at = widget->mapTo(m_window.data(), mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            begin_drag(at, global);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            end_drag();
        } else if (m_drag && mouse->buttons().testFlag(Qt::LeftButton)) {
            // Tested before the header, so a drag passing over the pin button does not start a
            // hint.
            drag(global);
        } else if (at.y() < PYTHON_HEADER_HEIGHT) {
            // hover() works in reference coordinates, so the pixel position is converted first.
            const ReferencePoint point = python_header_point(at.x(), at.y(), m_window->width(), m_dock_edge);
            hover(point.x, point.y, global);
        } else {
            hide_hint();
        }
        return false;
    }
};

PythonControllerChrome::PythonControllerChrome(QWidget* window, Value& config, std::function<WorkArea()> work_area,
                                               std::function<void()> on_redraw, Options options)
{
    // Any other value is discarded, because the shared state needs a map to live in.
    if (!config.is_map())
        config = Value::map();
    PythonChromeBinding* binding = PythonChromeBinding::of(window);
    // A later chrome for the same window reuses the binding; its configuration and side bar are
    // then not taken over, but its callbacks and hint delay are.
    if (!binding)
        binding = new PythonChromeBinding(window, config, std::move(options.sidebar));
    m_binding = binding;
    binding->state(); // the shared map exists from the first controller window on
    binding->join({this, std::move(work_area), std::move(on_redraw), std::move(options.show_error)});
    binding->hint_delay_ms = options.hint_delay_ms;
}

PythonControllerChrome::~PythonControllerChrome()
{
    if (!m_binding)
        return;
    if (!m_binding->m_window) {
        // Made without a window: nothing else holds the state.
        delete m_binding.data();
        return;
    }
    // Only the callbacks go. The state stays with the window for the next chrome.
    m_binding->leave(this);
}

std::string PythonControllerChrome::pin_hint() const
{
    return topmost() ? "取消窗口最前" : "保持窗口最前";
}

// This and the next two report off once the binding has gone with its window.
bool PythonControllerChrome::topmost() const
{
    return m_binding && m_binding->m_topmost;
}

bool PythonControllerChrome::maximized() const
{
    return m_binding && m_binding->m_maximized;
}

bool PythonControllerChrome::minimized() const
{
    return m_binding && m_binding->m_minimized;
}

const std::string& PythonControllerChrome::dock_edge() const
{
    // Static, so the returned reference stays valid without a binding.
    static const std::string none;
    return m_binding ? m_binding->m_dock_edge : none;
}

PythonSideAppBar& PythonControllerChrome::sidebar()
{
    static PythonSideAppBar unused;
    return m_binding ? *m_binding->m_sidebar : unused;
}

// Returns true for any button hit on a living window, even when the action failed and was
// reported.
bool PythonControllerChrome::handle_click(double x, double y)
{
    const std::string action = python_chrome_action(x, y);
    PythonChromeBinding* b = m_binding;
    if (action.empty() || !b || !b->m_window)
        return false;
    b->hide_hint();
    b->m_drag.reset();
    try {
        if (action == "pin") {
            b->set_topmost(!b->m_topmost);
        } else if (action == "minimize") {
            b->minimize();
        } else if (action == "maximize") {
            // From docked or maximised this button leads back to the normal window: after docking
            // left, the first click restores and the second maximises.
            if (b->m_maximized || !b->m_dock_edge.empty()) {
                b->m_sidebar->release();
                b->m_dock_edge.clear();
                b->apply_geometry(b->m_restore_geometry);
                b->m_maximized = false;
            } else {
                b->m_restore_geometry = b->geometry();
                const WorkArea area = b->current_area();
                b->m_window->setGeometry(area.left, area.top, area.right - area.left, area.bottom - area.top);
                b->m_maximized = true;
            }
        } else {
            // The restore geometry is taken only from a normal window.
            if (b->m_dock_edge.empty() && !b->m_maximized)
                b->m_restore_geometry = b->geometry();
            // Every action not named above docks, and all but "dock_left" dock at the right.
            b->dock(action == "dock_left" ? "left" : "right");
        }
    } catch (const std::exception& error) {
        // A refused side bar leaves the window where it was.
        b->report(error.what());
    }
    // The error box runs its own event loop, in which the window and its binding may have been
    // destroyed.
    if (!m_binding)
        return true;
    b->save();
    // A minimised window is redrawn by restore().
    if (action != "minimize")
        b->call_redraw();
    return true;
}

void PythonControllerChrome::hover_pin(double x, double y, QPoint global)
{
    // A null point, which is also (0, 0), means the cursor's current position.
    if (m_binding)
        m_binding->hover(x, y, global.isNull() ? QCursor::pos() : global);
}

void PythonControllerChrome::hide_pin_hint()
{
    if (m_binding)
        m_binding->hide_hint();
}

QWidget* PythonControllerChrome::pin_tooltip() const
{
    return m_binding ? m_binding->m_hint.data() : nullptr;
}

bool PythonControllerChrome::begin_drag(QPoint window_point, QPoint global)
{
    return m_binding && m_binding->begin_drag(window_point, global);
}

void PythonControllerChrome::drag(QPoint global)
{
    if (m_binding)
        m_binding->drag(global);
}

void PythonControllerChrome::end_drag()
{
    if (m_binding)
        m_binding->end_drag();
}

void PythonControllerChrome::track_pointer(QWidget* widget)
{
    if (!m_binding || !widget)
        return;
    // Without tracking Qt sends moves only while a button is held, and the hint would not appear.
    widget->setMouseTracking(true);
    // Removed first, so repeated calls for one widget leave a single filter.
    widget->removeEventFilter(m_binding);
    widget->installEventFilter(m_binding);
}

void PythonControllerChrome::restore_minimized()
{
    if (m_binding)
        m_binding->restore();
}

void PythonControllerChrome::suspend()
{
    if (!m_binding)
        return;
    m_binding->hide_hint();
    // The edge is saved and not cleared, so the next window can dock there after this one has
    // released the side bar.
    m_binding->save();
    m_binding->m_sidebar->release();
}

void PythonControllerChrome::resume(bool redraw)
{
    PythonChromeBinding* b = m_binding;
    if (!b)
        return;
    b->m_sidebar->release();
    const base::Map& map = b->state();
    // A map without this key keeps the window's own setting, whereas a missing "maximized" below
    // means off.
    if (const Value* topmost = map.find("topmost"))
        b->m_topmost = truthy(topmost);
    b->m_maximized = truthy(map.find("maximized"));
    const Value shared(map);
    b->m_dock_edge = mock_exam::member_text(shared, "dock_edge");
    b->m_restore_geometry = mock_exam::member_text(shared, "restore_geometry");
    b->set_topmost(b->m_topmost);
    // A docked window gets a newly reserved rectangle and its saved geometry is ignored. A
    // maximised one needs no special case, since its saved geometry is the maximised rectangle.
    if (!b->m_dock_edge.empty())
        b->dock(b->m_dock_edge);
    else
        b->apply_geometry(mock_exam::member_text(shared, "geometry"));
    if (redraw)
        b->call_redraw();
}

} // namespace zedo::mock_exam
