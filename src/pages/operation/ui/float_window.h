#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QTextEdit;

namespace zedo::ui_kit {
class QuestionNumberBadge;
} // namespace zedo::ui_kit

namespace zedo::pages {

/// The commands of the floating question window's toolbar.
struct FloatWindowCommands {
    std::function<void()> previous;
    std::function<void()> next;
    std::function<void()> folder;
    std::function<void()> score;
    /// "恢复窗口" and closing the window.
    std::function<void()> restore;
};

/// The small question window of the plain operation pages: the page hides itself and this window, always on
/// top, shows the current question ("pinned": centred 550 x 560; "left"/"right": docked at that edge).
class OperationFloatWindow : public QWidget {
    Q_OBJECT

public:
    OperationFloatWindow(QWidget* page, const std::string& title, const std::string& mode,
                         FloatWindowCommands commands);

    /// Shows a question: its number and state on the badge, its whole title in the text.
    void show_question(const std::string& number, const std::optional<std::string>& result, const std::string& title);
    const std::string& mode() const { return m_mode; }
    QTextEdit* question_text() const { return m_text; }
    ui_kit::QuestionNumberBadge* badge() const { return m_badge; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string m_mode;
    FloatWindowCommands m_commands;
    ui_kit::QuestionNumberBadge* m_badge = nullptr;
    QTextEdit* m_text = nullptr;
    bool m_restoring = false;
};

} // namespace zedo::pages
