/*
 * Keeps the local notes and the service in step through a worker thread that runs sync passes.
 * Public calls write to the store or queue tasks and then wake the worker; a pass takes the queue,
 * confirms the signed-in account, runs the fetches and then sends the pending local notes. A
 * snapshot of account, token and generation is compared again before a reply is stored, so results
 * of an earlier session are dropped. Where locks nest, the cycle lock is outermost and the state
 * lock is taken before the signal lock.
 */
#include "services/notes/notes_service.h"

#include <algorithm>
#include <map>

#include "base/errors.h"
#include "services/cancellable_opener.h"

namespace zedo::services {
namespace {

using std::chrono::steady_clock;

constexpr std::chrono::seconds kWorkerWait{1};
// Keeps the failure count from growing without end; the delay stops changing long before this.
constexpr int kMaxCountedFailures = 1000;
constexpr const char* kInvalidSaveReply = "笔记同步响应无效";

// Gives empty text when the reply has no phone. As sync_once goes on only with a non-empty
// account, that fails its comparison.
std::string phone_of(const base::Value& me)
{
    const base::Value* user = me.get("user");
    const base::Value* phone = user != nullptr ? user->get("phone") : nullptr;
    return phone != nullptr && phone->is_text() ? phone->as_text() : std::string();
}

} // namespace

// One failure gives 2 seconds, three give 8, and eight or more give 256. The clamp also keeps the
// shift within an int for any count.
std::chrono::seconds notes_retry_delay(int failures)
{
    const int exponent = std::clamp(failures, 0, 8);
    return std::chrono::seconds(std::min(300, 1 << exponent));
}

NotesService::NotesService(std::shared_ptr<NotesStore> store, std::shared_ptr<NotesClient> client,
                           NotesSessionProvider session_provider)
    : m_store(std::move(store)), m_cancel(std::make_shared<platform::CancelToken>()), m_client(std::move(client)),
      m_session_provider(std::move(session_provider))
{
    // Only the client built here is tied to m_cancel, through its opener; a client passed in is
    // used as given.
    if (!m_client) {
        auto opener = std::make_shared<CancellableOpener>(std::make_shared<platform::CurlHttpsOpener>(), m_cancel);
        m_client = std::make_shared<NotesClient>(std::nullopt, opener);
    }
    if (!m_session_provider)
        m_session_provider = [] { return NotesSession{}; };
}

NotesService::~NotesService()
{
    // The order counts: the stop flag keeps the worker from starting another round, the cancel
    // reaches a request it may be waiting on, and the join comes last. Destroying a thread that is
    // still joinable would terminate the program.
    stop();
    m_cancel->cancel();
    if (m_worker.joinable())
        m_worker.join();
}

LocalNoteRecord NotesService::get_local(const std::string& account, const NoteKey& key) const
{
    return m_store->get_local(account, normalize_key(key));
}

std::optional<NotePreview> NotesService::get_preview(const std::string& account, const NoteKey& key) const
{
    return m_store->get_preview(account, normalize_key(key));
}

LocalNoteRecord NotesService::save_local(const std::string& account, const NoteKey& key, const std::string& content)
{
    LocalNoteRecord record = m_store->save_local(account, normalize_key(key), content);
    // The wake follows the store write, so the pass it starts finds the new text among the pending
    // notes.
    wake();
    return record;
}

void NotesService::request_note(const std::string& account, const NoteKey& key)
{
    const std::string owner = account_key(account);
    const NoteKey note_key = normalize_key(key);
    const Snapshot snap = snapshot();
    bool paused = false;
    {
        std::lock_guard lock(m_state_lock);
        paused = m_paused == snap && snap.account == owner;
    }
    // The status is written before the task is queued, so it cannot overwrite what the worker
    // reports about the fetch. A paused session still queues the task, which then waits for the
    // session to change.
    m_store->set_status(owner, note_key, paused ? "auth_required" : "syncing");
    enqueue(NotesTask{"note", owner, note_key, {}, {}, {}});
}

void NotesService::prefetch(const std::string& account, const std::vector<NoteKey>& keys)
{
    const std::string owner = account_key(account);
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> groups;
    std::set<NoteKey> seen;
    for (const NoteKey& raw : keys) {
        const NoteKey key = normalize_key(raw);
        // Duplicates have to go, because a preview query that names an id twice fails as a whole.
        if (!seen.insert(key).second)
            continue;
        const std::pair group{key.subject_code, key.question_kind};
        if (!groups.contains(group))
            order.push_back(group);
        groups[group].push_back(key.question_id);
    }
    // One query names a single subject and kind, hence the groups, which keep the order in which
    // they first appeared. A group of 450 ids becomes tasks of 200, 200 and 50. Queueing starts
    // only after every key was checked, so an invalid key throws with nothing queued.
    for (const auto& group : order) {
        const std::vector<std::string>& ids = groups[group];
        for (std::size_t first = 0; first < ids.size(); first += MAX_PREVIEW_BATCH) {
            const std::size_t last = std::min(ids.size(), first + MAX_PREVIEW_BATCH);
            enqueue(NotesTask{"previews", owner, {}, group.first, group.second,
                              std::vector<std::string>(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                                       ids.begin() + static_cast<std::ptrdiff_t>(last))});
        }
    }
}

LocalNoteRecord NotesService::resolve_conflict(const std::string& account, const NoteKey& key,
                                               const std::string& choice)
{
    LocalNoteRecord record = m_store->resolve_conflict(account, normalize_key(key), choice);
    wake();
    return record;
}

void NotesService::session_changed()
{
    {
        std::lock_guard lock(m_state_lock);
        // The new generation makes a running pass see a change even when account and token stay
        // the same, and dropping the pause lets the next pass try again.
        ++m_generation;
        m_paused.reset();
    }
    wake();
}

std::vector<NotesTask> NotesService::queued_tasks() const
{
    std::lock_guard lock(m_queue_lock);
    return {m_queue.begin(), m_queue.end()};
}

// A task equal to one already waiting is dropped. Callers inside a pass give false for
// `wake_worker`, since waking the worker for work it just put back would start the next pass at
// once.
void NotesService::enqueue(NotesTask task, bool wake_worker)
{
    {
        std::lock_guard lock(m_queue_lock);
        if (m_queued.insert(task).second)
            m_queue.push_back(std::move(task));
    }
    if (wake_worker)
        wake();
}

// Both containers are emptied together; an entry left in m_queued would block that task from being
// queued again.
std::vector<NotesTask> NotesService::take_tasks()
{
    std::lock_guard lock(m_queue_lock);
    std::vector<NotesTask> tasks(m_queue.begin(), m_queue.end());
    m_queue.clear();
    m_queued.clear();
    return tasks;
}

void NotesService::wake()
{
    {
        std::lock_guard lock(m_signal_lock);
        // The flag outlasts the notification, so a wake sent while the worker is busy is seen at
        // its next wait.
        m_wake = true;
    }
    m_signal.notify_all();
}

// Reads the current session and raises the generation when account or token differ from the last
// reading, which also lifts a pause. The provider is called before the state lock is taken, so it
// may itself call session_changed without a deadlock.
NotesService::Snapshot NotesService::snapshot()
{
    NotesSession session;
    try {
        session = m_session_provider();
    } catch (...) {
        // A provider that fails reads as signed out.
        session = NotesSession{};
    }
    std::lock_guard lock(m_state_lock);
    const std::pair signature{session.account, session.token};
    if (signature != m_signature) {
        m_signature = signature;
        ++m_generation;
        m_paused.reset();
    }
    return Snapshot{session.account, session.token, m_generation};
}

// Throws SessionChanged when the service is stopping or the session is no longer the one the pass
// began with. Called after a request and before the store write, it keeps a late reply out of the
// store.
void NotesService::check_session(const Snapshot& begun)
{
    bool stopped = false;
    {
        std::lock_guard lock(m_signal_lock);
        stopped = m_stop;
    }
    if (stopped || snapshot() != begun)
        throw SessionChanged{};
}

void NotesService::run_tasks(const Snapshot& snap, const std::vector<NotesTask>& tasks, std::vector<bool>& done,
                             int& processed)
{
    for (std::size_t index = 0; index < tasks.size(); ++index) {
        const NotesTask& task = tasks[index];
        check_session(snap);
        if (task.type == "note") {
            const QuestionNote note = m_client->get_note(snap.token, task.key);
            check_session(snap);
            m_store->apply_remote(snap.account, task.key, note);
        } else {
            const std::vector<NotePreview> previews =
                m_client->query_previews(snap.token, task.subject_code, task.question_kind, task.ids);
            check_session(snap);
            m_store->apply_previews(snap.account, previews);
        }
        // Marked only after the store took the result, so a task that throws anywhere above is
        // queued again.
        done[index] = true;
        ++processed;
    }
}

// Sends the pending notes one after another. A conflict is recorded for its own note and the loop
// goes on; any other error leaves the loop and ends the pass, with the remaining notes still to be
// sent.
void NotesService::send_rows(const Snapshot& snap, int& processed)
{
    for (const LocalNoteRecord& row : m_store->pending(snap.account)) {
        check_session(snap);
        m_store->set_status(snap.account, row.key, "syncing");
        try {
            check_session(snap);
            const QuestionNote reply = m_client->save_note(snap.token, row.key, row.content, row.revision);
            check_session(snap);
            // A reply must hold exactly the text that was sent; otherwise the note is not
            // acknowledged and the pass fails.
            if (reply.content != row.content)
                throw AuthClientError("server_error", kInvalidSaveReply);
            // The local revision is that of the row as it was sent, not one read again after the
            // request.
            m_store->acknowledge(snap.account, row.key, row.local_revision, reply);
        } catch (const NotesConflictError& conflict) {
            check_session(snap);
            m_store->record_conflict(snap.account, row.key, conflict.note());
        }
        ++processed;
    }
}

// Puts unfinished tasks at the back of the queue, behind those that arrived during the pass; equal
// ones merge there.
void NotesService::requeue_unprocessed(const std::vector<NotesTask>& tasks, const std::vector<bool>& done)
{
    for (std::size_t index = 0; index < tasks.size(); ++index) {
        if (!done[index])
            enqueue(tasks[index], false);
    }
}

NotesSyncResult NotesService::fail_pass(const Snapshot& snap, const std::vector<NotesTask>& tasks,
                                        const std::vector<bool>& done, int processed, bool unauthorized)
{
    const std::string status = unauthorized ? "auth_required" : "offline";
    // Remembering the whole snapshot stops further passes for exactly this session; a new token,
    // account or generation no longer matches it.
    if (unauthorized) {
        std::lock_guard lock(m_state_lock);
        m_paused = snap;
    }
    try {
        for (const LocalNoteRecord& row : m_store->pending(snap.account))
            m_store->set_status(snap.account, row.key, status);
        // Preview tasks carry no single key, so only unfinished note fetches get the status.
        for (std::size_t index = 0; index < tasks.size(); ++index) {
            if (!done[index] && tasks[index].type == "note")
                m_store->set_status(snap.account, tasks[index].key, status);
        }
    } catch (const std::exception&) {
        // The statuses are only shown to the student; a store that cannot take them now loses nothing.
    }
    requeue_unprocessed(tasks, done);
    return {status, processed};
}

NotesSyncResult NotesService::sync_once()
{
    // Passes run one at a time, also when a caller runs one beside the worker.
    std::lock_guard cycle(m_cycle_lock);
    const Snapshot snap = snapshot();
    if (snap.account.empty() || snap.token.empty())
        return {"signed_out", 0};
    // An account that account_key refuses ends the pass before the queue is taken, so the tasks
    // stay where they are.
    try {
        account_key(snap.account);
    } catch (const base::ValueError&) {
        return {"auth_required", 0};
    }
    {
        std::lock_guard lock(m_state_lock);
        if (m_paused == snap)
            return {"auth_required", 0};
    }
    std::vector<NotesTask> tasks;
    // Tasks of another account go back to the queue and wait until that account is signed in.
    for (NotesTask& task : take_tasks()) {
        if (task.account == snap.account)
            tasks.push_back(std::move(task));
        else
            enqueue(std::move(task), false);
    }
    std::vector<bool> done(tasks.size(), false);
    int processed = 0;
    try {
        // With nothing to do, the pass ends without asking the service who is signed in.
        if (tasks.empty() && m_store->pending(snap.account).empty())
            return {"current", 0};
        check_session(snap);
        const std::string phone = phone_of(m_client->get_me(snap.token));
        check_session(snap);
        // The token must belong to the account whose notes are about to be sent; without this
        // check they could land in another account.
        if (phone != snap.account)
            throw AuthClientError("principal_mismatch", "请重新登录后同步笔记", 401);
        run_tasks(snap, tasks, done, processed);
        send_rows(snap, processed);
        return {"current", processed};
    } catch (const SessionChanged&) {
        requeue_unprocessed(tasks, done);
        return {"session_changed", processed};
    } catch (const std::exception& error) {
        // An error that comes with a session change, such as a refused old token, counts as the
        // change: no status is written and the new session is not paused.
        if (snapshot() != snap) {
            requeue_unprocessed(tasks, done);
            return {"session_changed", processed};
        }
        const auto* auth = dynamic_cast<const AuthClientError*>(&error);
        return fail_pass(snap, tasks, done, processed, auth != nullptr && is_token_error(*auth));
    }
}

NotesService& NotesService::start()
{
    std::lock_guard lock(m_state_lock);
    {
        std::lock_guard signal(m_signal_lock);
        if (m_running)
            return *this;
        m_stop = false;
        m_running = true;
    }
    if (m_worker.joinable())
        m_worker.join(); // a worker that ended after an earlier stop
    m_worker = std::thread([this] { run_worker(); });
    wake();
    return *this;
}

// Only raises the flags: it neither waits for the worker nor cancels a request under way.
void NotesService::stop()
{
    {
        std::lock_guard lock(m_signal_lock);
        m_stop = true;
        m_wake = true;
    }
    m_signal.notify_all();
}

// Runs passes until stopped, waking on a signal or after a second at the latest. The timeout lets
// it notice a session that changed without a call to session_changed. Failures are counted per
// account and token, so a new sign-in starts without the old delay.
void NotesService::run_worker()
{
    int failures = 0;
    std::optional<steady_clock::time_point> retry_at;
    std::pair<std::string, std::string> last_signature;
    {
        std::lock_guard lock(m_state_lock);
        last_signature = m_signature;
    }
    while (true) {
        {
            std::unique_lock lock(m_signal_lock);
            m_signal.wait_for(lock, kWorkerWait, [this] { return m_wake || m_stop; });
            // Cleared before the pass, so a wake that arrives during it causes another round.
            m_wake = false;
            if (m_stop)
                break;
        }
        const Snapshot snap = snapshot();
        if (std::pair{snap.account, snap.token} != last_signature) {
            last_signature = {snap.account, snap.token};
            failures = 0;
            retry_at.reset();
        }
        // A wake during the delay is used up here, but nothing is lost: tasks stay queued and
        // unsent notes stay pending until the delay is over.
        if (retry_at && *retry_at > steady_clock::now())
            continue;
        bool failed = false;
        try {
            // Only "offline" and exceptions lead to a delay. The first failure sets the count to 1
            // and so the next try 2 seconds ahead.
            failed = sync_once().status == "offline";
        } catch (const std::exception&) {
            failed = true;
        }
        failures = failed ? std::min(failures + 1, kMaxCountedFailures) : 0;
        retry_at = failed ? std::optional(steady_clock::now() + notes_retry_delay(failures)) : std::nullopt;
    }
    // Cleared as the worker's last step, so that start can tell a finished worker from one that
    // still runs.
    std::lock_guard lock(m_signal_lock);
    m_running = false;
}

} // namespace zedo::services
