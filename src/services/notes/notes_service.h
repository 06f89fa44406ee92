#pragma once

#include <chrono>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/notes/notes_store.h"
#include "services/session_hooks.h"

namespace zedo::platform {
class CancelToken;
}

namespace zedo::services {

/// The name of the notes worker thread.
inline constexpr const char* NOTES_WORKER_NAME = "KarvoQuestionNotes";

/// The wait after `failures` failed passes in a row: min(300, 2^min(failures, 8)) s, so 2, 4, ... 256 s.
std::chrono::seconds notes_retry_delay(int failures);

/// One piece of queued work: fetch a whole note ("note") or the previews of up to 200 ids of one subject and
/// kind ("previews"). Tasks compare by value, so the same task is queued at most once at a time.
struct NotesTask {
    std::string type; ///< "note" or "previews"
    std::string account;
    NoteKey key;                  ///< the note of a "note" task
    std::string subject_code;     ///< the group of a "previews" task
    std::string question_kind;
    std::vector<std::string> ids; ///< in order

    auto operator<=>(const NotesTask&) const = default;
};

/// What one pass did: status "signed_out", "auth_required", "current", "session_changed" or "offline", and
/// how many tasks and rows it processed.
struct NotesSyncResult {
    std::string status;
    int processed = 0;
};

/// Moves notes between the local store and the service on one worker thread, so that the window thread only
/// reads and writes the store. A change of the signed-in session invalidates work in flight, so that a reply
/// for one account is never stored for another. It never touches a window and never stores a token.
class NotesService {
public:
    /// `client` defaults to a NotesClient whose requests the destructor can cancel; `session_provider` to one
    /// that is always signed out.
    NotesService(std::shared_ptr<NotesStore> store, std::shared_ptr<NotesClient> client = nullptr,
                 NotesSessionProvider session_provider = nullptr);
    /// Stops the worker, cancels a request in flight and waits for the thread.
    ~NotesService();
    NotesService(const NotesService&) = delete;
    NotesService& operator=(const NotesService&) = delete;

    /// The store's answers for the normalised key; no network.
    LocalNoteRecord get_local(const std::string& account, const NoteKey& key) const;
    std::optional<NotePreview> get_preview(const std::string& account, const NoteKey& key) const;
    /// Stores a local change and wakes the worker.
    LocalNoteRecord save_local(const std::string& account, const NoteKey& key, const std::string& content);
    /// Marks the note "syncing" ("auth_required" while the service is paused for this very session) and
    /// queues a fetch of it.
    void request_note(const std::string& account, const NoteKey& key);
    /// Queues preview fetches: the ids grouped by subject and kind in first-seen order, repeats dropped, at
    /// most 200 ids a task.
    void prefetch(const std::string& account, const std::vector<NoteKey>& keys);
    /// The store's resolution, then wakes the worker.
    LocalNoteRecord resolve_conflict(const std::string& account, const NoteKey& key, const std::string& choice);
    /// Invalidates work in flight and ends a pause. Any thread; touches no window.
    void session_changed();
    /// One pass (normally run by the worker).
    NotesSyncResult sync_once();
    /// Starts the worker unless one runs. A stopped service can be started again.
    NotesService& start();
    /// Asks the worker to end at its next check; does not wait.
    void stop();

    /// The queued tasks, oldest first (for tests and diagnostics).
    std::vector<NotesTask> queued_tasks() const;
    const std::shared_ptr<NotesStore>& store() const { return m_store; }

private:
    struct Snapshot {
        std::string account;
        std::string token;
        std::uint64_t generation = 0;
        bool operator==(const Snapshot&) const = default;
    };
    struct SessionChanged {};

    void enqueue(NotesTask task, bool wake = true);
    std::vector<NotesTask> take_tasks();
    void wake();
    Snapshot snapshot();
    void check_session(const Snapshot& begun);
    void run_tasks(const Snapshot& snap, const std::vector<NotesTask>& tasks, std::vector<bool>& done,
                   int& processed);
    void send_rows(const Snapshot& snap, int& processed);
    NotesSyncResult fail_pass(const Snapshot& snap, const std::vector<NotesTask>& tasks,
                              const std::vector<bool>& done, int processed, bool unauthorized);
    void requeue_unprocessed(const std::vector<NotesTask>& tasks, const std::vector<bool>& done);
    void run_worker();

    std::shared_ptr<NotesStore> m_store;
    std::shared_ptr<platform::CancelToken> m_cancel;
    std::shared_ptr<NotesClient> m_client;
    NotesSessionProvider m_session_provider;

    mutable std::mutex m_queue_lock;
    std::deque<NotesTask> m_queue;
    std::set<NotesTask> m_queued;

    std::mutex m_cycle_lock;
    mutable std::recursive_mutex m_state_lock;
    std::pair<std::string, std::string> m_signature;
    std::uint64_t m_generation = 0;
    std::optional<Snapshot> m_paused;

    std::mutex m_signal_lock;
    std::condition_variable m_signal;
    bool m_wake = false;
    bool m_stop = false;
    bool m_running = false;
    std::thread m_worker;
};

} // namespace zedo::services
