#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QPointF>
#include <QRect>

#include "mock_exam/exam_geometry.h"

class QEvent;
class QObject;
class QPoint;
class QWidget;

namespace zedo::ui_kit {
class Canvas;
}

// What every exam window shares: the work area of its screen, square corners, the status strip's app bar and
// the two-step frame swap of its canvas.
namespace zedo::mock_exam {

/// The geometry of the window's screen (the primary screen without a window; 1920x1080 without any screen).
QRect screen_geometry(const QWidget* window);
/// The work area of the window's screen: the system's on Windows, else the whole screen.
WorkArea desktop_work_area(QWidget* window);
/// Square corners on Windows 11 after the window's geometry is applied; false elsewhere and on any failure.
bool force_square_corners(QWidget* window);

/// Reserves the status strip at the top edge of the screen, so other windows (maximised ones too) stay below it.
/// Off Windows it reserves nothing.
class TopAppBar {
public:
    TopAppBar() = default;
    ~TopAppBar() { release(); }
    TopAppBar(const TopAppBar&) = delete;
    TopAppBar& operator=(const TopAppBar&) = delete;

    /// Releases an earlier registration, then reserves (0, 0, screen width, height) for the window. False off
    /// Windows; raises base::Error when the system refuses (nothing stays registered then).
    bool reserve(QWidget* window, int height);
    /// Removes the registration; never raises.
    void release() noexcept;
    std::uintptr_t handle() const { return m_handle; }

private:
    std::uintptr_t m_handle = 0;
};

/// Makes `handle` (a title bar) drag `window`: a press remembers the pointer's offset from the window, each
/// motion moves the window with the pointer. `on_release` gets the release point in `handle`'s coordinates.
void install_window_drag(QWidget* handle, QWidget* window, std::function<void(QPoint)> on_release = {});

/// The design point (a `width` x `height` design space scaled over the widget) of a released mouse button on
/// `canvas`, when `event` is one; nothing otherwise.
std::optional<QPointF> released_design_point(const QObject* watched, const QEvent* event, const QWidget* canvas,
                                             double width, double height);
/// Whether `event` is Escape pressed on `window`.
bool escape_pressed(const QObject* watched, const QEvent* event, const QWidget* window);

/// What an exam controller does with its windows' events.
struct ExamEventRoutes {
    const QWidget* controller = nullptr; ///< the 750x450 controller canvas
    const QWidget* strip = nullptr;      ///< the 1920x40 status-strip canvas
    const QWidget* window = nullptr;     ///< the controller window, whose Escape leaves the exam room
    std::function<void(double x, double y)> on_controller;
    std::function<void(double x, double y)> on_strip;
    std::function<void()> on_escape;
};
/// Routes a release on either canvas (in design coordinates) and Escape on the window; true when handled.
bool route_exam_event(const QObject* watched, const QEvent* event, const ExamEventRoutes& routes);

/// The ids of every item now on the canvas: the old frame, which the new one is drawn over.
std::vector<int> begin_canvas_frame(const ui_kit::Canvas& canvas);
/// Deletes exactly the old frame's items once the new frame is complete, so the canvas is never empty.
void commit_canvas_frame(ui_kit::Canvas& canvas, const std::vector<int>& old_items);

} // namespace zedo::mock_exam
