#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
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

// Runs the event loop until the condition holds or the time is up.
inline bool wait_until(const std::function<bool()>& condition, int timeout_ms = 3000)
{
    return QTest::qWaitFor(condition, timeout_ms);
}

} // namespace zedo::testing
