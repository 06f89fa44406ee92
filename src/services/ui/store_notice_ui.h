#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "services/store_recovery.h"

namespace zedo::services {

/// Tells the student about every store that was set aside, once each, in a message box owned by the window the
/// student sees: the plain window shown last that is still visible (the selector, a home, a practice page, an
/// exam window; not a dialog or a progress window). The box is raised above it, and when that window hides it
/// moves to the next one, so that a notice found while the selector gives way to a home is seen on the home.
/// When no such window is up, the notice waits for the next. Notices may arrive on any thread; each is shown on
/// the window thread. It lives as a child of the root and installs itself as the only notice presenter for as
/// long as it lives.
class StoreNoticeBoxes : public QObject {
    Q_OBJECT

public:
    explicit StoreNoticeBoxes(QWidget* root);
    ~StoreNoticeBoxes() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Target;
    void show_notice(const SetAsideStore& notice);
    QWidget* front() const;
    // Opens the waiting notices and moves the open boxes onto the front window.
    void settle();

    QPointer<QWidget> m_root;
    std::vector<QPointer<QWidget>> m_shown; // the windows the student works in, the last shown last
    std::vector<SetAsideStore> m_waiting;
    std::vector<QPointer<QMessageBox>> m_boxes;
    bool m_settle_queued = false;
    std::shared_ptr<Target> m_target;
};

} // namespace zedo::services
