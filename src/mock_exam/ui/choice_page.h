#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QScrollArea;

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/choice_session.h"
#include "mock_exam/ui/answer_sheet.h"

namespace zedo::ui_kit {
class Canvas;
}

// The full-screen choice section of a mock exam: a status bar with the clock, the mark button, the answer
// sheet and the hand-in area, a navigation band, the question with its options, and the strip of question
// numbers. Every answer, mark and move is stored at once through the session.
namespace zedo::mock_exam {

struct ReferenceRandomTheme;

class ChoiceExamPage : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        /// After the candidate ended the section; the window is already gone.
        std::function<void()> on_choice_finished;
        /// At the deadline: false means the hand-in did not complete (tried again 30 s later); none means the
        /// page handed the section in itself.
        std::function<bool()> on_exam_expired;
        /// Shows the parent again when the page returns home.
        std::function<void()> on_home;
        /// Asks whether to end the section with this many unanswered questions; default: a question box.
        std::function<bool(std::int64_t unanswered)> confirm_finish;
        /// Runs on every clock tick before the deadline (the Python exam's five-minute notice).
        std::function<void()> on_tick;
    };
    /// Opens the exam's own answer card instead of the standard sheet (the Python exam's) and gives its window,
    /// which the page then keeps as its answer-sheet window.
    using AnswerCardFactory = std::function<QWidget*(ChoiceExamPage& page, bool confirming)>;

    /// Throws base::ValueError "选择题题库为空。" without items (and the session's binding errors).
    ChoiceExamPage(QWidget* parent, const Value& user, const Value& subject, Value& config,
                   const ExamRepository& repository, Callbacks callbacks, std::function<double()> now = {});
    ~ChoiceExamPage() override;

    ChoiceSession& session() { return *m_session; }
    ui_kit::Canvas* canvas() const { return m_canvas; }
    ui_kit::Canvas* question_canvas() const { return m_question_canvas; }
    bool expired() const { return m_expired; }
    QTimer& timer() { return m_timer; }

    /// A release on the main canvas at a design point (1920x1080).
    void click_design(double x, double y);
    /// The main canvas point of a design point (for pointer events).
    QPoint design_to_canvas(double x, double y) const;
    /// The question-canvas point in the middle of the option's row, or none.
    std::optional<QPoint> option_point(const std::string& key) const;
    /// The design point of a main-canvas point.
    QPointF canvas_to_design(QPointF point) const;

    /// One clock tick (also run by the timer).
    void tick();
    /// Ends the choice section and calls `on_choice_finished`.
    void finish_choice_section();
    /// Saves the position, closes and shows home.
    void return_home();
    /// Redraws both canvases.
    void redraw();
    /// The pointer at a design point: the hand cursor and an outline over an interactive box (`pressed`: the
    /// press outline); the Python exam changes only the cursor.
    void point_design(double x, double y, bool pressed = false);
    /// Opens the answer sheet as a progress view or, `confirming`, to end the choice section.
    void open_answer_sheet(bool confirming);
    ChoiceAnswerSheet* answer_sheet() const { return m_sheet; }
    /// Answer-sheet requests open this card from now on.
    void set_answer_card(AnswerCardFactory factory) { m_answer_card = std::move(factory); }
    /// The Python exam's help slot of the status bar (design x above 1680 up to 1715) opens help through this.
    void set_help(std::function<void(ChoiceExamPage& page)> open_help) { m_open_help = std::move(open_help); }
    /// The open answer sheet or answer card, else null.
    QWidget* answer_sheet_window() const;
    /// Closes the open answer sheet or card; `restore_grab` gives the page the focus back.
    void close_answer_sheet(bool restore_grab = true);
    /// The exam clock (empty: the wall clock).
    const std::function<double()>& clock() const { return m_now; }
    /// The scrolled view of the question canvas.
    QScrollArea* question_scroll() const { return m_question_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool accepts_input() const;
    void draw_bands();
    void draw_question();
    void click_question(double y);
    QImage question_picture(const std::string& path, int max_width) const;
    void layout_question_canvas();
    std::string colour(const std::string& role) const;
    void schedule_tick(int ms);

    Value& m_config;
    const ExamRepository& m_repository;
    Value m_user;
    Value m_subject;
    Callbacks m_callbacks;
    std::function<double()> m_now;
    std::unique_ptr<ChoiceSession> m_session;
    const ReferenceRandomTheme* m_theme = nullptr;
    ui_kit::Canvas* m_canvas = nullptr;
    ui_kit::Canvas* m_question_canvas = nullptr;
    QScrollArea* m_question_scroll = nullptr;
    QPointer<ChoiceAnswerSheet> m_sheet;
    QPointer<QWidget> m_card;
    AnswerCardFactory m_answer_card;
    std::function<void(ChoiceExamPage&)> m_open_help;
    std::int64_t m_drawn_index = -1;
    QTimer m_timer;
    bool m_expired = false;
    bool m_closing = false;
    struct OptionRow {
        std::string key;
        double top = 0;
        double bottom = 0;
    };
    std::vector<OptionRow> m_rows;
};

} // namespace zedo::mock_exam
