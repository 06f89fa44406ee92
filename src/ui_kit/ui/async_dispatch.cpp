#include "ui_kit/ui/async_dispatch.h"

#include <QMetaObject>
#include <QtDebug>
#include <exception>

namespace zedo::ui_kit {

/// A child of the target widget that lives as long as it does; the queued calls are posted to it, so Qt drops
/// them together with the widget, and its destruction closes the channel for the worker.
class DeliveryRelay : public QObject {
public:
    DeliveryRelay(QObject* widget, std::weak_ptr<DeliveryChannel> channel)
        : QObject(widget), m_channel(std::move(channel))
    {
    }
    ~DeliveryRelay() override
    {
        if (auto channel = m_channel.lock()) {
            channel->close();
        }
    }

private:
    std::weak_ptr<DeliveryChannel> m_channel;
};

std::shared_ptr<DeliveryChannel> DeliveryChannel::open(QObject* widget)
{
    auto channel = std::make_shared<DeliveryChannel>();
    channel->m_widget = widget;
    if (widget != nullptr) {
        channel->m_relay = new DeliveryRelay(widget, channel);
    }
    return channel;
}

void DeliveryChannel::close()
{
    const std::lock_guard lock(m_mutex);
    m_relay = nullptr;
}

bool DeliveryChannel::is_open() const
{
    const std::lock_guard lock(m_mutex);
    return m_relay != nullptr;
}

void DeliveryChannel::deliver(std::function<void()> call)
{
    // The lock keeps the relay alive while the call is posted: its destructor waits for it to be released.
    const std::lock_guard lock(m_mutex);
    if (m_relay == nullptr || m_delivered) {
        return;
    }
    m_delivered = true;
    QObject* relay = m_relay;
    QPointer<QObject> widget = m_widget;
    QMetaObject::invokeMethod(
        relay,
        [relay, widget, call = std::move(call)]() {
            // The relay has done its work either way; it goes with the next event loop pass.
            relay->deleteLater();
            if (widget.isNull()) {
                return;
            }
            try {
                call();
            } catch (const std::exception& error) {
                qWarning("background result handler failed: %s", error.what());
            } catch (...) {
                qWarning("background result handler failed");
            }
        },
        Qt::QueuedConnection);
}

} // namespace zedo::ui_kit
