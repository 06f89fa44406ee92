/*
 * Turns user input into activity marks on a usage service and ties that service to a root widget.
 * configure_desktop_usage creates the service, gives it to an observer parented to the root and
 * then starts it. The observer's application-wide filter calls mark_active for matching input
 * until closing removes the filter and stops the service. The observer also serves as the record
 * that a root is already configured.
 */
#include <QApplication>
#include <QEvent>
#include <mutex>

#include "services/accounts/ui/usage_ui.h"

namespace zedo::services {
namespace {

constexpr const char* kObserverName = "_desktop_usage_observer";

bool is_input(QEvent::Type type)
{
    // Qt sends a double click in place of the second press, so it needs its own entry.
    return type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::Wheel;
}

} // namespace

UsageInputObserver::UsageInputObserver(QWidget* root, std::shared_ptr<DesktopUsageService> service)
    : QObject(root), m_root(root), m_service(std::move(service))
{
    setObjectName(kObserverName);
    // An application-wide filter sees input before the widget and its class handlers, also when those stop
    // further handling, and covers windows opened later.
    qApp->installEventFilter(this);
}

UsageInputObserver::~UsageInputObserver()
{
    close();
}

void UsageInputObserver::close()
{
    // The destructor calls this again after an explicit close; the flag keeps stop() to one call.
    if (m_closed)
        return;
    m_closed = true;
    qApp->removeEventFilter(this);
    m_service->stop();
}

bool UsageInputObserver::eventFilter(QObject* watched, QEvent* event)
{
    // The application filter also sees objects that are not widgets, so the type check must come
    // before the cast.
    if (!m_closed && is_input(event->type()) && watched->isWidgetType() && m_root) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_root || m_root->isAncestorOf(widget))
            m_service->mark_active();
    }
    // The base returns false, so the input still reaches its widget.
    return QObject::eventFilter(watched, event);
}

std::shared_ptr<DesktopUsageService> configure_desktop_usage(QWidget* root, NotesSessionProvider session_provider,
                                                             std::shared_ptr<DesktopAuthClient> client,
                                                             std::string client_version, const platform::EnvLookup& env)
{
    if (!usage_enabled(env) || root == nullptr)
        return nullptr;
    // A repeated call for the same root ignores its new provider, client and version.
    if (auto* existing = root->findChild<UsageInputObserver*>(kObserverName, Qt::FindDirectChildrenOnly))
        return existing->service();
    // Sign-in changes reach the services through the signed-in state's listeners, from any thread.
    static std::once_flag listening;
    // The flag is per process, so a second root adds no duplicate listener.
    std::call_once(listening, [] { add_session_listener([] { notify_usage_session_changed(); }); });
    auto service = std::make_shared<DesktopUsageService>(std::move(session_provider), std::move(client),
                                                         std::move(client_version));
    // The root owns the observer as its parent and deletes it.
    new UsageInputObserver(root, service);
    return service->start();
}

} // namespace zedo::services
