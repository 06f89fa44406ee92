#include <QGuiApplication>
#include <QScreen>

#include "pages/ui/operation_app_bar.h"

namespace zedo::pages {

WorkArea desktop_work_area()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {0, 0, 1280, 800};
    const QSize size = screen->size();
    return {0, 0, size.width(), size.height()};
}

int physical_screen_width()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? 1280 : screen->size().width();
}

std::uintptr_t register_app_bar(QWidget*, const std::string&, const WindowRect&) { return 0; }

void unregister_app_bar(std::uintptr_t) {}

} // namespace zedo::pages
