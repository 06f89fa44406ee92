#pragma once

#include <QPointer>

#include <functional>
#include <string>

#include "base/value.h"
#include "mock_exam/exam_geometry.h"

class QWidget;

// The title-bar buttons of the Python exam's controller: keep on top or not, minimise, maximise to the work
// area, and dock as a side bar at the left or right edge. The state lives in the exam configuration's
// `_mock_exam_python_chrome_state`, so a position or docking carries over from one exam window to the next.
// Off Windows the side bar reserves no screen space: docking only moves the window to the side rectangle.
namespace zedo::mock_exam {

class PythonControllerChrome {
public:
    /// `config` holds the shared state map (created empty when absent); `work_area` gives the current one.
    PythonControllerChrome(QWidget* window, base::Value& config, std::function<WorkArea()> work_area,
                           std::function<void()> on_redraw);

    /// Applies the title-bar button at a 750x450 reference point; false when the point is on none.
    bool handle_click(double x, double y);
    /// "取消窗口最前" when on top, "保持窗口最前" otherwise.
    std::string pin_hint() const;
    /// Saves the state into the shared map before another exam window takes over.
    void suspend();
    /// Takes the state back from the shared map and applies it.
    void resume(bool redraw = true);

    bool topmost() const { return m_topmost; }
    bool maximized() const { return m_maximized; }
    const std::string& dock_edge() const { return m_dock_edge; }

private:
    void dock(const std::string& edge);
    void set_topmost(bool on);
    void apply_geometry(const std::string& text);
    std::string geometry() const;

    QPointer<QWidget> m_window;
    base::Value& m_config;
    std::function<WorkArea()> m_work_area;
    std::function<void()> m_on_redraw;
    bool m_topmost = true;
    bool m_maximized = false;
    std::string m_dock_edge;
    std::string m_restore_geometry;
};

} // namespace zedo::mock_exam
