/*
 * Supplies the working parts of the scoring window: cancellable one-shot poll timers, a drawn
 * progress bar and an application-wide input filter. The timers are children of the owner, and the
 * scheduler tracks them by handle through weak pointers. The bar redraws itself completely on each
 * change of value or size. The filter takes effect between grab and release, and its destructor
 * releases it.
 */
#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>

#include "ui_kit/ui/scoring_progress_dialog.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

QtPollScheduler::~QtPollScheduler()
{
    for (auto& [handle, timer] : m_timers) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
}

int QtPollScheduler::schedule(int delay_ms, std::function<void()> call)
{
    // Handles count up from 1 and are not reused, so a late cancel cannot hit a newer timer.
    const int handle = ++m_next;
    // Drops the entries of timers that have been destroyed, which keeps the map from growing with
    // each poll.
    std::erase_if(m_timers, [](const auto& entry) { return entry.second.isNull(); });
    if (m_owner.isNull()) {
        return handle; // the window is gone: the poll never runs
    }
    auto* timer = new QTimer(m_owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, call = std::move(call)]() {
        // Deletion is deferred, so the timer and the captured call still exist while call runs.
        timer->deleteLater();
        call();
    });
    m_timers[handle] = timer;
    timer->start(delay_ms);
    return handle;
}

void QtPollScheduler::cancel(int handle)
{
    const auto found = m_timers.find(handle);
    if (found == m_timers.end()) {
        return;
    }
    if (found->second) {
        found->second->stop();
        found->second->deleteLater();
    }
    m_timers.erase(found);
}

ScoringProgressBar::ScoringProgressBar(QWidget* parent, int width, int height) : Canvas(parent)
{
    setFixedSize(width, height);
    redraw();
}

void ScoringProgressBar::set_value(double value)
{
    m_value = std::clamp(value, 0.0, 100.0);
    redraw();
}

void ScoringProgressBar::resizeEvent(QResizeEvent*)
{
    redraw();
}

void ScoringProgressBar::redraw()
{
    delete_items("all");
    const int w = std::max(width(), 4);
    const int h = std::max(height(), 4);
    const int track_radius = std::max(h / 2, 2);
    ItemOptions track;
    track.fill = color("secondary_background");
    track.outline = color("border_control");
    track.tags = {"track"};
    rounded_rect(*this, 1, 1, w - 1, h - 1, track_radius, track);
    if (m_value > 0) {
        // Halves go to the even neighbour, as the rest of the product rounds.
        const int fill_width = std::max(static_cast<int>(std::nearbyint((w - 4) * m_value / 100.0)), 1);
        // A short fill gets a smaller radius so its corners fit. At height 16 the track radius is
        // 8, so the limit is 7, while a fill 6 wide uses 3.
        const int radius = std::max(std::min(std::max(fill_width, 2) / 2, track_radius - 1), 1);
        ItemOptions fill;
        fill.fill = color("primary");
        fill.tags = {"fill"};
        rounded_rect(*this, 2, 2, 2 + fill_width, h - 2, radius, fill);
    }
    update();
}

InputBlocker::InputBlocker(QWidget* window) : QObject(window), m_window(window) {}

InputBlocker::~InputBlocker()
{
    release();
}

void InputBlocker::grab()
{
    if (!m_active && qApp != nullptr) {
        qApp->installEventFilter(this);
        m_active = true;
    }
}

void InputBlocker::release()
{
    if (m_active && qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    m_active = false;
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events for objects that are not widgets pass, and so does everything once the window is
        // gone.
        if (widget != nullptr && !m_window.isNull() && widget->window() != m_window) {
            return true; // input for another window while the scoring window holds the grab
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace zedo::ui_kit
