#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "services/session_hooks.h"

namespace zedo::platform {
class CancelToken;
}

namespace zedo::services {

class DesktopAuthClient;

inline constexpr double HEARTBEAT_INTERVAL_SECONDS = 60;
inline constexpr double ACTIVITY_MAX_AGE_SECONDS = 300;
inline constexpr std::chrono::milliseconds EXIT_DRAIN_BUDGET{2000};
/// How long the exit drain waits, after its budget, for a worker whose request it cancelled to end.
inline constexpr std::chrono::milliseconds EXIT_CANCEL_GRACE{1500};
/// The most ended sessions that still owe an "offline" heartbeat.
inline constexpr std::size_t MAX_RETIRED_LEASES = 8;
/// The version a service reports when it is given none.
inline constexpr const char* DEFAULT_USAGE_CLIENT_VERSION = "1.2.38";

/// False only when KARVO_USAGE_ENABLED, with surrounding spaces removed, is "0".
bool usage_enabled(const platform::EnvLookup& env = platform::process_env);

/// Reports presence to the account service: while an account is signed in, an "online" heartbeat every 60 s
/// saying whether the student used the application in the last five minutes; when the session ends, changes
/// or the service stops, one "offline" heartbeat closes that presence instance. One worker thread does all
/// network work; the window side only calls `mark_active`. Neither tokens nor input are written anywhere.
class DesktopUsageService : public std::enable_shared_from_this<DesktopUsageService> {
public:
    /// A monotonic clock in seconds.
    using Clock = std::function<double()>;

    /// `client` defaults to an account client with the 8-second time-out, made at the first heartbeat.
    explicit DesktopUsageService(NotesSessionProvider session_provider,
                                 std::shared_ptr<DesktopAuthClient> client = nullptr,
                                 std::string client_version = DEFAULT_USAGE_CLIENT_VERSION, Clock clock = nullptr);
    ~DesktopUsageService();
    DesktopUsageService(const DesktopUsageService&) = delete;
    DesktopUsageService& operator=(const DesktopUsageService&) = delete;

    /// Re-reads the session and invalidates work in flight. Any thread; touches no window.
    void session_changed();
    /// Notes that input happened now.
    void mark_active();
    /// One heartbeat cycle: "stopped", "signed_out", "paused", "stale", "unauthorized", "offline" or "sent".
    std::string run_once();
    /// Starts the worker once (never after `stop`); the service joins the process's started services.
    std::shared_ptr<DesktopUsageService> start();
    /// Stops without waiting for the network; the worker sends the owed "offline" heartbeats as it ends.
    void stop();
    /// Waits until the worker has ended or `deadline` passes; true when it ended (or never started).
    bool wait_finished(std::chrono::steady_clock::time_point deadline);
    /// Cancels a request in flight (the exit drain does so when its budget is spent).
    void cancel_requests();
    /// Waits, until `deadline`, for the worker to finish, then for its thread to end (never on the worker
    /// itself); true when no worker thread runs any more.
    bool join_worker(std::chrono::steady_clock::time_point deadline);

private:
    struct Lease {
        std::string instance_id;
        std::int64_t sequence = 0;
        std::string token;
        double due = 0;
    };
    using Signature = std::pair<std::string, std::string>;

    Signature read_session() const;
    bool refresh(bool invalidate);
    void retire_current();
    bool is_current(const std::string& instance_id, std::uint64_t generation);
    void send_offline();
    void send(const std::string& token, const std::string& instance_id, std::int64_t sequence, bool active,
              const char* state);
    DesktopAuthClient& client();
    void wake();
    void run_worker();

    NotesSessionProvider m_session_provider;
    std::shared_ptr<platform::CancelToken> m_cancel;
    std::shared_ptr<DesktopAuthClient> m_client;
    std::string m_client_version;
    Clock m_clock;

    std::recursive_mutex m_state_lock;
    std::mutex m_cycle_lock;
    Signature m_signature;
    std::uint64_t m_generation = 0;
    std::optional<Lease> m_lease;
    std::deque<Lease> m_retired;
    bool m_paused = false;
    std::optional<double> m_activity;
    bool m_stopped = false;
    bool m_started = false;

    std::mutex m_signal_lock;
    std::condition_variable m_signal;
    bool m_wake = false;
    bool m_finished = false;
    std::thread m_worker; // guarded by m_signal_lock
};

/// Calls `session_changed` on every started service. Any thread.
void notify_usage_session_changed();

/// The exit drain: stops every started service and gives their "offline" heartbeats `budget` in all; requests
/// still running then are cancelled, and given EXIT_CANCEL_GRACE more to end. It returns once the worker threads
/// that ended are joined, so that none of them is still running while the process's exit clean-up (the HTTPS
/// library's among it) runs. Runs once per process (later calls return at once); it is registered to run at
/// process exit when the first service starts.
void drain_desktop_usage(std::chrono::milliseconds budget = EXIT_DRAIN_BUDGET);

} // namespace zedo::services
