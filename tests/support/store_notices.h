#pragma once

#include <QApplication>
#include <QMessageBox>

#include <vector>

namespace zedo::testing {

/// The message boxes about set-aside stores that are on screen now.
inline std::vector<QMessageBox*> visible_store_notices()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->objectName() == "store_set_aside_notice" && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

} // namespace zedo::testing
