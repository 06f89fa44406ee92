#include "services/accounts/desktop_usage.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/ids.h"
#include "base/text.h"
#include "base/value.h"
#include "platform/https_client.h"
#include "platform/process.h"
#include "services/accounts/desktop_auth.h"
#include "services/cancellable_opener.h"

namespace zedo::services {
namespace {

using base::Value;

// The started services of the process and whether the exit drain has begun. They are held until the process
// ends, so that the drain can join every worker, also that of a service whose owner let go of it.
struct UsageRegistry {
    std::recursive_mutex lock;
    std::vector<std::shared_ptr<DesktopUsageService>> services;
    bool drain_started = false;
};

UsageRegistry& registry()
{
    static UsageRegistry instance;
    return instance;
}

std::vector<std::shared_ptr<DesktopUsageService>> started_services()
{
    UsageRegistry& all = registry();
    std::lock_guard lock(all.lock);
    return all.services;
}

double monotonic_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void drain_at_exit()
{
    drain_desktop_usage();
}

} // namespace

bool usage_enabled(const platform::EnvLookup& env)
{
    const std::optional<std::string> value = env("KARVO_USAGE_ENABLED");
    return !value || base::strip(*value) != "0";
}

DesktopUsageService::DesktopUsageService(NotesSessionProvider session_provider,
                                         std::shared_ptr<DesktopAuthClient> client, std::string client_version,
                                         Clock clock)
    : m_session_provider(std::move(session_provider)), m_cancel(std::make_shared<platform::CancelToken>()),
      m_client(std::move(client)), m_client_version(std::move(client_version)),
      m_clock(clock ? std::move(clock) : Clock(monotonic_seconds))
{
}

DesktopUsageService::~DesktopUsageService()
{
    // The worker holds the service while it runs: when it lets go of the last hold (a drain that left it), this
    // runs on the worker. Anywhere else the worker has let go and is at its end.
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
    }
}

DesktopUsageService::Signature DesktopUsageService::read_session() const
{
    try {
        const NotesSession session = m_session_provider ? m_session_provider() : NotesSession{};
        if (!session.account.empty() && !session.token.empty())
            return {session.account, session.token};
    } catch (...) {
        // A provider that fails counts as signed out.
    }
    return {};
}

void DesktopUsageService::retire_current()
{
    if (m_lease && m_lease->sequence > 0) {
        m_retired.push_back(*m_lease);
        while (m_retired.size() > MAX_RETIRED_LEASES)
            m_retired.pop_front();
    }
    m_lease.reset();
}

bool DesktopUsageService::refresh(bool invalidate)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_state_lock);
        generation = m_generation;
    }
    const Signature signature = read_session(); // outside the lock: the provider reads files
    std::lock_guard lock(m_state_lock);
    if (m_stopped || generation != m_generation)
        return false;
    if (signature != m_signature) {
        retire_current();
        m_signature = signature;
        ++m_generation;
        m_paused = false;
        m_activity.reset();
        if (!signature.first.empty()) {
            const double now = m_clock();
            m_lease = Lease{base::uuid4(), 0, signature.second, now};
            m_activity = now; // signing in counts as activity
        }
        return true;
    }
    if (invalidate)
        ++m_generation;
    return false;
}

void DesktopUsageService::session_changed()
{
    if (refresh(true))
        wake();
}

void DesktopUsageService::mark_active()
{
    if (refresh(false))
        wake();
    std::lock_guard lock(m_state_lock);
    if (!m_stopped && m_lease && !m_paused)
        m_activity = m_clock();
}

bool DesktopUsageService::is_current(const std::string& instance_id, std::uint64_t generation)
{
    if (refresh(false))
        wake();
    std::lock_guard lock(m_state_lock);
    return !m_stopped && m_lease && m_lease->instance_id == instance_id && m_generation == generation;
}

DesktopAuthClient& DesktopUsageService::client()
{
    std::lock_guard lock(m_state_lock);
    if (!m_client) {
        auto opener = std::make_shared<CancellableOpener>(std::make_shared<platform::CurlHttpsOpener>(), m_cancel);
        m_client = std::make_shared<DesktopAuthClient>(std::nullopt, opener, kDefaultAccountTimeout);
    }
    return *m_client;
}

void DesktopUsageService::send(const std::string& token, const std::string& instance_id, std::int64_t sequence,
                               bool active, const char* state)
{
    const Value body(base::Map{{"instance_id", instance_id},
                               {"sequence", Value(static_cast<long long>(sequence))},
                               {"active", active},
                               {"state", state},
                               {"client_version", m_client_version}});
    const Value reply = client()._request("POST", "/api/client/usage/heartbeat", body, token);
    const Value* ok = reply.get("ok");
    if (ok == nullptr || !ok->is_bool() || !ok->as_bool())
        throw base::ValueError("invalid_usage_response");
}

void DesktopUsageService::send_offline()
{
    while (true) {
        Lease lease;
        {
            std::lock_guard lock(m_state_lock);
            if (m_retired.empty())
                return;
            lease = m_retired.front();
            m_retired.pop_front();
            lease.sequence += 1;
        }
        try {
            send(lease.token, lease.instance_id, lease.sequence, false, "offline");
        } catch (const std::exception&) {
            // An offline notice that fails is dropped; the service ends the presence on its own.
        }
    }
}

std::string DesktopUsageService::run_once()
{
    std::lock_guard cycle(m_cycle_lock);
    refresh(false);
    send_offline();
    std::string token;
    std::string instance_id;
    std::int64_t sequence = 0;
    std::uint64_t generation = 0;
    bool active = false;
    {
        std::lock_guard lock(m_state_lock);
        if (m_stopped)
            return "stopped";
        if (!m_lease)
            return "signed_out";
        if (m_paused)
            return "paused";
        const double now = m_clock();
        active = m_activity && now - *m_activity >= 0 && now - *m_activity <= ACTIVITY_MAX_AGE_SECONDS;
        m_activity.reset(); // consumed even when the heartbeat fails, never replayed
        m_lease->due = now + HEARTBEAT_INTERVAL_SECONDS;
        sequence = ++m_lease->sequence;
        token = m_lease->token;
        instance_id = m_lease->instance_id;
        generation = m_generation;
    }
    if (!is_current(instance_id, generation))
        return "stale";
    try {
        send(token, instance_id, sequence, active, "online");
    } catch (const std::exception& error) {
        if (!is_current(instance_id, generation))
            return "stale";
        const auto* auth = dynamic_cast<const AuthClientError*>(&error);
        if (auth != nullptr && auth->status() == 401) {
            std::lock_guard lock(m_state_lock);
            if (m_lease && m_lease->instance_id == instance_id && m_generation == generation) {
                m_paused = true;
                m_activity.reset();
                return "unauthorized";
            }
        }
        return "offline";
    }
    return is_current(instance_id, generation) ? "sent" : "stale";
}

std::shared_ptr<DesktopUsageService> DesktopUsageService::start()
{
    std::shared_ptr<DesktopUsageService> self = shared_from_this();
    {
        std::lock_guard lock(m_state_lock);
        if (m_started || m_stopped)
            return self;
        m_started = true;
    }
    {
        UsageRegistry& all = registry();
        std::lock_guard lock(all.lock);
        all.services.push_back(self);
    }
    static std::once_flag registered;
    std::call_once(registered, [] {
        // The drain still sends "offline" notices: the HTTPS library's own exit clean-up must run after it, so
        // the library registers that clean-up first.
        platform::initialize_https();
        platform::at_process_exit(drain_at_exit);
    });
    // The worker holds the service while it runs, so a service whose owner let go still says "offline".
    std::lock_guard lock(m_signal_lock);
    m_worker = std::thread([self] { self->run_worker(); });
    return self;
}

void DesktopUsageService::stop()
{
    {
        std::lock_guard lock(m_state_lock);
        if (m_stopped)
            return;
        m_stopped = true;
        m_activity.reset();
        ++m_generation;
        retire_current();
    }
    wake();
}

bool DesktopUsageService::wait_finished(std::chrono::steady_clock::time_point deadline)
{
    {
        std::lock_guard lock(m_state_lock);
        if (!m_started)
            return true;
    }
    std::unique_lock lock(m_signal_lock);
    return m_signal.wait_until(lock, deadline, [this] { return m_finished; });
}

void DesktopUsageService::cancel_requests()
{
    m_cancel->cancel();
}

bool DesktopUsageService::join_worker(std::chrono::steady_clock::time_point deadline)
{
    if (!wait_finished(deadline))
        return false;
    std::thread worker;
    {
        std::lock_guard lock(m_signal_lock);
        if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
            worker = std::move(m_worker);
    }
    if (worker.joinable())
        worker.join(); // past its last step: it only lets go of the service and ends
    return true;
}

void DesktopUsageService::wake()
{
    {
        std::lock_guard lock(m_signal_lock);
        m_wake = true;
    }
    m_signal.notify_all();
}

void DesktopUsageService::run_worker()
{
    while (true) {
        {
            std::lock_guard lock(m_state_lock);
            if (m_stopped)
                break;
        }
        {
            std::lock_guard lock(m_signal_lock);
            m_wake = false;
        }
        refresh(false);
        double delay = HEARTBEAT_INTERVAL_SECONDS;
        bool owed = false;
        {
            std::lock_guard lock(m_state_lock);
            if (m_lease && !m_paused)
                delay = std::max(0.0, m_lease->due - m_clock());
            owed = !m_retired.empty();
        }
        if (owed || delay <= 0) {
            try {
                run_once();
            } catch (const std::exception&) {
                // A cycle that fails unexpectedly is retried at the next beat.
            }
            continue;
        }
        std::unique_lock lock(m_signal_lock);
        m_signal.wait_for(lock, std::chrono::duration<double>(delay), [this] { return m_wake; });
    }
    {
        std::lock_guard lock(m_state_lock);
        retire_current();
    }
    send_offline();
    {
        std::lock_guard lock(m_signal_lock);
        m_finished = true;
    }
    m_signal.notify_all();
}

void notify_usage_session_changed()
{
    for (const auto& service : started_services())
        service->session_changed();
}

void drain_desktop_usage(std::chrono::milliseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    std::vector<std::shared_ptr<DesktopUsageService>> services;
    {
        UsageRegistry& all = registry();
        std::lock_guard lock(all.lock);
        if (all.drain_started)
            return;
        all.drain_started = true;
        services = std::exchange(all.services, {}); // let go of here, before the exit clean-up
    }
    for (const auto& service : services)
        service->stop();
    for (const auto& service : services) {
        if (!service->wait_finished(deadline))
            service->cancel_requests(); // the budget is spent: the process does not wait for a slow server
    }
    // A worker still running while the exit clean-up runs would use what that clean-up tears down: each worker
    // that ended, also after its cancelled request, is joined. One that does not end within the grace is left.
    const auto grace = std::max(deadline, std::chrono::steady_clock::now()) + EXIT_CANCEL_GRACE;
    for (const auto& service : services)
        service->join_worker(grace);
}

} // namespace zedo::services
