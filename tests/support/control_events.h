#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>

namespace zedo::testing {

// Pointer events delivered the way the window system delivers them to a canvas control.
inline void enter(QWidget* widget, QPointF at = {5, 5})
{
    QEnterEvent event(at, widget->mapToGlobal(at), widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

inline void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

inline void mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, QPointF at = {5, 5})
{
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
}

inline void drag_to(QWidget* widget, QPointF at)
{
    mouse(widget, QEvent::MouseMove, at, Qt::LeftButton);
}

inline void release(QWidget* widget, QPointF at = {5, 5})
{
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A full click inside the widget: enter, press and release at the same point.
inline void click(QWidget* widget, QPointF at = {5, 5})
{
    enter(widget, at);
    press(widget, at);
    release(widget, at);
}

/// How long a test waits for something that is bound to happen. It is reached only when the product is broken,
/// so it is long enough for a loaded machine running the sanitizers.
inline constexpr int WAIT_MS = 20000;

// Runs the event loop until the condition holds or the time is up.
inline bool wait_until(const std::function<bool()>& condition, int timeout_ms = WAIT_MS)
{
    return QTest::qWaitFor(condition, timeout_ms);
}

/// Runs the event loop, deferred deletes included, until the object is destroyed: a closed window that deletes
/// itself later. The object must still exist when this is called.
inline bool wait_until_gone(QObject* object, int timeout_ms = WAIT_MS)
{
    const QPointer<QObject> guard(object);
    return wait_until([&] { return guard.isNull(); }, timeout_ms);
}

} // namespace zedo::testing
