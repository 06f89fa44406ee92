#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace zedo::testing {

/// The order in which the application's windows were shown or raised: without a window manager the window placed
/// last lies on top. It listens from its construction on.
class StackingOrder : public QObject {
public:
    StackingOrder() { qApp->installEventFilter(this); }

    /// Whether `upper` was last shown or raised after `lower` was, so that it lies above it.
    bool above(const QObject* upper, const QObject* lower) const
    {
        const int at_lower = last_placed(lower);
        return at_lower >= 0 && last_placed(upper) > at_lower;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool placed = event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange;
        if (placed && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            m_placed.emplace_back(watched);
        return false;
    }

private:
    int last_placed(const QObject* window) const
    {
        for (int at = static_cast<int>(m_placed.size()) - 1; at >= 0; --at)
            if (m_placed[static_cast<std::size_t>(at)] == window)
                return at;
        return -1;
    }

    std::vector<QPointer<QObject>> m_placed;
};

} // namespace zedo::testing
