#pragma once

class QWidget;

namespace zedo::ui_kit {

/// Gives the window that size, centred on its screen; when no screen can be reported, only the size is set.
void center_window(QWidget* window, int width, int height);

/// Shows a window that may be hidden, minimised, maximised or full-screen as a normal, fully opaque window at
/// the front with the keyboard focus, and lets its pending layout work finish.
void show_window_without_fullscreen_flash(QWidget* window);

} // namespace zedo::ui_kit
