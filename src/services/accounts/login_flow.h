#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/value.h"

namespace zedo::services {

/// An 11-digit mainland mobile number: 1, then 3 to 9, then nine ASCII digits.
inline constexpr std::string_view PHONE_RE = "^1[3-9][0-9]{9}$";
inline constexpr std::string_view INVALID_PHONE_MESSAGE = "请输入正确的11位中国大陆手机号";
inline constexpr std::string_view UNEXPECTED_ERROR_MESSAGE = "服务暂时不可用，请稍后重试";

/// Whether `phone` (already trimmed) matches PHONE_RE.
bool is_mainland_phone(std::string_view phone);

/// A state of the sign-in flow as the view sees it: "idle", "sending_code", "code_countdown" (with
/// `seconds` at least 1), "logging_in" or "success".
struct LoginState {
    std::string name = "idle";
    std::optional<int> seconds;

    bool operator==(const LoginState&) const = default;
};

/// The view of the flow (the sign-in dialog). Every call comes on the view's thread.
class LoginView {
public:
    virtual ~LoginView() = default;
    /// Receives every new state.
    virtual void render_state(const LoginState& state) = 0;
    /// Receives a Chinese message for the user.
    virtual void show_error(const std::string& message) = 0;
    /// Receives the sign-in reply (a map with `token` and `user`) once, after "success" was rendered.
    virtual void login_succeeded(const base::Value& reply) = 0;
};

/// The three account requests the flow makes; the account client implements them.
class LoginClient {
public:
    virtual ~LoginClient() = default;
    virtual base::Value send_sms(const std::string& phone, const std::string& purpose) = 0;
    virtual base::Value sms_login(const std::string& phone, const std::string& code) = 0;
    virtual base::Value password_login(const std::string& phone, const std::string& password) = 0;
};

/// What a request ended with: the reply, or the error it raised.
using LoginOutcome = std::variant<base::Value, std::exception_ptr>;
/// Hands a completion to the view's thread: it must run the callable later on the thread that owns the flow
/// (for a dialog, by posting it to the user-interface event loop), never on the calling worker thread.
using LoginScheduler = std::function<void(std::function<void()>)>;
/// Starts one request: runs `work` somewhere and then hands `done` its outcome (through the scheduler).
using LoginRunAsync = std::function<void(std::function<base::Value()> work, std::function<void(LoginOutcome)> done)>;

/// The state machine of signing in with a mobile number: checks the number, requests an SMS code, counts
/// down until another may be requested, signs in with the code or a password and reports every change to the
/// view. Its state is touched only on the view's thread: requests run through run-async (by default one
/// detached thread each) and come back through the scheduler; a request generation drops late results.
/// Without a scheduler the completions wait in the flow's own thread-safe queue until its owner delivers them
/// (deliver_completions, wait_for_completion).
class LoginFlow {
public:
    /// `scheduler` defaults to queueing the completion for the owner (for a flow without a user interface);
    /// `run_async` defaults to one detached worker thread per request that reports through the scheduler.
    LoginFlow(std::shared_ptr<LoginClient> client, LoginView& view, LoginScheduler scheduler = {},
              LoginRunAsync run_async = {});
    ~LoginFlow();
    LoginFlow(const LoginFlow&) = delete;
    LoginFlow& operator=(const LoginFlow&) = delete;

    /// Requests a sign-in code for the trimmed number; true when a request started.
    bool send_code(std::string_view phone);
    /// Signs in with the trimmed number and the code as given; true when a request started.
    bool sms_login(std::string_view phone, const std::string& code);
    /// Signs in with the trimmed number and the password as given; true when a request started.
    bool password_login(std::string_view phone, const std::string& password);
    /// Counts one second of the countdown; false when there was nothing to count.
    bool tick_countdown();
    /// Ends the flow when its view goes away; later results are dropped and nothing more is rendered.
    void close();
    /// Reopens the flow after the view failed to store a successful sign-in; false after close.
    bool recover_from_local_failure();
    /// Runs the completions the built-in scheduler queued, on the calling (owning) thread; returns how many.
    /// Nothing is ever queued when the flow was given a scheduler.
    std::size_t deliver_completions();
    /// Waits up to `timeout` for a queued completion, then delivers every queued one; false when none came.
    bool wait_for_completion(std::chrono::milliseconds timeout);
    /// The last state reported to the view.
    const LoginState& state() const { return m_state; }
    /// The seconds until another code may be requested.
    int countdown() const { return m_countdown; }

private:
    struct Inbox;
    enum class Request { SendCode, SmsLogin, PasswordLogin };

    bool start(Request request, std::string_view phone, const std::string& secret);
    void complete(Request request, unsigned long generation, const LoginOutcome& outcome);
    void complete_send(const LoginOutcome& outcome);
    void complete_login(const LoginOutcome& outcome);
    void fail(const std::string& message);
    void set_state(LoginState state);
    LoginRunAsync default_run_async();
    static std::size_t run_completions(const std::shared_ptr<Inbox>& inbox, std::unique_lock<std::mutex>& lock);

    std::shared_ptr<LoginClient> m_client;
    LoginView& m_view;
    LoginScheduler m_scheduler;
    LoginRunAsync m_run_async;
    bool m_busy = false;
    bool m_active = true;
    bool m_completed = false;
    unsigned long m_generation = 0;
    int m_countdown = 0;
    LoginState m_state;
    // The queue of the built-in scheduler; shared with the workers, so a late result lands in it harmlessly.
    std::shared_ptr<Inbox> m_inbox;
    // Completions check this before touching the flow, so a flow destroyed before its worker finished is never
    // reached by the late result. It is atomic because a completion may hold it on another thread.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

/// The seconds of the countdown a send reply asks for: its `retryAfter` (60 when missing) as a whole number,
/// at least 1. Nothing when the reply is not a map or the value is not a number or a numeric text.
std::optional<int> countdown_seconds(const base::Value& reply);

} // namespace zedo::services
