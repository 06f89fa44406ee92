#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "base/value.h"

namespace zedo::ui_kit {
class Canvas;
}

// The answer sheet of the choice section: the progress of every question (answered, open, marked) in the
// exam room's look, a click on a number to go there, and in confirming mode the two buttons that end the
// choice section or go back to it.
namespace zedo::mock_exam {

class ChoiceSession;

class ChoiceAnswerSheet : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(std::int64_t index)> on_select; ///< a number was chosen (the sheet closes first)
        std::function<void()> on_finish;                   ///< confirming mode: end the choice section
        std::function<void()> on_closed;                   ///< the sheet closed without either
    };
    /// `colour` gives the page's colour of a role ("answered", "marked", "panel", ...).
    ChoiceAnswerSheet(QWidget* page, const ChoiceSession& session, const base::Value& config, bool confirming,
                      std::function<std::string(const std::string&)> colour, Callbacks callbacks);

    bool confirming() const { return m_confirming; }
    ui_kit::Canvas* body() const { return m_body; }
    /// A release at a point of the 753-wide body design space (y in client pixels).
    void click_body(double x, double y);
    /// The title strip's close button.
    void close_sheet();
    /// Number texts drawn for the questions, for tests: the question numbers shown in the body.
    std::vector<std::string> numbers_shown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw();
    void done(const std::function<void()>& then);

    const ChoiceSession& m_session;
    base::Value m_config;
    bool m_confirming = false;
    std::function<std::string(const std::string&)> m_colour;
    Callbacks m_callbacks;
    ui_kit::Canvas* m_title = nullptr;
    ui_kit::Canvas* m_body = nullptr;
    bool m_done = false;
};

/// The screen position of an answer sheet of this client size: the reference position on a 1920×1080 screen,
/// else centred, at least 8 pixels inside the screen and 40 below its top.
QPoint answer_sheet_position(const QRect& screen, int client_width, int client_height, bool confirming);

} // namespace zedo::mock_exam
