#pragma once

// Answers every message box that opens while it lives: each one is recorded ("title|text") and closed with
// Yes when it has that button, else with its default (or first) button. The boxes are the real toolkit
// dialogs of the code under test.

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace zedo::testing {

class BoxAnswers {
public:
    explicit BoxAnswers(QMessageBox::StandardButton preferred = QMessageBox::Yes) : m_preferred(preferred)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    std::vector<std::string> boxes;
    /// Called with each box before it is answered (to look at it as it is shown).
    std::function<void(QMessageBox*)> before_answer;

    bool saw(const std::string& entry) const
    {
        for (const auto& box : boxes)
            if (box == entry)
                return true;
        return false;
    }

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
        if (before_answer)
            before_answer(box);
        QAbstractButton* button = box->button(m_preferred);
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().front();
        if (button)
            button->click();
        else
            box->accept();
    }

    QMessageBox::StandardButton m_preferred;
    QTimer m_timer;
};

} // namespace zedo::testing
