#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "services/accounts/desktop_usage.h"

namespace zedo::services {

/// Sees every key press, mouse button press and wheel turn in the root window and the windows below it,
/// before the widgets do, and tells the usage service that input happened (never what it was). It lives as a
/// child of the root: when the root goes, it stops the service.
class UsageInputObserver : public QObject {
    Q_OBJECT

public:
    UsageInputObserver(QWidget* root, std::shared_ptr<DesktopUsageService> service);
    ~UsageInputObserver() override;

    /// Stops the service and detaches from the application's events. Once.
    void close();
    const std::shared_ptr<DesktopUsageService>& service() const { return m_service; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_root;
    std::shared_ptr<DesktopUsageService> m_service;
    bool m_closed = false;
};

/// The root's usage service: created, observed and started at the first call, the same service afterwards;
/// nothing when KARVO_USAGE_ENABLED switches usage reports off.
std::shared_ptr<DesktopUsageService> configure_desktop_usage(
    QWidget* root, NotesSessionProvider session_provider, std::shared_ptr<DesktopAuthClient> client = nullptr,
    std::string client_version = DEFAULT_USAGE_CLIENT_VERSION, const platform::EnvLookup& env = platform::process_env);

} // namespace zedo::services
