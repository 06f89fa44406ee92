#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <string>

#include "ui_kit/scoring_progress.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/containers.h"

#include <QLabel>

namespace zedo::ui_kit {

/// Poll timers of a ScoringTaskController on a window: one-shot timers that die with the window, so a poll of a
/// closed window never runs.
class QtPollScheduler : public PollScheduler {
public:
    explicit QtPollScheduler(QObject* owner) : m_owner(owner) {}
    ~QtPollScheduler() override;
    int schedule(int delay_ms, std::function<void()> call) override;
    void cancel(int handle) override;

private:
    QPointer<QObject> m_owner;
    std::map<int, QPointer<QTimer>> m_timers;
    int m_next = 0;
};

/// The progress bar of the scoring window: a rounded track with a rounded fill for 0..100.
class ScoringProgressBar : public Canvas {
    Q_OBJECT

public:
    explicit ScoringProgressBar(QWidget* parent, int width = 420, int height = 16);
    /// Clamps the value to 0..100 and redraws.
    void set_value(double value);
    double value() const { return m_value; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    double m_value = 0.0;
};

/// Keeps keyboard and pointer input away from every window but one while it is active (the modal grab of the
/// scoring window, which can be released while that window stays open).
class InputBlocker : public QObject {
    Q_OBJECT

public:
    explicit InputBlocker(QWidget* window);
    ~InputBlocker() override;
    void grab();
    void release();
    bool active() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_active = false;
};

/// The window that shows a scoring run's progress and then, in the same window, its result or its error with a
/// retry button. It is modal for the owner until the result is shown.
class ScoringProgressDialog : public QObject {
    Q_OBJECT

public:
    explicit ScoringProgressDialog(QWidget* owner);
    ~ScoringProgressDialog() override;

    /// Remembers the controller that close cancels.
    void bind_controller(ScoringTaskController* controller) { m_controller = controller; }
    /// Shows the percentage (clamped) on the bar and as "42%"; a non-empty label replaces the status. Only in
    /// progress mode while open.
    void update_progress(double percent, const std::string& label = {});
    /// Switches to result mode, releases the grab, removes the progress view and lets the caller build into the
    /// window.
    void show_result(const std::function<void(QWidget* window)>& build);
    /// Switches to error mode and shows the error text with the retry button, which calls retry_function.
    void show_error(const std::string& error, std::function<void()> retry_function);
    /// Back to progress mode with a new progress view, then calls start.
    void retry(const std::function<void()>& start);
    bool is_open() const { return !m_window.isNull(); }
    /// Cancels the bound controller and destroys the window.
    void close();

    QWidget* window() const { return m_window; }
    const std::string& mode() const { return m_mode; }
    ScoringTaskController* controller() const { return m_controller; }
    bool grabbed() const { return m_blocker && m_blocker->active(); }
    /// The progress view's labels and bar (null outside progress mode).
    QLabel* status_label() const { return m_status; }
    QLabel* percent_label() const { return m_percent; }
    ScoringProgressBar* bar() const { return m_bar; }
    RoundedContainer* content_host() const { return m_host; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_progress_view();
    void build_error_view(const std::string& error, std::function<void()> retry_function);
    RoundedContainer* new_host(const std::string& outline_token);
    void drop_host();

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_window;
    QPointer<InputBlocker> m_blocker;
    std::string m_mode = "progress";
    ScoringTaskController* m_controller = nullptr;
    QPointer<RoundedContainer> m_host;
    QPointer<QLabel> m_status;
    QPointer<QLabel> m_percent;
    QPointer<ScoringProgressBar> m_bar;
};

} // namespace zedo::ui_kit
