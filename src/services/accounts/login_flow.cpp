/*
 * Drives a login view: checks the phone number, hands one request at a time to a runner and
 * reports states and errors to the view. start() gives the client call to m_run_async; the outcome
 * comes back through m_scheduler to complete(), which updates the state. With the built-in
 * scheduler, outcomes wait in the Inbox until the owner calls deliver_completions() or
 * wait_for_completion(). m_busy refuses a second request, m_generation discards outdated outcomes,
 * and m_alive discards those that arrive after the flow is destroyed.
 */
#include "services/accounts/login_flow.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <system_error>
#include <thread>

#include "base/text.h"
#include "services/accounts/auth_client_error.h"

namespace zedo::services {
namespace {

constexpr int kDefaultCountdown = 60;

std::optional<long long> integer_of_text(std::string_view text)
{
    // Like int() of a text: surrounding white space and one sign allowed, then ASCII digits only.
    const std::string trimmed = base::strip(text);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A lone sign leaves nothing and is refused. The limit of 15 digits, leading zeros included,
    // keeps the sum below within long long.
    if (digits.empty() || digits.size() > 15) {
        return std::nullopt;
    }
    long long number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return negative ? -number : number;
}

std::optional<long long> integer_of(const base::Value& value)
{
    if (value.is_int()) {
        try {
            return value.as_int64();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (value.is_float()) {
        // The fraction is cut off, so 59.9 gives 59. NaN, infinity and huge values must be refused
        // before the cast, which is undefined for a value outside long long.
        const double number = std::trunc(value.as_float());
        if (!std::isfinite(number) || std::fabs(number) > 1e15) {
            return std::nullopt;
        }
        return static_cast<long long>(number);
    }
    if (value.is_text()) {
        return integer_of_text(value.as_text());
    }
    return std::nullopt;
}

// The message a failed request shows: the account API's own, or the generic one for anything else.
std::string message_of(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthClientError& auth) {
        return auth.message();
    } catch (...) {
        return std::string(UNEXPECTED_ERROR_MESSAGE);
    }
}

} // namespace

// The built-in scheduler's queue: workers push, the owner of the flow drains.
struct LoginFlow::Inbox {
    // Guards completions. The scheduler shares ownership of the inbox, so a worker that ends after
    // the flow still has a queue to push to.
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> completions;
};

bool is_mainland_phone(std::string_view phone)
{
    // The length is tested first, so that both leading characters exist. Numbers starting with 13
    // to 19 pass; 12 does not.
    if (phone.size() != 11 || phone[0] != '1' || phone[1] < '3' || phone[1] > '9') {
        return false;
    }
    for (char c : phone) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::optional<int> countdown_seconds(const base::Value& reply)
{
    if (!reply.is_map()) {
        return std::nullopt;
    }
    const base::Value* retry_after = reply.get("retryAfter");
    if (retry_after == nullptr) {
        return kDefaultCountdown;
    }
    // Only a missing retryAfter gives the default of 60. One that is present but unreadable, or
    // too large for int, makes the whole reply unusable.
    const std::optional<long long> seconds = integer_of(*retry_after);
    if (!seconds || *seconds > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    // The wait is at least one second: "30" gives 30, while 0 and -5 both give 1. Raising
    // negatives first also keeps the cast in range.
    return static_cast<int>(std::max<long long>(1, *seconds));
}

LoginFlow::LoginFlow(std::shared_ptr<LoginClient> client, LoginView& view, LoginScheduler scheduler,
                     LoginRunAsync run_async)
    : m_client(std::move(client)), m_view(view), m_scheduler(std::move(scheduler)),
      m_run_async(std::move(run_async))
{
    // The flow's own fields have no lock, so a scheduler passed in must run completions on the
    // thread that uses the flow.
    if (!m_scheduler) {
        m_inbox = std::make_shared<Inbox>();
        m_scheduler = [inbox = m_inbox](std::function<void()> callable) {
            std::lock_guard lock(inbox->mutex);
            inbox->completions.push_back(std::move(callable));
            inbox->arrived.notify_all();
        };
    }
    // This must follow the scheduler's set-up, because default_run_async() copies m_scheduler.
    if (!m_run_async) {
        m_run_async = default_run_async();
    }
}

LoginFlow::~LoginFlow()
{
    // Completions delivered later find the flag false or gone, and do not touch the flow they
    // captured.
    m_alive->store(false);
}

std::size_t LoginFlow::deliver_completions()
{
    if (!m_inbox) {
        return 0;
    }
    const std::shared_ptr<Inbox> inbox = m_inbox;
    std::unique_lock lock(inbox->mutex);
    return run_completions(inbox, lock);
}

bool LoginFlow::wait_for_completion(std::chrono::milliseconds timeout)
{
    if (!m_inbox) {
        return false;
    }
    const std::shared_ptr<Inbox> inbox = m_inbox;
    std::unique_lock lock(inbox->mutex);
    // The predicate lets a completion queued before the call end the wait at once, and keeps a
    // spurious wake-up from ending it.
    if (!inbox->arrived.wait_for(lock, timeout, [&inbox] { return !inbox->completions.empty(); })) {
        return false;
    }
    return run_completions(inbox, lock) > 0;
}

std::size_t LoginFlow::run_completions(const std::shared_ptr<Inbox>& inbox, std::unique_lock<std::mutex>& lock)
{
    // Each completion runs without the lock, so one that starts a new request cannot deadlock its worker. The
    // inbox is the caller's own reference: a completion whose view destroys the flow leaves the rest to the
    // liveness check.
    std::size_t count = 0;
    // The lock is held at each test and again on return. Completions that arrive while another
    // runs are taken in the same loop. If one throws, the rest stay queued for the next call.
    while (!inbox->completions.empty()) {
        std::function<void()> completion = std::move(inbox->completions.front());
        inbox->completions.pop_front();
        lock.unlock();
        completion();
        ++count;
        lock.lock();
    }
    return count;
}

LoginRunAsync LoginFlow::default_run_async()
{
    // The worker holds its own copy of the scheduler, so it never reaches back into the flow itself.
    return [scheduler = m_scheduler](std::function<base::Value()> work, std::function<void(LoginOutcome)> done) {
        auto hand_over = [scheduler, done = std::move(done)](LoginOutcome outcome) {
            try {
                scheduler([done, outcome] { done(outcome); });
            } catch (...) {
                // A scheduler that fails (its view is gone) loses the result, as a closed flow would.
            }
        };
        try {
            std::thread([work = std::move(work), hand_over] {
                LoginOutcome outcome;
                // An exception that left the thread's function would end the process, so it
                // travels inside the outcome instead.
                try {
                    outcome = work();
                } catch (...) {
                    outcome = std::current_exception();
                }
                hand_over(std::move(outcome));
            }).detach();
        } catch (const std::system_error&) {
            // No thread could be started: the request still gets its one answer, the generic failure.
            hand_over(std::current_exception());
        }
    };
}

bool LoginFlow::send_code(std::string_view phone)
{
    return start(Request::SendCode, phone, {});
}

bool LoginFlow::sms_login(std::string_view phone, const std::string& code)
{
    return start(Request::SmsLogin, phone, code);
}

bool LoginFlow::password_login(std::string_view phone, const std::string& password)
{
    return start(Request::PasswordLogin, phone, password);
}

bool LoginFlow::start(Request request, std::string_view phone_text, const std::string& secret)
{
    const std::string phone = base::strip(phone_text);
    if (!is_mainland_phone(phone)) {
        m_view.show_error(std::string(INVALID_PHONE_MESSAGE));
        return false;
    }
    // These refusals are silent, while a bad phone number is reported even during a request. A
    // running countdown blocks only another code; both kinds of login stay possible.
    if (!m_active || m_completed || m_busy || (request == Request::SendCode && m_countdown > 0)) {
        return false;
    }
    set_state(LoginState{request == Request::SendCode ? "sending_code" : "logging_in", std::nullopt});
    m_busy = true;
    // The number ties an outcome to its request: a later request or close() raises m_generation,
    // and complete() then drops the older outcome.
    const unsigned long generation = ++m_generation;
    // The work holds its own copies of the client and texts, so it does not need the flow while it
    // runs.
    std::shared_ptr<LoginClient> client = m_client;
    auto work = [client, request, phone, secret]() -> base::Value {
        switch (request) {
        case Request::SendCode: return client->send_sms(phone, "login");
        case Request::SmsLogin: return client->sms_login(phone, secret);
        case Request::PasswordLogin: return client->password_login(phone, secret);
        }
        return {};
    };
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    auto done = [this, alive, request, generation](LoginOutcome outcome) {
        if (auto flag = alive.lock(); flag && flag->load()) {
            complete(request, generation, outcome);
        }
    };
    try {
        m_run_async(std::move(work), std::move(done));
    } catch (...) {
        // The request could not be started at all: the flow must not stay busy, and the user hears why.
        if (generation == m_generation && m_busy) {
            // If the runner completed the request before it threw, m_busy is already false and no
            // second error is shown.
            m_busy = false;
            fail(std::string(UNEXPECTED_ERROR_MESSAGE));
        }
        return false;
    }
    return true;
}

void LoginFlow::complete(Request request, unsigned long generation, const LoginOutcome& outcome)
{
    // A dropped outcome leaves m_busy alone, since a newer request may be the one that set it.
    if (!m_active || m_completed || generation != m_generation) {
        return;
    }
    // Cleared before the view is called, so that the view may start the next request from its
    // callback.
    m_busy = false;
    if (request == Request::SendCode) {
        complete_send(outcome);
    } else {
        complete_login(outcome);
    }
}

void LoginFlow::complete_send(const LoginOutcome& outcome)
{
    if (const auto* error = std::get_if<std::exception_ptr>(&outcome)) {
        return fail(message_of(*error));
    }
    const std::optional<int> seconds = countdown_seconds(std::get<base::Value>(outcome));
    if (!seconds) {
        return fail(std::string(UNEXPECTED_ERROR_MESSAGE));
    }
    m_countdown = *seconds;
    set_state(LoginState{"code_countdown", m_countdown});
}

void LoginFlow::complete_login(const LoginOutcome& outcome)
{
    if (const auto* error = std::get_if<std::exception_ptr>(&outcome)) {
        return fail(message_of(*error));
    }
    const base::Value& reply = std::get<base::Value>(outcome);
    if (!reply.is_map()) {
        return fail(std::string(UNEXPECTED_ERROR_MESSAGE));
    }
    // Set before the view hears of the success, so that new requests and countdown ticks are
    // refused from here on, until recover_from_local_failure() clears it.
    m_completed = true;
    m_countdown = 0;
    set_state(LoginState{"success", std::nullopt});
    m_view.login_succeeded(reply);
}

// A failure does not end a running countdown: with 20 seconds left the state returns to
// "code_countdown" with 20, otherwise to "idle".
void LoginFlow::fail(const std::string& message)
{
    // The state comes first: a view that clears its status line on "idle" still shows the message.
    set_state(m_countdown > 0 ? LoginState{"code_countdown", m_countdown} : LoginState{"idle", std::nullopt});
    m_view.show_error(message);
}

bool LoginFlow::tick_countdown()
{
    if (!m_active || m_completed || m_countdown <= 0) {
        return false;
    }
    // The flow has no timer, so the owner's calls set the pace. The step from 1 to 0 shows "idle"
    // and still returns true; the next call returns false.
    --m_countdown;
    set_state(m_countdown > 0 ? LoginState{"code_countdown", m_countdown} : LoginState{"idle", std::nullopt});
    return true;
}

void LoginFlow::close()
{
    // Nothing is rendered, and no method here sets m_active again, so later requests, ticks and
    // recovery are refused. A running request is not stopped; only its outcome is dropped.
    m_active = false;
    ++m_generation;
    m_busy = false;
    m_countdown = 0;
}

bool LoginFlow::recover_from_local_failure()
{
    if (!m_active) {
        return false;
    }
    // Accepts requests again after a success. complete_login() has already cleared the countdown,
    // so the state is then "idle" and a new code can be requested at once.
    m_completed = false;
    m_busy = false;
    set_state(m_countdown > 0 ? LoginState{"code_countdown", m_countdown} : LoginState{"idle", std::nullopt});
    return true;
}

void LoginFlow::set_state(LoginState state)
{
    // Stored before rendering, so that a view that calls back into the flow meets the new state.
    m_state = std::move(state);
    m_view.render_state(m_state);
}

} // namespace zedo::services
