#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui_kit/ui_motion.h"

class QWidget;

namespace zedo::ui_kit {

/// The timers of one animation; cancelling every handle stops it.
using AnimationHandles = std::vector<QPointer<QTimer>>;

/// Stops an animation by cancelling all its timers; handles that already fired are ignored.
void cancel_animation(AnimationHandles& handles);

/// Animates a number on one-shot timers of `scheduler` (timers die with it, so late frames have no effect).
/// The update gets the start value at once; frames follow animation_frames, all scheduled at once. A spatial
/// animation without spatial motion jumps to the end (update, then completion) and schedules nothing.
AnimationHandles animate_value(QObject* scheduler, double start, double end, const Duration& duration,
                               std::function<void(double)> update, const std::string& curve = "standard", int steps = 6,
                               std::optional<bool> reduced_motion = std::nullopt, bool spatial = false,
                               std::function<void()> completion = {});

/// Animates between two "#RRGGBB" colours (never spatial): the first call gets exactly the start colour and the
/// last exactly the end colour.
AnimationHandles animate_color(QObject* scheduler, const std::string& start, const std::string& end,
                               const Duration& duration, std::function<void(const std::string&)> update,
                               const std::string& curve = "standard", int steps = 6,
                               std::optional<bool> reduced_motion = std::nullopt,
                               std::function<void()> completion = {});

/// Fades a window's opacity in 7 steps, each value clamped to 0..1. Never skipped; under reduced motion it lasts
/// the "normal" 200 ms, otherwise the named MOTION duration.
AnimationHandles animate_window_opacity(QWidget* window, double start, double end, const std::string& duration = "page",
                                        const std::string& curve = "enter", std::function<void()> completion = {});

/// Fades a window out over "fast" with the "exit" curve keeping its geometry, then runs the callback, or
/// destroys the window when there is none.
AnimationHandles fade_out_and_destroy(QWidget* window, std::function<void()> completion = {});

/// Shows a loading indicator only when waiting lasts longer than "loading_delay" (300 ms).
class DelayedLoadingController {
public:
    DelayedLoadingController(QObject* scheduler, std::function<void(int)> show, std::function<void(int)> hide);
    ~DelayedLoadingController();
    DelayedLoadingController(const DelayedLoadingController&) = delete;
    DelayedLoadingController& operator=(const DelayedLoadingController&) = delete;

    /// Finishes any earlier wait, then schedules the reveal (show with 200 ms) after 300 ms.
    void start();
    /// Cancels a pending reveal; hides a visible indicator (hide with 200 ms).
    void finish();
    /// True while the indicator is shown.
    bool visible() const { return m_visible; }

private:
    QPointer<QObject> m_scheduler;
    std::function<void(int)> m_show;
    std::function<void(int)> m_hide;
    QPointer<QTimer> m_pending;
    bool m_visible = false;
};

} // namespace zedo::ui_kit
