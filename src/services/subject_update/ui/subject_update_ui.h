#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "services/subject_update/subject_update_service.h"

#include <QDialog>
class QLabel;
class QProgressBar;

// The subject update transaction on a worker thread with its results handed to the interface thread, and the
// small modal window that shows its progress while a subject opens.
namespace zedo::services {

/// The transaction the runner calls on its worker thread (normally SubjectUpdateService::update).
using SubjectUpdateTransaction =
    std::function<SubjectUpdateResult(const std::string& code, const SubjectUpdateProgressSink& sink)>;

/// Runs one transaction at a time on a daemon thread and delivers its progress and result on the interface
/// thread through a queue polled every 15 ms. Everything of a cancelled or superseded run is dropped.
class SubjectUpdateRunner {
public:
    using ProgressCallback = std::function<void(const SubjectUpdateProgressEvent&)>;
    using CompletionCallback = std::function<void(const SubjectUpdateResult&)>;

    SubjectUpdateRunner(QWidget* widget, SubjectUpdateTransaction transaction, ProgressCallback on_progress,
                        CompletionCallback on_complete);
    /// The same with a service.
    SubjectUpdateRunner(QWidget* widget, std::shared_ptr<const SubjectUpdateService> service,
                        ProgressCallback on_progress, CompletionCallback on_complete);

    /// Begins a run (superseding any active one) and returns its generation.
    std::uint64_t start(const std::string& subject_code);
    /// Abandons the current run.
    void cancel();
    bool running() const { return m_running; }

private:
    using Payload = std::variant<SubjectUpdateProgressEvent, SubjectUpdateResult>;
    struct Entry {
        std::uint64_t generation;
        Payload payload;
    };
    // Shared with the worker threads, which may outlive the runner.
    struct Shared {
        std::mutex mutex;
        std::deque<Entry> queue;
        std::atomic<std::uint64_t> generation{0};
    };

    void schedule_poll();
    void poll();

    QPointer<QWidget> m_widget;
    QObject m_timer_context;
    SubjectUpdateTransaction m_transaction;
    ProgressCallback m_on_progress;
    CompletionCallback m_on_complete;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    bool m_poll_pending = false;
    bool m_running = false;
};

/// The subject being opened, as the dialog's heading shows it.
struct SubjectHeading {
    std::string code;
    std::string name;
};

/// The modal window "正在加载科目" (440 × 180) with the phase, a progress bar and the downloaded amount.
class SubjectUpdateProgressDialog {
public:
    SubjectUpdateProgressDialog(QWidget* parent, const SubjectHeading& subject, std::function<void()> on_close,
                                const std::string& initial_phase = "checking");
    ~SubjectUpdateProgressDialog();
    SubjectUpdateProgressDialog(const SubjectUpdateProgressDialog&) = delete;
    SubjectUpdateProgressDialog& operator=(const SubjectUpdateProgressDialog&) = delete;

    /// Shows one progress event; ignored once closed.
    void set_progress(const SubjectUpdateProgressEvent& event);
    /// Shows the result's message with a full bar; ignored once closed.
    void finish(const SubjectUpdateResult& result);
    /// The user's close: closes once and calls the close callback.
    void close();
    /// Closes after completion without the callback.
    void dismiss();
    void set_on_close(std::function<void()> on_close) { m_on_close = std::move(on_close); }

    const std::string& subject_code() const { return m_subject_code; }
    bool closed() const { return m_closed; }
    bool animating() const { return m_animating; }
    /// The window while it is open (null once closed), for placement and tests.
    QDialog* window() const { return m_window; }
    QLabel* status_label() const { return m_status; }
    QLabel* detail_label() const { return m_detail; }
    QProgressBar* progress_bar() const { return m_bar; }

private:
    void shut(bool call_back);
    void set_busy();
    void stop_busy();

    std::string m_subject_code;
    bool m_closed = false;
    bool m_animating = false;
    std::function<void()> m_on_close;
    QPointer<QDialog> m_window;
    QLabel* m_status = nullptr;
    QLabel* m_detail = nullptr;
    QProgressBar* m_bar = nullptr;
};

/// The status text of a phase without a message of its own.
std::string subject_phase_text(const std::string& phase);

} // namespace zedo::services
