/*
 * Places a window in the middle of its screen, or brings it back from any window state as a
 * normal, focused one.
 */
#include "ui_kit/ui/window_helpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui_kit/window_geometry.h"

namespace zedo::ui_kit {

void center_window(QWidget* window, int width, int height)
{
    window->resize(width, height);
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The computed position is relative to the screen, so the screen's origin is added: on a
    // screen starting at x = 1920, an offset of 560 becomes 2480.
    const QRect area = screen->geometry();
    const WindowPosition position = centred_position(area.width(), area.height(), width, height);
    window->move(area.x() + position.x, area.y() + position.y);
}

void show_window_without_fullscreen_flash(QWidget* window)
{
    // Leave full-screen first, then the maximised or minimised state, so the window comes back as a normal one.
    Qt::WindowStates states = window->windowState();
    if (states & Qt::WindowFullScreen) {
        states &= ~Qt::WindowFullScreen;
        window->setWindowState(states);
    }
    // states has already lost the full-screen flag, so this second call cannot bring it back.
    if (states & (Qt::WindowMaximized | Qt::WindowMinimized)) {
        window->setWindowState(states & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    }
    window->setWindowOpacity(1.0);
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
    // Delivers only this window's queued layout requests; its other posted events wait for the
    // event loop.
    QCoreApplication::sendPostedEvents(window, QEvent::LayoutRequest);
}

} // namespace zedo::ui_kit
