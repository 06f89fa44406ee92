#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/controller_surface.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/finalizers.h"
#include "mock_exam/submission.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/controller_chrome.h"
#include "mock_exam/ui/controller_picture.h"
#include "mock_exam/ui/exam_window_style.h"

namespace zedo::ui_kit {
class Canvas;
class DelayedLoadingController;
} // namespace zedo::ui_kit

// The exam-room controller of one mock exam: binds the paper and the attempt (on a worker thread for a new
// exam, inline for a continued one), shows the status strip with the clock and the 750x450 controller whose
// tabs lead to the sections, opens the choice section, runs the exam clock with the automatic hand-in at the
// deadline, and finally closes everything and shows the subject home again.
namespace zedo::mock_exam {

class DrawingSplash;

class MockExamControlPage : public QObject {
    Q_OBJECT

public:
    /// What the exam windows of later steps provide; every member is optional.
    struct Hooks {
        /// Opens the operation window at a zero-based operation index; false (or a throw) when it cannot.
        std::function<bool(MockExamControlPage& page, std::int64_t start_index)> open_operation;
        /// Hands the exam in (flag: automatic) and answers the hand-in state ("finish", "score_result",
        /// "error", ...). An Office exam takes its hand-in through the submission coordinator by default (see
        /// `set_office_control_defaults`); without one the exam cannot be handed in and the attempt is kept.
        std::function<std::string(MockExamControlPage& page, bool automatic)> submit;
        /// The scoring session of each ready Office question in the attempt's workspace; null: the
        /// finalizer's own sessions.
        std::function<std::shared_ptr<OfficeOperationSession>(const Value& item, const std::filesystem::path& workspace)>
            office_sessions;
        /// Asks the candidate a yes/no question; default: a question box.
        std::function<bool(const std::string& text)> confirm;
        /// Runs on every clock tick before the deadline (the Python exam's five-minute notice).
        std::function<void(MockExamControlPage& page)> before_tick;
        /// Takes a release on the status strip first (design x); true when it handled it.
        std::function<bool(MockExamControlPage& page, double x)> strip_click;
        /// Takes a release on the controller first (750x450 design point); true when it handled it.
        std::function<bool(MockExamControlPage& page, double x, double y)> controller_click;
        /// Opens the exam's own answer card in the choice section (see ChoiceExamPage::Callbacks).
        ChoiceExamPage::AnswerCardFactory open_answer_card;
        /// Opens help over the choice section (its status bar's help slot in the Python exam).
        std::function<void(ChoiceExamPage& page)> open_choice_help;
        /// After the controller is shown: the first time and back from the choice or an operation section.
        std::function<void(MockExamControlPage& page)> controller_shown;
        /// The chrome of the controller window, made once the window exists (the Python exam's title-bar
        /// buttons); without one the page scales its pictures and points.
        std::function<std::unique_ptr<ControllerChrome>(MockExamControlPage& page)> chrome;
    };

    /// Builds the controller and starts the exam. `home` is shown again at the end; it may be null.
    MockExamControlPage(QWidget* home, const Value& user, const Value& subject, Value& config,
                        const ExamRepository& repository, Hooks hooks = {}, std::function<double()> now = {});
    ~MockExamControlPage() override;

    const std::string& mode() const { return m_mode; }
    /// Lets the exam's hand-in move the page between "control", "submitting" and "result".
    void set_mode(const std::string& mode) { m_mode = mode; }
    bool closed() const { return m_closed; }
    Value& config() { return m_config; }
    const Value& user() const { return m_user; }
    const Value& subject() const { return m_subject; }
    /// The home shown again at the end (may be null).
    QWidget* home() const { return m_home; }
    const ExamRepository& repository() const { return m_repository; }
    const std::string& subject_code() const { return m_code; }
    bool office_shell() const { return m_office; }
    const std::vector<ControllerTabTarget>& tab_targets() const { return m_tabs; }
    QWidget* controller_window() const { return m_window; }
    QWidget* strip_window() const { return m_strip; }
    ui_kit::Canvas* canvas() const { return m_canvas; }
    ui_kit::Canvas* strip_canvas() const { return m_strip_canvas; }
    ChoiceExamPage* choice_page() const { return m_choice; }
    QTimer& clock_timer() { return m_tick; }
    /// The drawing splash of a new exam while it exists.
    DrawingSplash* splash() const { return m_splash.get(); }
    /// The Office result window once a hand-in finished.
    QWidget* result_window() const { return m_result; }
    bool maximized() const { return m_maximized; }
    bool topmost() const { return m_topmost; }
    const WorkArea& work_area() const { return m_area; }
    /// The chrome of the controller window once it is shown (see `Hooks::chrome`), else null.
    ControllerChrome* chrome() const { return m_chrome.get(); }

    /// The window (the preparation page) that stays visible until the splash or the controller appears; it
    /// is then closed and deleted.
    void set_backdrop(QWidget* backdrop) { m_backdrop = backdrop; }
    QWidget* backdrop() const { return m_backdrop; }
    /// Reserves `height` pixels of the screen top for the status strip from now on (the Python header
    /// collapses it to 2); reserved at once unless the choice section covers the screen. `window` is the strip
    /// window in front (the operation section's own strip); default: the controller's strip.
    void set_strip_height(int height, QWidget* window = nullptr);
    int strip_height() const { return m_strip_height; }
    /// A release on the controller at a design point (750x450).
    void click_controller(double x, double y);
    /// A release at a point of the controller window (window pixels): subject 66 maps it through its composed
    /// picture, the others scale it to the design space.
    void release_on_controller(double x, double y);
    /// A release on the status strip at a design x (1920 wide).
    void click_strip(double x);
    /// Asks to enter the choice section (the one entry, confirmed).
    void request_choice();
    /// Back from an operation window: the controller is shown again; false once closed.
    bool operation_return_choice();
    /// One clock tick (also run by the timer).
    void tick();
    /// Ends the exam in the exam room and shows home; nothing when closed already or while submitting.
    void close_to_home();
    /// Redraws the strip and the controller.
    void draw_controller();
    /// Shows the Office result window over the hidden controller; closing it ends the exam.
    void show_wps_result(const Value& result, bool automatic);
    /// A message box over the controller window (else the home); `warning` shows it as an error.
    void show_box(const std::string& title, const std::string& text, bool warning = false);
    /// A window action of the controller: "pin", "minimize", "maximize", "dock_left" or "dock_right".
    void apply_window_action(const std::string& action);
    /// The pointer outline at a design point (`pressed`: the press colour), as a pointer motion shows it.
    void point_controller(double x, double y, bool pressed = false);

signals:
    /// The exam has closed and the home is shown again.
    void exam_closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll_drawing();
    void finish_start(bool resumed);
    void show_controller();
    void open_choice();
    void choice_finished();
    bool hand_in(bool automatic, bool announce);
    void open_operation(std::int64_t index);
    void reserve_strip(QWidget* window = nullptr);
    bool ask(const std::string& text);
    std::string palette(const std::string& role) const;
    void restore_minimized();
    void release_backdrop();

    QPointer<QWidget> m_home;
    Value m_user;
    Value m_subject;
    Value& m_config;
    const ExamRepository& m_repository;
    Hooks m_hooks;
    std::function<double()> m_now;
    std::string m_code;
    bool m_office = false;
    std::string m_variant;
    int m_active_tab = 0;
    std::vector<ControllerTabTarget> m_tabs;
    std::map<std::string, std::string> m_palette;
    std::string m_mode;
    bool m_closed = false;
    std::unique_ptr<ExamStartLoad> m_load;
    QTimer m_poll;
    QTimer m_tick;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_strip;
    ui_kit::Canvas* m_canvas = nullptr;
    ui_kit::Canvas* m_strip_canvas = nullptr;
    QPointer<ChoiceExamPage> m_choice;
    ControllerSurfaceCache m_ms_surfaces;
    TopAppBar m_app_bar;
    int m_strip_height = 40;
    std::unique_ptr<DrawingSplash> m_splash;
    std::unique_ptr<ui_kit::DelayedLoadingController> m_loading;
    QPointer<QWidget> m_result;
    QPointer<QWidget> m_backdrop;
    WorkArea m_area;
    bool m_topmost = true;
    bool m_maximized = false;
    bool m_minimized = false;
    QRect m_restore_geometry;
    std::unique_ptr<ControllerChrome> m_chrome;
};

/// Fills in what an Office exam's control page takes by default and was not given: its operation window and its
/// hand-in. The composition root registers the Office exam's defaults at start-up; without them an Office exam
/// opens no operation window and cannot be handed in.
using OfficeControlDefaults = std::function<void(MockExamControlPage::Hooks& hooks)>;
void set_office_control_defaults(OfficeControlDefaults defaults);

} // namespace zedo::mock_exam
