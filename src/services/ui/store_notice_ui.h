#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "services/store_recovery.h"

namespace zedo::services {

/// Tells the student about every store that was set aside, once each, in a message box over the active
/// window (else over the root). Notices may arrive on any thread; each is shown on the window thread. It lives
/// as a child of the root and installs itself as the only notice presenter for as long as it lives.
class StoreNoticeBoxes : public QObject {
    Q_OBJECT

public:
    explicit StoreNoticeBoxes(QWidget* root);
    ~StoreNoticeBoxes() override;

private:
    struct Target;
    void show_notice(const SetAsideStore& notice);

    QPointer<QWidget> m_root;
    std::shared_ptr<Target> m_target;
};

} // namespace zedo::services
