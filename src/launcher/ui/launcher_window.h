#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_events.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace zedo::launcher {

/// The status text shown for a phase ("正在打开软件…" for phases without their own text).
QString phase_message(const std::string& phase);

/// The launcher's small window: it runs the worker on its own thread at the first idle moment, shows the
/// worker's progress every 30 ms and closes itself once the application runs or an error was shown.
class LauncherWindow : public QWidget {
    Q_OBJECT

public:
    /// The work to run on the worker thread; it reports through the callback it is given.
    using Worker = std::function<void(const LauncherCallback&)>;

    /// `worker` defaults to the update check and start of `install_root` with `app_arguments`.
    LauncherWindow(const std::filesystem::path& install_root, std::vector<std::string> app_arguments,
                   Worker worker = {});
    ~LauncherWindow() override;

    /// Takes every waiting event; ends the window on "done" or (after the message box) on "error", else shows
    /// the latest event and schedules itself again.
    void pump();

    /// The queue the worker puts its events into.
    LauncherEventQueue& queue() { return m_queue; }
    QLabel* status_label() const { return m_status; }
    QLabel* detail_label() const { return m_detail; }
    QProgressBar* progress_bar() const { return m_bar; }
    /// True once the window ended itself.
    bool finished() const { return m_finished; }

protected:
    /// Shows the start failure; tests replace it to keep the event loop free of modal boxes.
    virtual void show_error(const QString& message);
    void closeEvent(QCloseEvent* event) override;

private:
    void show_event(const LauncherEvent& event);
    void finish();

    Worker m_worker;
    LauncherEventQueue m_queue;
    std::thread m_thread;
    QLabel* m_status = nullptr;
    QLabel* m_detail = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_finished = false;
};

} // namespace zedo::launcher
