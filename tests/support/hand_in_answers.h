#pragma once

// Answers the office mock exam's hand-in dialogs as they open: consent to the missing files and go on, then
// confirm the hand-in. Each dialog seen is recorded ("missing", "confirm").

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "mock_exam/ui/submission_dialogs.h"

namespace zedo::testing {

class HandInAnswers {
public:
    HandInAnswers()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                if (auto* missing = qobject_cast<mock_exam::MissingFilesDialog*>(window)) {
                    seen.push_back("missing");
                    if (before_answer)
                        before_answer(missing);
                    if (!missing->consent())
                        missing->click(300, 575);
                    missing->click(100, 620);
                } else if (auto* confirm = qobject_cast<mock_exam::FinalSubmissionDialog*>(window)) {
                    seen.push_back("confirm");
                    if (before_answer)
                        before_answer(confirm);
                    confirm->click(300, 630);
                }
            }
        });
        m_timer.start(50);
    }

    std::vector<std::string> seen;
    /// Called with each dialog before it is answered.
    std::function<void(QWidget*)> before_answer;

private:
    QTimer m_timer;
};

} // namespace zedo::testing
