#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <mutex>

#include "services/ui/store_notice_ui.h"

namespace zedo::services {

namespace {

// A window the student works in: a plain window, not a dialog, message box, pop-up or modal window (a progress
// window comes and goes while the windows around it stay).
bool works_in(const QWidget* window)
{
    return window->isWindow() && window->windowType() == Qt::Window && !window->isModal();
}

} // namespace

// What the presenter reaches across threads: the window-thread object, or nothing once it is gone.
struct StoreNoticeBoxes::Target {
    std::mutex mutex;
    StoreNoticeBoxes* boxes = nullptr;
};

StoreNoticeBoxes::StoreNoticeBoxes(QWidget* root) : QObject(root), m_root(root), m_target(std::make_shared<Target>())
{
    if (root != nullptr && root->isVisible() && works_in(root))
        m_shown.emplace_back(root);
    qApp->installEventFilter(this);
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

bool StoreNoticeBoxes::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::ZOrderChange &&
        type != QEvent::WindowActivate)
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr || !works_in(window))
        return false;
    if (type == QEvent::Show || type == QEvent::Hide)
        std::erase_if(m_shown, [window](const QPointer<QWidget>& shown) { return shown.isNull() || shown == window; });
    if (type == QEvent::Show) {
        m_shown.emplace_back(window);
    } else if (type == QEvent::Hide) {
        // At once, inside the hide: a window that hides is often deleted next, and its boxes with it. The root
        // holds them until a window the student sees takes them.
        for (const QPointer<QMessageBox>& box : m_boxes) {
            if (box && box->parentWidget() == window) {
                box->hide();
                box->setParent(m_root, box->windowFlags());
            }
        }
    }
    if (!m_settle_queued) {
        m_settle_queued = true;
        QMetaObject::invokeMethod(this, &StoreNoticeBoxes::settle, Qt::QueuedConnection);
    }
    return false;
}

QWidget* StoreNoticeBoxes::front() const
{
    for (auto shown = m_shown.rbegin(); shown != m_shown.rend(); ++shown) {
        if (*shown && (*shown)->isVisible())
            return shown->data();
    }
    return nullptr;
}

void StoreNoticeBoxes::show_notice(const SetAsideStore& notice)
{
    m_waiting.push_back(notice);
    settle();
}

void StoreNoticeBoxes::settle()
{
    m_settle_queued = false;
    std::erase_if(m_boxes, [](const QPointer<QMessageBox>& box) { return box.isNull(); });
    QWidget* owner = front();
    if (owner == nullptr)
        return; // no window is up (between the selector and a home): the notices wait for the next one
    for (const SetAsideStore& notice : m_waiting) {
        auto* box = new QMessageBox(QMessageBox::Warning, "提示", QString::fromStdString(set_aside_message(notice)),
                                    QMessageBox::Ok, owner);
        box->setObjectName("store_set_aside_notice");
        box->button(QMessageBox::Ok)->setText("确定");
        box->setAttribute(Qt::WA_DeleteOnClose);
        // An answered box is done with, also in the moment before it is deleted.
        connect(box, &QDialog::finished, this, [this, box] {
            std::erase_if(m_boxes, [box](const QPointer<QMessageBox>& open) { return open.isNull() || open == box; });
        });
        box->open();
        box->raise();
        box->activateWindow();
        m_boxes.emplace_back(box);
    }
    m_waiting.clear();
    // An open box follows the window the student sees and comes up above it, also when that window raises
    // itself again later (without a window manager nothing else keeps the box on top).
    for (const QPointer<QMessageBox>& box : m_boxes) {
        if (box->parentWidget() == owner && box->isVisible()) {
            box->raise();
            continue;
        }
        box->setParent(owner, box->windowFlags());
        box->setWindowModality(Qt::WindowModal);
        box->show();
        box->raise();
        box->activateWindow();
    }
}

} // namespace zedo::services
