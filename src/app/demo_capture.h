#pragma once

#include <functional>
#include <string>

class QApplication;

namespace zedo::app {

/// Developer aid for scripts/demo: when ZEDO_DEMO_SCREENSHOT_DIR is set, every visible top-level window is saved
/// as a PNG in that folder at the first idle moment, and the application quits when ZEDO_DEMO_QUIT is "1".
/// Without the variable nothing happens.
void schedule_demo_capture(QApplication& app);

} // namespace zedo::app

namespace zedo::shell {
class SubjectSelectorApp;
}

namespace zedo::app {

/// Developer aid for scripts/demo: when ZEDO_DEMO_SCREENSHOT_DIR is set, saves the selector as "selector.png"
/// once it is drawn; when ZEDO_DEMO_SUBJECT names a subject, then opens it and saves its home as "home.png", or,
/// when ZEDO_DEMO_PAGE names a feature button of the home, opens that page and saves it as ZEDO_DEMO_PAGE_FILE
/// ("page.png" by default) instead.
/// With ZEDO_DEMO_QUIT "1" the application quits afterwards (also after 30 s without a home). Without the
/// variable nothing happens.
void schedule_demo_run(QApplication& app, shell::SubjectSelectorApp& selector);

} // namespace zedo::app

namespace zedo::app {

/// Ends a demo run that could not do what it was asked: writes "demo: <step> failed: <reason>" on stderr and
/// leaves the event loop with status 1.
void fail_demo_run(const std::string& step, const std::string& reason);

/// A step of the demo run, run from the event loop: an exception it raises ends the run through fail_demo_run
/// instead of leaving the event loop.
std::function<void()> demo_step(std::string name, std::function<void()> step);

} // namespace zedo::app
