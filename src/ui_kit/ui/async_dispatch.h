#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "ui_kit/async_outcome.h"

namespace zedo::ui_kit {

/// The one-way path from a worker thread to the user-interface thread of a widget. It is opened on the UI
/// thread; the worker hands it exactly one call, which runs on the UI thread only while the widget exists.
class DeliveryChannel {
public:
    /// Opens a channel to a widget (UI thread only). The channel closes itself when the widget is destroyed.
    static std::shared_ptr<DeliveryChannel> open(QObject* widget);

    /// Queues a call for the widget's thread (any thread); only the first call of a channel is taken. The call is
    /// dropped when the widget is gone before it runs. An exception the call throws is logged and goes no further.
    void deliver(std::function<void()> call);

    /// True until the widget is destroyed or the delivered call has run (any thread).
    bool is_open() const;

private:
    friend class DeliveryRelay;
    void close();

    mutable std::mutex m_mutex;
    QObject* m_relay = nullptr;
    QPointer<QObject> m_widget;
    bool m_delivered = false;
};

/// Runs work() on a new detached worker thread and calls done(result, error) once on the user-interface thread
/// while `widget` still exists; a result for a destroyed widget is dropped. An Error thrown by work arrives as
/// it was; any other failure arrives as AsyncErrorTraits<Error>::generic_failure() ("client_error",
/// "操作失败，请稍后重试"). An exception thrown by done is logged and does not reach the event loop.
template <class Result, class Error>
void run_tk_async(QObject* widget, std::function<Result()> work,
                  std::function<void(std::optional<Result>, std::optional<Error>)> done)
{
    using Outcome = AsyncOutcome<Result, Error>;
    auto channel = DeliveryChannel::open(widget);
    auto handler = std::make_shared<decltype(done)>(std::move(done));
    auto hand_over = [channel, handler](Outcome outcome) {
        channel->deliver([handler, outcome = std::move(outcome)]() mutable {
            (*handler)(std::move(outcome.result), std::move(outcome.error));
        });
    };
    try {
        std::thread([work = std::move(work), hand_over]() {
            hand_over(capture_outcome<Result, Error>(work));
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started: the caller still gets its one answer, the generic failure.
        hand_over(Outcome{std::nullopt, AsyncErrorTraits<Error>::generic_failure()});
    }
}

/// The two flags of a scheduled session restore: the worker was started, a result was delivered.
struct SessionRestoreState {
    bool started = false;
    bool delivered = false;
};

/// Schedules the restore of the saved sign-in for the root's first idle moment: a worker runs restore() (or,
/// when that fails, cached_user(), which may be absent too) and hands the user to the UI thread, which calls
/// on_authenticated(user) or on_login_required(), exactly one of them, once, unless the root is destroyed first.
/// The returned flags are set on the UI thread.
template <class User>
std::shared_ptr<SessionRestoreState>
schedule_startup_session_restore(QObject* root, std::function<std::optional<User>()> restore,
                                 std::function<std::optional<User>()> cached_user,
                                 std::function<void(User)> on_authenticated, std::function<void()> on_login_required)
{
    auto state = std::make_shared<SessionRestoreState>();
    // Reads the cached user when the restore fails; a cache that cannot be read counts as no user.
    auto fallback = [cached_user]() -> std::optional<User> {
        try {
            return cached_user();
        } catch (...) {
            return std::nullopt;
        }
    };
    auto hand_over = [state, on_authenticated, on_login_required](const std::shared_ptr<DeliveryChannel>& channel,
                                                                  std::optional<User> user) {
        channel->deliver([state, on_authenticated, on_login_required, user = std::move(user)]() {
            if (state->delivered) {
                return;
            }
            state->delivered = true;
            if (user) {
                on_authenticated(*user);
            } else {
                on_login_required();
            }
        });
    };
    QTimer::singleShot(0, root, [root, state, restore, fallback, hand_over]() {
        state->started = true;
        auto channel = DeliveryChannel::open(root);
        try {
            std::thread([channel, restore, fallback, hand_over]() {
                std::optional<User> user;
                try {
                    user = restore();
                } catch (...) {
                    user = fallback();
                }
                hand_over(channel, std::move(user));
            }).detach();
        } catch (const std::system_error&) {
            hand_over(channel, fallback()); // no worker could be started: the cached user answers
        }
    });
    return state;
}

} // namespace zedo::ui_kit
