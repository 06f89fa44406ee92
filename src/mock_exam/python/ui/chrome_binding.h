#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/python/sidebar.h"

// The state behind PythonControllerChrome (chrome.h), which only that module uses.
namespace zedo::mock_exam {

/// The chrome state of one controller window, a child of that window, made and dropped with the window's one
/// PythonControllerChrome. It watches the window (mapped again after a minimise: restore; hidden: the tooltip goes)
/// and the widgets whose pointer it tracks.
class PythonChromeBinding : public QObject {
public:
    PythonChromeBinding(QWidget* window, base::Value& config, std::unique_ptr<PythonSideAppBar> sidebar);
    /// Hides the tooltip and releases the side bar.
    ~PythonChromeBinding() override;

    /// The binding of a window, or null.
    static PythonChromeBinding* of(QWidget* window);

    /// What the window's chrome gave.
    struct Owner {
        std::function<WorkArea()> work_area;
        std::function<void()> redraw;
        std::function<void(const std::string&)> show_error;
    };

    /// The shared map in the configuration, made empty when absent.
    base::Map& state();
    /// The window's geometry as "WxH+X+Y".
    std::string geometry() const;
    void apply_geometry(const std::string& text);
    void call_redraw();
    /// Shows an error of a title-bar button.
    void report(const std::string& text);
    void set_topmost(bool on);
    WorkArea current_area() const;
    /// Reserves the side bar at the edge (raising when refused) and moves the window onto it, on top.
    void dock(const std::string& edge);
    /// Writes the state into the shared map.
    void save();
    void minimize();
    void restore();
    void hover(double x, double y, QPoint global);
    void show_hint();
    void hide_hint();
    bool begin_drag(QPoint at, QPoint global);
    void drag(QPoint global);
    void end_drag();

    Owner owner;
    int hint_delay_ms = 500;
    QPointer<QWidget> m_window;
    base::Value* m_config;
    std::unique_ptr<PythonSideAppBar> m_sidebar;
    bool m_topmost = true;
    bool m_maximized = false;
    std::string m_dock_edge;
    std::string m_restore_geometry;
    std::optional<QRect> m_minimize_geometry;
    bool m_minimized = false;
    bool m_minimizing = false;
    std::optional<std::pair<QPoint, QPoint>> m_drag; ///< pointer and window position at the press
    QPoint m_pointer;
    QPointer<QLabel> m_hint;
    QTimer m_hint_timer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zedo::mock_exam
