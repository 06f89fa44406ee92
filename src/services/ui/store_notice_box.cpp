#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

#include "services/ui/store_notice_ui.h"

namespace zedo::services {

// What the presenter reaches across threads: the window-thread object, or nothing once it is gone.
struct StoreNoticeBoxes::Target {
    std::mutex mutex;
    StoreNoticeBoxes* boxes = nullptr;
};

StoreNoticeBoxes::StoreNoticeBoxes(QWidget* root) : QObject(root), m_root(root), m_target(std::make_shared<Target>())
{
    m_target->boxes = this;
    set_store_notice_presenter([target = m_target](const SetAsideStore& notice) {
        const std::lock_guard lock(target->mutex);
        if (target->boxes == nullptr) {
            return;
        }
        StoreNoticeBoxes* boxes = target->boxes;
        QMetaObject::invokeMethod(
            boxes, [boxes, notice] { boxes->show_notice(notice); }, Qt::QueuedConnection);
    });
}

StoreNoticeBoxes::~StoreNoticeBoxes()
{
    set_store_notice_presenter({});
    const std::lock_guard lock(m_target->mutex);
    m_target->boxes = nullptr;
}

void StoreNoticeBoxes::show_notice(const SetAsideStore& notice)
{
    QWidget* owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : m_root.data();
    auto* box = new QMessageBox(QMessageBox::Warning, "提示", QString::fromStdString(set_aside_message(notice)),
                                QMessageBox::Ok, owner);
    box->setObjectName("store_set_aside_notice");
    box->button(QMessageBox::Ok)->setText("确定");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace zedo::services
