/*
 * Places exam windows on their screen, reserves the top strip with the system and turns raw Qt
 * events into exam actions. route_exam_event tries the controller canvas, then the strip, then
 * Escape, and stops at the first match; released_design_point maps widget pixels to design units
 * for it. TopAppBar keeps its registration as a handle, with zero for none. A canvas redraw takes
 * the old ids with begin_canvas_frame, draws, and then hands those ids to commit_canvas_frame.
 */
#include "mock_exam/ui/exam_window_style.h"

#include <algorithm>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <optional>
#include <QScreen>
#include <QWidget>

#include "platform/app_bar.h"
#include "platform/window_corners.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {

namespace {

QScreen* screen_of(QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    // The primary screen can be null as well, so callers still test the result.
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

QRect screen_geometry(const QWidget* window)
{
    const QScreen* screen = screen_of(const_cast<QWidget*>(window));
    return screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
}

WorkArea desktop_work_area(QWidget* window)
{
    WorkArea whole{0, 0, 1920, 1080};
    if (QScreen* screen = screen_of(window))
        whole = {0, 0, screen->geometry().width(), screen->geometry().height()};
    return platform::system_work_area(whole);
}

bool force_square_corners(QWidget* window)
{
    if (!window)
        return false;
    // Square corners are only a matter of looks, so an exception ends here as false and does not
    // keep a window from opening.
    try {
        return platform::native_square_corners(static_cast<std::uintptr_t>(window->winId()));
    } catch (...) {
        return false;
    }
}

bool TopAppBar::reserve(QWidget* window, int height)
{
    // The old registration goes first, because m_handle can hold just one. If registering then
    // throws, m_handle is already 0.
    release();
    const QScreen* screen = screen_of(window);
    const ScreenRect strip = top_appbar_rect(screen ? screen->geometry().width() : 1, height);
    platform::AppBarRequest request;
    request.window = static_cast<std::uintptr_t>(window->winId());
    request.edge = platform::AppBarEdge::top;
    // The strip is given as position and size but the request takes edges: 1920 x 40 at (0, 0)
    // becomes 0, 0, 1920, 40.
    request.rect = {strip.x, strip.y, strip.x + strip.width, strip.y + strip.height};
    request.message_name = "KarvoZEDOMockExamAppBar";
    request.place_window = true;
    const std::uintptr_t registered = platform::register_app_bar(request).handle;
    if (registered == 0)
        return false;
    m_handle = registered;
    window->setGeometry(strip.x, strip.y, strip.width, strip.height);
    window->raise();
    return true;
}

void TopAppBar::release() noexcept
{
    // The member is cleared before the call, so a second release, or the destructor after a
    // release, passes 0 and not a handle that is already gone.
    const std::uintptr_t handle = m_handle;
    m_handle = 0;
    platform::unregister_app_bar(handle);
}

std::optional<QPointF> released_design_point(const QObject* watched, const QEvent* event, const QWidget* canvas,
                                             double width, double height)
{
    // The event type is checked before the cast below, and a null canvas matches nothing.
    if (canvas == nullptr || watched != canvas || event->type() != QEvent::MouseButtonRelease)
        return std::nullopt;
    const QPointF at = static_cast<const QMouseEvent*>(event)->position();
    // On a strip canvas 1280 pixels wide, a release at x = 960 becomes 960 * 1920 / 1280 = 1440 in
    // design units.
    return QPointF(at.x() * width / std::max(1, canvas->width()), at.y() * height / std::max(1, canvas->height()));
}

bool escape_pressed(const QObject* watched, const QEvent* event, const QWidget* window)
{
    return window != nullptr && watched == window && event->type() == QEvent::KeyPress &&
           static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

bool route_exam_event(const QObject* watched, const QEvent* event, const ExamEventRoutes& routes)
{
    // A null widget never matches, so its callback may stay empty. A widget that is set needs its
    // callback too, since calling an empty std::function throws.
    if (const auto point = released_design_point(watched, event, routes.controller, 750, 450)) {
        routes.on_controller(point->x(), point->y());
        return true;
    }
    if (const auto point = released_design_point(watched, event, routes.strip, 1920, 40)) {
        routes.on_strip(point->x(), point->y());
        return true;
    }
    if (escape_pressed(watched, event, routes.window)) {
        routes.on_escape();
        return true;
    }
    return false;
}

std::vector<int> begin_canvas_frame(const ui_kit::Canvas& canvas)
{
    return canvas.find_withtag("all");
}

void commit_canvas_frame(ui_kit::Canvas& canvas, const std::vector<int>& old_items)
{
    // Deleting by id spares the new frame, which the tag "all" would match by now.
    for (int id : old_items)
        canvas.delete_item(id);
}

namespace {

// Moves a window while its handle is dragged with a button held.
class WindowDrag : public QObject {
public:
    // The handle is the parent, so the filter is deleted with it. The dragged window may go
    // earlier, hence the QPointer.
    WindowDrag(QWidget* handle, QWidget* window, std::function<void(QPoint)> on_release)
        : QObject(handle), m_window(window), m_on_release(std::move(on_release))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_window)
            return false;
        // Only mouse events are cast: the filter sees every event of the handle.
        const auto* mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                                    event->type() == QEvent::MouseButtonRelease
                                ? static_cast<QMouseEvent*>(event)
                                : nullptr;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A press at (500, 300) on a window at (400, 250) stores (100, 50); moving the pointer
            // to (520, 310) then puts the window at (420, 260).
            m_offset = mouse->globalPosition().toPoint() - m_window->pos();
            return true;
        case QEvent::MouseMove:
            // Without a stored offset no press came first, so the motion is swallowed but moves
            // nothing.
            if (m_offset)
                m_window->move(mouse->globalPosition().toPoint() - *m_offset);
            return true;
        case QEvent::MouseButtonRelease:
            // The drag ends before the callback runs, so the callback finds no drag in progress.
            m_offset.reset();
            if (m_on_release)
                m_on_release(mouse->position().toPoint());
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(QPoint)> m_on_release;
    std::optional<QPoint> m_offset;
};

} // namespace

void install_window_drag(QWidget* handle, QWidget* window, std::function<void(QPoint)> on_release)
{
    handle->installEventFilter(new WindowDrag(handle, window, std::move(on_release)));
}

} // namespace zedo::mock_exam
