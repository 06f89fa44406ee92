#pragma once

#include <QImage>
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
#include "mock_exam/python/ui/chrome.h"
#include "mock_exam/python/ui/header.h"

class QScrollArea;

namespace zedo::ui_kit {
class Canvas;
}
namespace zedo::services {
class NotesController;
}

// The operation section of the Python exam: the status strip across the top of the screen with the clock and
// the hand-in zone, and the small controller that shows one program question at a time, with the question
// tabs, the numbers, and the toolbox that starts IDLE of the student's Python 3.5 in the question's folder.
// The candidate writes the answers with IDLE; this window never watches the files.
// A frozen paper of the Python subject (66) gets the exam room's surfaces: the picture follows the window's size
// and docking, the strip carries the Python header, and the question badge opens its cloud note. A catalogue
// paper of another subject stretches the 750x450 shell to the window, places the footer and the content by the
// window's scale against it, outlines the control under the pointer and has only the strip's help zone.
namespace zedo::mock_exam {

class PythonOperationExamPage : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        /// Hands the exam in (flag: automatic) and gives the hand-in state.
        std::function<std::string(bool automatic)> submit;
        /// The five-minute check of every tick, with this section's controller as the notice's parent.
        std::function<void(QWidget* parent)> check_time_notice;
        /// Opens the answer card (the strip's progress slot).
        std::function<void()> open_progress;
        /// Opens the help window over the controller (the strip's help slot); default: the section's own
        /// PythonExamHelpWindow, raised when it is open already.
        std::function<void(QWidget* parent)> open_help;
        /// Reserves `height` pixels of the screen top for this section's strip window (the Python header's
        /// reservation: 2 while collapsed); none: nothing is reserved.
        std::function<void(int height, QWidget* strip)> set_header_height;
        /// The choice tab: true when the control page took over (this section then closes).
        std::function<bool()> on_choice_requested;
        /// After the section closed to go home.
        std::function<void()> on_closed;
        /// Starts a program without waiting for it; default: a detached child process.
        std::function<void(const std::vector<std::string>& command, const std::filesystem::path& folder)> start;
        /// Opens a folder; default: the platform's shell open.
        std::function<void(const std::filesystem::path& folder)> open_folder;
        /// Shows an error text (title "模拟考试"); default: a message box.
        std::function<void(const std::string& text)> show_error;
        /// Shows a notice (title "模拟考试"); default: a message box.
        std::function<void(const std::string& text)> show_notice;
        /// Asks a yes/no question over the controller; default: a question box.
        std::function<bool(const std::string& text)> confirm;
        /// The cloud notes of the application (the question's number badge opens its note); none: no badge.
        std::function<services::NotesController*()> notes;
        /// The screen size the fonts and pictures scale by against 1920x1080; default: the controller's screen.
        std::function<QSize()> screen_size;
    };

    /// Opens the section at `start_index` (default: the attempt's `operation_index`). Throws base::ValueError
    /// "操作题题库不足，无法生成本次考试题目。" when the paper gives no item or a catalogue paper not six
    /// (python_operation_section_items), and the folder errors. `work_area_has_top_bar`: the work area already
    /// lies below a reserved top bar, so the strip sits its height above the work area's top.
    PythonOperationExamPage(const Value& user, Value& config, const ExamRepository& repository, const Value& attempt,
                            std::optional<std::int64_t> start_index, Callbacks callbacks,
                            std::function<double()> now = {}, bool work_area_has_top_bar = false);
    ~PythonOperationExamPage() override;

    QWidget* window() const { return m_window; }
    QWidget* top_window() const { return m_strip; }
    ui_kit::Canvas* canvas() const { return m_canvas; }
    ui_kit::Canvas* top_canvas() const { return m_strip_canvas; }
    ui_kit::Canvas* content_canvas() const { return m_content; }
    /// The scrolled view around the content canvas.
    QScrollArea* content_view() const { return m_scroll; }
    /// Whether the question is more than 2 pixels taller than its view (the scroll bar is then shown).
    bool content_scrolls() const { return m_content_scrolls; }
    bool closed() const { return m_closed; }
    /// Whether the section shows a frozen paper of the Python subject (66) rather than a catalogue paper.
    bool python_paper() const { return m_python_paper; }
    /// The help window the section opened itself (no `open_help`), or null.
    QWidget* help_window() const { return m_help.data(); }
    std::int64_t current_index() const { return m_index; }
    const Value& items() const { return m_items; }
    QTimer& timer() { return m_tick; }
    PythonControllerChrome& chrome() { return *m_chrome; }
    /// The status-strip header (collapse, reveal, the question window, tooltips); null on a catalogue paper.
    PythonExamTopBar* header_or_null() { return m_header.get(); }
    PythonExamTopBar& header() { return *m_header; }
    /// The folder of the current question.
    std::filesystem::path question_folder() const;

    /// A release on the controller at a 750x450 design point.
    void click_controller(double x, double y);
    /// A release on the controller at a point of the window (window pixels), mapped through its picture.
    void release_on_controller(double x, double y);
    /// A release on the status strip at a 1920-wide design point.
    void click_strip(double x, double y = 20);
    /// The toolbox entry "Python IDLE 3.5".
    void launch_idle();
    /// One clock tick (also run by the timer).
    void tick();
    /// Leaves the section to go home (refused while a hand-in runs).
    void close_to_home();
    /// The hand-in zone of the strip: passed to `submit` when there is one; otherwise, confirmed, the attempt is
    /// marked "submitted" and the section closes without saving its stage.
    void confirm_submit();
    /// Closes the section; the control page calls it without saving the stage when it shows the result.
    void shutdown(bool save_stage, const std::function<void()>& callback = {});
    /// Hides both windows while a hand-in shows its result.
    void hide_layers();
    void redraw(bool force = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double now() const;
    /// Attaches the status-strip header and reserves the strip's height (2 while collapsed).
    void attach_header(int height);
    bool input_blocked() const;
    void set_index(std::int64_t index);
    void draw_strip();
    void draw_controller();
    void draw_footer_numbers();
    void draw_content();
    void place_content();
    /// A catalogue paper's pointer at a design point: the control box under it outlined (2 pixels in
    /// `border_hover`, 3 in `primary_pressed` while pressed), or none.
    void point_controller(double x, double y, bool pressed);
    void clear_pointer();
    void draw_pointer();
    /// A catalogue paper's pointer events on the controller canvas (the chrome's tooltip and drag, outlines).
    void track_catalogue_pointer(QEvent* event);
    void open_help();
    QImage compose_shell() const;
    void load_pictures();
    QSize screen_size() const;
    void bind_note_badge();
    void show_toolbox();
    void return_to_choice();
    void open_candidate_folder();
    void open_originals();
    void error(const std::string& text);
    std::string admission() const;
    /// The section's colour of a design-token role (see python_operation_colours).
    const std::string& role_colour(const std::string& role) const;

    Value& m_config;
    const ExamRepository& m_repository;
    Value m_user;
    Value m_attempt;
    Value m_items;
    Callbacks m_callbacks;
    std::function<double()> m_now;
    std::map<std::string, std::string> m_colours;
    std::int64_t m_index = 0;
    bool m_closed = false;
    bool m_python_paper = true;
    std::int64_t m_drawn_index = -1;
    QTimer m_tick;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_strip;
    ui_kit::Canvas* m_canvas = nullptr;
    ui_kit::Canvas* m_strip_canvas = nullptr;
    ui_kit::Canvas* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::vector<QImage> m_pictures; ///< the base and the three section screenshots, 750x450 (null: missing)
    QSize m_drawn_size;
    bool m_content_scrolls = false;
    bool m_badge_bound = false;
    int m_scroll_bar_width = 15;
    std::optional<DesignBox> m_pointer_box; ///< a catalogue paper's outlined control (design space)
    bool m_pointer_pressed = false;
    bool m_dragging = false;
    QPointer<QWidget> m_help;
    std::unique_ptr<PythonControllerChrome> m_chrome;
    std::unique_ptr<PythonExamTopBar> m_header;
};

} // namespace zedo::mock_exam
