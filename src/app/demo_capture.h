#pragma once

class QApplication;

namespace zedo::app {

/// Developer aid for scripts/demo: when ZEDO_DEMO_SCREENSHOT_DIR is set, every visible top-level window is saved
/// as a PNG in that folder at the first idle moment, and the application quits when ZEDO_DEMO_QUIT is "1".
/// Without the variable nothing happens.
void schedule_demo_capture(QApplication& app);

} // namespace zedo::app
