#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/office/question_sessions.h"
#include "mock_exam/office/tools.h"
#include "platform/process.h"

class QMenu;
class QPoint;
class QTextEdit;
class QWidget;

namespace zedo::internet_tools {
class WpsWebSession;
}
namespace zedo::ui_kit {
class Canvas;
}

// The exam-room controller of the Office operation questions: a status strip across the top of the screen
// (subject, candidate, admission number, remaining time, hand-in) and the 750x450 controller with the section
// tabs, the window buttons, the toolbar (previous, next, toolbox, candidate folder, original materials), the
// question prompt and the question numbers. The candidate works in the office program or the simulated
// browser and mail client that the toolbox starts; the page hands the exam in itself and shows the result.
namespace zedo::mock_exam {

class ExamRepository;
class SubmissionCoordinator;
class SubmissionView;
struct ReferenceRandomTheme;

class WpsOperationExamPage : public QObject {
    Q_OBJECT

public:
    /// What the page asks of its surroundings; every member has a default (message boxes, the platform's
    /// program discovery, detached start and shell open, the simulated tool windows, the wall clock).
    struct Services {
        std::function<bool(const std::string& title, const std::string& text)> ask;
        std::function<void(const std::string& title, const std::string& text, bool error)> show;
        OfficeProgramFinder finder;
        std::function<void(const platform::ProcessOptions& options)> start_program;
        ShellOpen open_folder;
        std::function<void(QWidget* controller, std::shared_ptr<internet_tools::WpsWebSession> session)> open_ie;
        std::function<void(QWidget* controller, std::shared_ptr<internet_tools::WpsWebSession> session)> open_oe;
        std::function<double()> now;
        /// Replaces the hand-in view (tests answer its dialogs); it calls `on_finish` with the result to show.
        /// Default by the paper's theme.
        std::function<std::unique_ptr<SubmissionView>(
            WpsOperationExamPage& page, std::function<void(const Value& result, bool automatic)> on_finish)>
            submission_view;
    };
    struct Callbacks {
        std::function<void()> on_closed;
        std::function<bool()> on_choice_requested;
    };

    /// Opens the section for the attempt (its `paper`, else the configuration's `_mock_exam_paper`). The item
    /// checks and the workspace resolution raise to the caller.
    WpsOperationExamPage(const Value& user, const Value& subject, Value& config, const ExamRepository& repository,
                         const Value& attempt, std::optional<std::int64_t> start_index = std::nullopt,
                         Callbacks callbacks = {}, Services services = {}, bool work_area_has_top_bar = false);
    ~WpsOperationExamPage() override;

    const Value& items() const { return m_items; }
    std::int64_t current_index() const { return m_index; }
    const Value& current_item() const;
    const Value& attempt() const { return m_attempt; }
    WpsOperationSessions& sessions() { return *m_sessions; }
    bool closed() const { return m_closed; }
    bool topmost() const { return m_topmost; }
    bool maximized() const { return m_maximized; }
    QWidget* controller_window() const { return m_window; }
    QWidget* strip_window() const { return m_strip; }
    ui_kit::Canvas* canvas() const { return m_canvas; }
    ui_kit::Canvas* strip_canvas() const { return m_strip_canvas; }
    QTextEdit* prompt() const { return m_prompt; }
    QWidget* result_window() const { return m_result; }
    QWidget* materials_window() const { return m_materials; }
    const ReferenceRandomTheme* theme() const { return m_theme; }
    std::optional<std::filesystem::path> workspace() const { return m_sessions->workspace(); }
    /// The clock tick (every 500 ms, or 30 s after a failed automatic hand-in).
    const QTimer& tick_timer() const { return m_tick; }

    /// A release on the controller at a design point (750x450).
    void click_controller(double x, double y);
    /// A release on the status strip at a design x (1920 wide).
    void click_strip(double x);
    void set_index(std::int64_t index);
    /// The current item's session, with the offer to extract again after a preparation error.
    std::shared_ptr<WpsOperationSession> session_with_recovery();
    /// The current item prepared (recovering), or its pending folder created.
    void prepare_current();
    std::filesystem::path candidate_folder();
    void open_candidate_folder();
    void open_original_materials();
    /// The toolbox menu (not shown when `popup` is false, for tests that pick an entry).
    QMenu* open_toolbox(bool popup = true);
    void launch_tool(const std::string& tool_id);
    /// Asks the page's coordinator to hand in; the coordinator's state.
    std::string request_submit(bool automatic = false);
    void tick();
    void close_to_home();
    void draw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_windows(bool work_area_has_top_bar);
    void draw_strip();
    void draw_controller();
    void draw_panel(double cx, double cy);
    void draw_footer(double cx, double cy);
    void window_action(const std::string& action);
    void shutdown(bool save_stage, bool notify);
    void show_result(const Value& result, bool automatic);
    void withdraw_after_hand_in();
    void show(const std::string& title, const std::string& text, bool error = false);
    bool ask(const std::string& title, const std::string& text);
    WorkArea usable_area() const;
    std::string colour(const std::string& role) const;

    Value m_user;
    Value m_subject;
    Value& m_config;
    const ExamRepository& m_repository;
    Value m_attempt;
    Callbacks m_callbacks;
    Services m_services;
    Value m_paper;
    Value m_items;
    std::vector<std::pair<std::string, std::string>> m_order;
    const ReferenceRandomTheme* m_theme = nullptr;
    std::map<std::string, std::string> m_palette;
    std::unique_ptr<WpsOperationSessions> m_sessions;
    std::int64_t m_index = 0;
    bool m_topmost = true;
    bool m_maximized = false;
    bool m_closed = false;
    bool m_work_area_has_top_bar = false;
    QRect m_restore;
    std::optional<QPoint> m_drag_pointer;
    QPoint m_drag_window;
    WorkArea m_area;
    std::string m_prompt_key;
    QTimer m_tick;
    QTimer m_redraw;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_strip;
    ui_kit::Canvas* m_canvas = nullptr;
    ui_kit::Canvas* m_strip_canvas = nullptr;
    QTextEdit* m_prompt = nullptr;
    QPointer<QWidget> m_materials;
    QPointer<QWidget> m_result;
    std::unique_ptr<SubmissionView> m_view;
    std::unique_ptr<SubmissionCoordinator> m_coordinator;
};

} // namespace zedo::mock_exam
