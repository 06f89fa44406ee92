#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

namespace zedo::testing {

/// Accepts the next message box that a step opens (polling every `poll_ms` until one is modal) and keeps its
/// title and text for the test to check.
struct BoxCatcher {
    QString title;
    QString text;
    int poll_ms = 20;
    void arm()
    {
        QTimer::singleShot(poll_ms, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            } else {
                arm();
            }
        });
    }
};

} // namespace zedo::testing
