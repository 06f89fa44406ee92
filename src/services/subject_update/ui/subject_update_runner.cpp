// The subject update runner: one daemon worker per run, a generation counter for cancellation, and a 15 ms poll
// that hands the worker's entries to the interface thread.

#include <QTimer>

#include <thread>

#include "services/subject_update/ui/subject_update_ui.h"

namespace zedo::services {

namespace {
constexpr int kPollMilliseconds = 15;
}

SubjectUpdateRunner::SubjectUpdateRunner(QWidget* widget, SubjectUpdateTransaction transaction,
                                         ProgressCallback on_progress, CompletionCallback on_complete)
    : m_widget(widget), m_transaction(std::move(transaction)), m_on_progress(std::move(on_progress)),
      m_on_complete(std::move(on_complete)) {}

// The lambda holds its own shared_ptr, so the service lives as long as any copy of the
// transaction, including the one a detached worker is still running.
SubjectUpdateRunner::SubjectUpdateRunner(QWidget* widget, std::shared_ptr<const SubjectUpdateService> service,
                                         ProgressCallback on_progress, CompletionCallback on_complete)
    : SubjectUpdateRunner(
          widget,
          [service](const std::string& code, const SubjectUpdateProgressSink& sink) { return service->update(code, sink); },
          std::move(on_progress), std::move(on_complete)) {}

std::uint64_t SubjectUpdateRunner::start(const std::string& subject_code) {
    // Raising the counter makes the previous worker's cancelled() return true and turns its queued
    // entries stale.
    const std::uint64_t generation = ++m_shared->generation;
    m_running = true;
    // Everything is captured by value and `this` is left out, since the detached thread can still
    // run after the runner is destroyed.
    std::thread([shared = m_shared, transaction = m_transaction, generation, subject_code] {
        SubjectUpdateProgressSink sink;
        sink.report = [shared, generation](const SubjectUpdateProgressEvent& event) {
            std::lock_guard lock(shared->mutex);
            shared->queue.push_back({generation, event});
        };
        sink.cancelled = [shared, generation] { return shared->generation.load() != generation; };
        SubjectUpdateResult result;
        try {
            result = transaction(subject_code, sink);
        } catch (const std::exception& error) {
            // An exception leaving the thread function would end the process, so it becomes a
            // failed result that arrives like any other.
            result = {"failed", subject_code, 0, std::nullopt, "题库更新失败", subject_error_type_name(error)};
        } catch (...) {
            result = {"failed", subject_code, 0, std::nullopt, "题库更新失败", "Exception"};
        }
        std::lock_guard lock(shared->mutex);
        shared->queue.push_back({generation, std::move(result)});
    }).detach();
    schedule_poll();
    return generation;
}

// The worker is not stopped or waited for; it has to ask cancelled() itself, and whatever it still
// queues is skipped by poll().
void SubjectUpdateRunner::cancel() {
    ++m_shared->generation;
    m_running = false;
}

void SubjectUpdateRunner::schedule_poll() {
    // Keeps a single timer pending even when start() is called several times within one interval.
    if (m_poll_pending) return;
    m_poll_pending = true;
    // The timer is tied to m_timer_context, a member, so destroying the runner drops a pending
    // poll.
    QTimer::singleShot(kPollMilliseconds, &m_timer_context, [this] { poll(); });
}

void SubjectUpdateRunner::poll() {
    m_poll_pending = false;
    if (m_widget.isNull()) {
        cancel();
        return;
    }
    std::deque<Entry> entries;
    {
        std::lock_guard lock(m_shared->mutex);
        // Swapping under the lock lets the callbacks run without it, so they may call start() or
        // cancel() and the worker is not held up.
        entries.swap(m_shared->queue);
    }
    bool completed = false;
    for (Entry& entry : entries) {
        // Tested for each entry because a callback may cancel or restart midway: after a start()
        // that makes the generation 4, the remaining entries of 3 are skipped.
        if (entry.generation != m_shared->generation.load() || !m_running) continue;
        if (auto* event = std::get_if<SubjectUpdateProgressEvent>(&entry.payload)) {
            if (m_on_progress) m_on_progress(*event);
        } else if (!completed) {
            completed = true;
            // Cleared before the callback, so that a start() made inside it is not undone
            // afterwards.
            m_running = false;
            if (m_on_complete) m_on_complete(std::get<SubjectUpdateResult>(entry.payload));
        }
    }
    if (m_running) schedule_poll();
}

} // namespace zedo::services
