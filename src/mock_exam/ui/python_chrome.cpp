#include "mock_exam/ui/python_chrome.h"

#include <QWidget>

#include <cstdio>

#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python_operation.h"

namespace zedo::mock_exam {

using base::Value;

namespace {

constexpr const char* STATE_KEY = "_mock_exam_python_chrome_state";

} // namespace

PythonControllerChrome::PythonControllerChrome(QWidget* window, Value& config, std::function<WorkArea()> work_area,
                                               std::function<void()> on_redraw)
    : m_window(window), m_config(config), m_work_area(std::move(work_area)), m_on_redraw(std::move(on_redraw))
{
    const Value* state = m_config.get(STATE_KEY);
    if (!state || !state->is_map())
        m_config.as_map().set(STATE_KEY, Value::map());
    m_topmost = window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

std::string PythonControllerChrome::pin_hint() const
{
    return m_topmost ? "取消窗口最前" : "保持窗口最前";
}

std::string PythonControllerChrome::geometry() const
{
    if (!m_window)
        return "";
    const QRect rect = m_window->geometry();
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d+%d+%d", rect.width(), rect.height(), rect.x(), rect.y());
    return text;
}

void PythonControllerChrome::apply_geometry(const std::string& text)
{
    int width = 0, height = 0, x = 0, y = 0;
    if (m_window && std::sscanf(text.c_str(), "%dx%d+%d+%d", &width, &height, &x, &y) == 4 && width > 0 &&
        height > 0)
        m_window->setGeometry(x, y, width, height);
}

void PythonControllerChrome::set_topmost(bool on)
{
    m_topmost = on;
    if (!m_window || m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        m_window->show();
}

void PythonControllerChrome::dock(const std::string& edge)
{
    const WorkArea rect = python_sidebar_rect(edge, m_work_area());
    set_topmost(true);
    if (m_window)
        m_window->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_dock_edge = edge;
    m_maximized = false;
}

bool PythonControllerChrome::handle_click(double x, double y)
{
    const std::string action = python_chrome_action(x, y);
    if (action.empty() || !m_window)
        return false;
    if (action == "pin") {
        set_topmost(!m_topmost);
    } else if (action == "minimize") {
        m_window->showMinimized();
    } else if (action == "maximize") {
        if (m_maximized || !m_dock_edge.empty()) {
            m_dock_edge.clear();
            m_maximized = false;
            apply_geometry(m_restore_geometry);
        } else {
            m_restore_geometry = geometry();
            const WorkArea area = m_work_area();
            m_window->setGeometry(area.left, area.top, area.right - area.left, area.bottom - area.top);
            m_maximized = true;
        }
    } else {
        // The restore geometry is taken only from a normal window.
        if (m_dock_edge.empty() && !m_maximized)
            m_restore_geometry = geometry();
        dock(action == "dock_left" ? "left" : "right");
    }
    suspend();
    if (m_on_redraw)
        m_on_redraw();
    return true;
}

void PythonControllerChrome::suspend()
{
    base::Map& state = m_config.as_map()[STATE_KEY].as_map();
    state.set("geometry", geometry());
    state.set("topmost", m_topmost);
    state.set("maximized", m_maximized);
    state.set("dock_edge", m_dock_edge.empty() ? Value() : Value(m_dock_edge));
    state.set("restore_geometry", m_restore_geometry.empty() ? Value() : Value(m_restore_geometry));
}

void PythonControllerChrome::resume(bool redraw)
{
    const Value& state = *m_config.get(STATE_KEY);
    if (const Value* topmost = state.get("topmost"); topmost && topmost->is_bool())
        m_topmost = topmost->as_bool();
    const Value* maximized = state.get("maximized");
    m_maximized = maximized && maximized->is_bool() && maximized->as_bool();
    m_dock_edge = mock_exam::member_text(state, "dock_edge");
    m_restore_geometry = mock_exam::member_text(state, "restore_geometry");
    set_topmost(m_topmost);
    if (!m_dock_edge.empty())
        dock(m_dock_edge);
    else
        apply_geometry(mock_exam::member_text(state, "geometry"));
    if (redraw && m_on_redraw)
        m_on_redraw();
}

} // namespace zedo::mock_exam
