/*
 * Runs animations as batches of one-shot QTimers and builds colour blends, window fades and a
 * delayed loading indicator on top of them. animate_color and animate_window_opacity wrap their
 * target in a callback and pass it to animate_value, which calls it once at once and then from one
 * timer per frame. The timers are children of the scheduler object, and the returned handles let
 * the caller cancel what is still pending. Callbacks run by a timer go through guarded, while
 * those made directly by animate_value throw to its caller.
 */
#include "ui_kit/ui/motion_animations.h"

#include <QWidget>
#include <QtDebug>
#include <algorithm>
#include <exception>

namespace zedo::ui_kit {

namespace {

constexpr int kWindowFadeSteps = 7;

// Runs an animation callback so that no exception reaches the event loop.
void guarded(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        qWarning("animation callback failed: %s", error.what());
    } catch (...) {
        qWarning("animation callback failed");
    }
}

// The timer is owned by the scheduler and removes itself after firing, so the returned QPointer
// becomes null by itself. It uses deleteLater because the timer is still emitting its signal at
// that point. A negative delay counts as 0.
QPointer<QTimer> schedule(QObject* scheduler, int delay_ms, std::function<void()> action)
{
    auto* timer = new QTimer(scheduler);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)]() {
        guarded(action);
        timer->deleteLater();
    });
    timer->start(std::max(0, delay_ms));
    return timer;
}

} // namespace

void cancel_animation(AnimationHandles& handles)
{
    for (auto& handle : handles) {
        // Destroying a timer also stops it, and deleting the null pointer of a timer that is
        // already gone does nothing.
        delete handle.data();
    }
    handles.clear();
}

// All timers start together, so a frame's delay counts from this call and not from the frame
// before. Completion belongs to the last frame, after its update; an animation cancelled earlier
// does not report completion.
AnimationHandles animate_value(QObject* scheduler, double start, double end, const Duration& duration,
                               std::function<void(double)> update, const std::string& curve, int steps,
                               std::optional<bool> reduced_motion, bool spatial, std::function<void()> completion)
{
    if (spatial && !spatial_motion_enabled(reduced_motion)) {
        update(end);
        if (completion) {
            completion();
        }
        return {};
    }
    const auto frames = animation_frames(start, end, duration_ms(duration, reduced_motion), curve, steps);
    update(start);
    AnimationHandles handles;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const bool last = i + 1 == frames.size();
        const double value = frames[i].value;
        handles.push_back(schedule(scheduler, frames[i].delay_ms, [update, completion, value, last]() {
            update(value);
            if (last && completion) {
                completion();
            }
        }));
    }
    return handles;
}

AnimationHandles animate_color(QObject* scheduler, const std::string& start, const std::string& end,
                               const Duration& duration, std::function<void(const std::string&)> update,
                               const std::string& curve, int steps, std::optional<bool> reduced_motion,
                               std::function<void()> completion)
{
    color_at_progress(start, end, 0.0); // refuse a malformed colour before anything is scheduled
    auto blend = [start, end, update = std::move(update)](double progress) {
        // The end points bypass the blending and pass the caller's own strings through, so callers
        // can compare the final colour with the one they asked for. A progress of 0.5 goes through
        // color_at_progress.
        update(progress <= 0.0 ? start : progress >= 1.0 ? end : color_at_progress(start, end, progress));
    };
    // The animation runs over progress 0 to 1 rather than over a colour; the false marks it as not
    // spatial, so it is not skipped when spatial motion is off.
    return animate_value(scheduler, 0.0, 1.0, duration, std::move(blend), curve, steps, reduced_motion, false,
                         std::move(completion));
}

AnimationHandles animate_window_opacity(QWidget* window, double start, double end, const std::string& duration,
                                        const std::string& curve, std::function<void()> completion)
{
    const bool reduced = animations_disabled();
    // With animations disabled the caller's duration name is ignored in favour of "normal".
    const int length = reduced ? motion_duration("normal", true) : motion_duration(duration, false);
    QPointer<QWidget> target = window;
    auto set_opacity = [target](double value) {
        if (target) {
            // Values are clamped before they reach the window: a step of 1.04 would be set as 1.0.
            target->setWindowOpacity(std::clamp(value, 0.0, 1.0));
        }
    };
    return animate_value(window, start, end, Duration{length}, set_opacity, curve, kWindowFadeSteps, reduced, false,
                         std::move(completion));
}

AnimationHandles fade_out_and_destroy(QWidget* window, std::function<void()> completion)
{
    QPointer<QWidget> target = window;
    // A given completion takes over the decision about the window, which is then not destroyed
    // here. deleteLater lets the running timer callback return before the window, its parent, goes
    // away.
    auto finish = [target, completion = std::move(completion)]() {
        if (completion) {
            completion();
        } else if (target) {
            target->deleteLater();
        }
    };
    return animate_window_opacity(window, 1.0, 0.0, "fast", "exit", std::move(finish));
}

DelayedLoadingController::DelayedLoadingController(QObject* scheduler, std::function<void(int)> show,
                                                   std::function<void(int)> hide)
    : m_scheduler(scheduler), m_show(std::move(show)), m_hide(std::move(hide))
{
}

DelayedLoadingController::~DelayedLoadingController()
{
    // The reveal refers to this controller, so it must not outlive it.
    delete m_pending.data();
}

void DelayedLoadingController::start()
{
    // Ending the earlier wait first leaves at most one pending reveal, and hides an indicator that
    // is already showing before the new delay begins.
    finish();
    if (!m_scheduler) {
        return;
    }
    m_pending = schedule(m_scheduler, motion_duration("loading_delay", false), [this]() {
        // The state is settled before m_show runs: if that callback calls finish, m_pending no
        // longer points to the timer that is executing, and m_visible already tells finish to
        // hide.
        m_pending = nullptr;
        m_visible = true;
        m_show(motion_duration("normal", false));
    });
}

// Finishing 120 ms into a 300 ms delay calls neither callback; finishing after 500 ms calls hide,
// since show ran at 300. A repeated call does nothing because both members have been reset.
void DelayedLoadingController::finish()
{
    delete m_pending.data();
    m_pending = nullptr;
    if (m_visible) {
        m_visible = false;
        m_hide(motion_duration("normal", false));
    }
}

} // namespace zedo::ui_kit
