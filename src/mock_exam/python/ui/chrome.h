#pragma once

#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "base/value.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/python/sidebar.h"
#include "mock_exam/ui/controller_chrome.h"

class QWidget;

// The title-bar buttons of the Python exam's controller: keep on top or not, minimise, maximise to the work
// area, and dock as a side bar at the left or right edge; the pin's tooltip and dragging the window by the
// blank strip of its title bar. The state lives in the exam configuration's `_mock_exam_python_chrome_state`,
// so a position or docking carries over from one exam window to the next. The chrome binds itself to the
// controller window: every chrome made for the same window shares one state, the window's mapping after a
// minimise restores it, and the window's end hides the tooltip and releases the side bar. Off Windows the side
// bar reserves no screen space: docking only moves the window to the side rectangle.
namespace zedo::mock_exam {

class PythonChromeBinding;

/// What a chrome may be given besides its window and callbacks.
struct PythonChromeOptions {
    /// The side bar registration; default a new PythonSideAppBar (taken only by the window's first chrome).
    std::unique_ptr<PythonSideAppBar> sidebar;
    /// Shows an error of a title-bar button (title "模拟考试"); default a warning box.
    std::function<void(const std::string& text)> show_error;
    /// The wait before the pin's tooltip shows.
    int hint_delay_ms = 500;
};

class PythonControllerChrome : public ControllerChrome {
public:
    using Options = PythonChromeOptions;

    /// Binds to `window` (or joins the chrome already bound to it). `config` holds the shared state map (created
    /// empty when absent); `work_area` re-reads the current work area; `on_redraw` recomposes the owner's
    /// picture after a button changed the window.
    PythonControllerChrome(QWidget* window, base::Value& config, std::function<WorkArea()> work_area,
                           std::function<void()> on_redraw, Options options = {});
    ~PythonControllerChrome() override;
    PythonControllerChrome(const PythonControllerChrome&) = delete;
    PythonControllerChrome& operator=(const PythonControllerChrome&) = delete;

    /// Applies the title-bar button at a 750x450 reference point; false when the point is on none.
    bool handle_click(double x, double y);
    /// "取消窗口最前" when on top, "保持窗口最前" otherwise.
    std::string pin_hint() const;
    /// The pointer at a reference point: over the pin (not docked) the tooltip shows after the wait, elsewhere
    /// it goes. `global` is the pointer's screen position, which places the tooltip.
    void hover_pin(double x, double y, QPoint global = {});
    /// Cancels a pending tooltip and destroys a shown one.
    void hide_pin_hint();
    /// The shown tooltip window, or null.
    QWidget* pin_tooltip() const;

    /// A press at a point of the window (window pixels) with the pointer at `global`: starts moving the window
    /// when it is neither docked nor maximised and the point lies in the blank title strip. True when started.
    bool begin_drag(QPoint window_point, QPoint global);
    /// Moves the window by the pointer's movement since the press, keeping its size.
    void drag(QPoint global);
    /// Ends a drag; the state is saved when one was in progress.
    void end_drag();
    /// Lets the pointer on `widget` (a canvas of the controller window) drive the tooltip and the drag: motion
    /// over the header asks for the tooltip, a left press starts a drag, motion with it held moves the window,
    /// the release ends it, leaving hides the tooltip. Clicks stay with the owner.
    void track_pointer(QWidget* widget) override;

    /// Restores the window after a minimise of the chrome (also run when the window is mapped again).
    void restore_minimized();
    /// Saves the state into the shared map and releases the side bar, before another exam window takes over.
    void suspend();
    /// Takes the state back from the shared map and applies it. A refused side bar raises.
    void resume(bool redraw = true) override;
    /// Hides the pin's tooltip and releases the side bar, once the exam room closes.
    void release() override;

    // The control page's look of subject 66: the strip's picture with the candidate painted over its identity
    // area, the controller's picture composed for the window, and the window's points in the reference space.
    QImage strip_picture(const std::filesystem::path& path, int width, int height) const override;
    void paint_strip(ui_kit::Canvas& strip, const base::Value& user, const std::string& admission_no) const override;
    QImage controller_picture(const QImage& reference, int width, int height) const override;
    std::optional<QPointF> design_point(double x, double y, int width, int height) const override;

    bool topmost() const;
    bool maximized() const;
    bool minimized() const;
    const std::string& dock_edge() const;
    /// The side bar; owners that close or hide the exam windows call its `release`.
    PythonSideAppBar& sidebar();

private:
    QPointer<PythonChromeBinding> m_binding;
};

} // namespace zedo::mock_exam
