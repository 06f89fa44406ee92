/*
 * Turns title-bar clicks on the controller window into changes of its position, pin and side-bar
 * docking, and forwards pointer, drag and tooltip calls. The lasting state sits in a binding
 * object owned by the window, reached through a guarded pointer that turns null when the window
 * dies, so the calls here check it first. A click changes the binding, saves it into the shared
 * configuration map and then asks the owner to redraw. Handing over between exam windows needs
 * suspend on the old chrome before resume on the new one, since that map is what carries the state
 * across.
 */
#include "mock_exam/python/ui/chrome.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

#include "base/paths.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/operation.h"
#include "mock_exam/python/ui/chrome_binding.h"
#include "mock_exam/python/ui/header.h"
#include "mock_exam/python/ui/window_surfaces.h"
#include "mock_exam/python/window_layout.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/imaging.h"

namespace zedo::mock_exam {

using base::Value;

namespace {

/// false, 0, "0", empty and "false" are off; any other value on.
bool truthy(const Value* value)
{
    // A key missing from the map arrives here as a null pointer and so reads as off, like a stored
    // null.
    if (!value || value->is_null())
        return false;
    if (value->is_bool())
        return value->as_bool();
    if (value->is_int())
        return value->as_int() != 0;
    // The text comparison is exact: "0" and "false" are off, while "no" or "False" count as on.
    if (value->is_text())
        return !(value->as_text().empty() || value->as_text() == "0" || value->as_text() == "false");
    return true;
}

} // namespace

PythonControllerChrome::PythonControllerChrome(QWidget* window, Value& config, std::function<WorkArea()> work_area,
                                               std::function<void()> on_redraw, Options options)
{
    // The binding keeps a pointer to this configuration, so the caller's value must outlive the
    // binding and has to be a map before the state map can be put into it.
    if (!config.is_map())
        config = Value::map();
    // One chrome per window: its owner makes it with the window and asks it for every title-bar action.
    if (PythonChromeBinding::of(window))
        throw base::ValueError("the controller window already has its title-bar chrome");
    auto* binding = new PythonChromeBinding(window, config, std::move(options.sidebar));
    m_binding = binding;
    binding->state(); // the shared map exists from the first controller window on
    binding->owner = {std::move(work_area), std::move(on_redraw), std::move(options.show_error)};
    binding->hint_delay_ms = options.hint_delay_ms;
}

PythonControllerChrome::~PythonControllerChrome()
{
    // The tooltip goes and the side bar is released with the state (a window's end takes both with it).
    delete m_binding.data();
}

std::string PythonControllerChrome::pin_hint() const
{
    return topmost() ? "取消窗口最前" : "保持窗口最前";
}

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
    static const std::string none;
    return m_binding ? m_binding->m_dock_edge : none;
}

PythonSideAppBar& PythonControllerChrome::sidebar()
{
    // Stands in once the window is gone, so that callers can release the side bar without a check
    // of their own. It is one static object shared by all chromes without a binding.
    static PythonSideAppBar unused;
    return m_binding ? *m_binding->m_sidebar : unused;
}

// Returns true when the point is on a button, even if the action itself failed and was reported;
// false only means that no button was hit or the window is gone.
bool PythonControllerChrome::handle_click(double x, double y)
{
    const std::string action = python_chrome_action(x, y);
    PythonChromeBinding* b = m_binding;
    if (action.empty() || !b || !b->m_window)
        return false;
    b->hide_hint();
    // A press on the title bar may have begun a drag; dropping it keeps later pointer motion from
    // moving a window that the button has just placed.
    b->m_drag.reset();
    try {
        if (action == "pin") {
            b->set_topmost(!b->m_topmost);
        } else if (action == "minimize") {
            b->minimize();
        } else if (action == "maximize") {
            // The button works as a toggle. A maximised or docked window goes back to its restore
            // geometry, for example "750x450+100+50"; a normal one records that text first and
            // then fills the work area.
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
            b->dock(action == "dock_left" ? "left" : "right");
        }
    } catch (const std::exception& error) {
        // A refused side bar leaves the window where it was.
        b->report(error.what());
    }
    // The guarded pointer is read again because the error box or the window changes above may let
    // the window, and the binding with it, be destroyed. The local pointer would not show that.
    if (!m_binding)
        return true;
    b->save();
    if (action != "minimize")
        b->call_redraw();
    return true;
}

void PythonControllerChrome::hover_pin(double x, double y, QPoint global)
{
    // A null point is (0, 0), the default argument, and means that no screen position was given;
    // the cursor's current one is used instead.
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
    widget->setMouseTracking(true);
    // Taking the filter out before putting it in leaves a single registration, however often the
    // same widget is tracked.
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
    // Saved before the side bar is released, while the docked edge and rectangle still describe
    // the window; the release leaves the stored edge alone, so resume can dock there again.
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
    // Without a stored pin the binding keeps the value it already has, which its constructor read
    // from the window's own flag. The other fields have no such fallback.
    if (const Value* topmost = map.find("topmost"))
        b->m_topmost = truthy(topmost);
    b->m_maximized = truthy(map.find("maximized"));
    const Value shared(map);
    b->m_dock_edge = mock_exam::member_text(shared, "dock_edge");
    b->m_restore_geometry = mock_exam::member_text(shared, "restore_geometry");
    b->set_topmost(b->m_topmost);
    // A docked window is docked anew against the current work area instead of taking the stored
    // rectangle, which may no longer fit. Docking also sets the pin and clears the maximised flag.
    if (!b->m_dock_edge.empty())
        b->dock(b->m_dock_edge);
    else
        b->apply_geometry(mock_exam::member_text(shared, "geometry"));
    if (redraw)
        b->call_redraw();
}

void PythonControllerChrome::release()
{
    // Both steps tolerate a window that is already gone, so the owner may call this late or more
    // than once.
    hide_pin_hint();
    sidebar().release();
}

QImage PythonControllerChrome::strip_picture(const std::filesystem::path& path, int width, int height) const
{
    const QImage raw(QString::fromStdString(base::path_utf8(path)));
    // An unreadable picture gives an empty image, and the caller has to check for it. The sizes
    // below are raised to at least 1, so a collapsed strip still asks for a valid picture.
    if (raw.isNull())
        return {};
    return ui_kit::resize_lanczos(clear_python_header_identity(raw), std::max(1, width), std::max(1, height));
}

void PythonControllerChrome::paint_strip(ui_kit::Canvas& strip, const Value& user,
                                         const std::string& admission_no) const
{
    draw_python_header_identity(strip, strip.width(), strip.height(), user, admission_no);
}

QImage PythonControllerChrome::controller_picture(const QImage& reference, int width, int height) const
{
    return controller_surface(reference, width, height, dock_edge(), maximized(), topmost());
}

std::optional<QPointF> PythonControllerChrome::design_point(double x, double y, int width, int height) const
{
    const ReferencePoint point = controller_point(x, y, width, height, dock_edge());
    // Points outside the live picture area give no value, so a caller cannot mistake them for a
    // click at some reference position.
    if (!point.live())
        return std::nullopt;
    return QPointF(point.x, point.y);
}

} // namespace zedo::mock_exam
