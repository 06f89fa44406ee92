#pragma once

#include <QPointer>
#include <QWidget>
#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "base/version.h"
#include "pages/operation/page_modes.h"
#include "pages/operation/ui/float_window.h"
#include "pages/operation/ui/materials_window.h"
#include "pages/operation_candidate_folder.h"
#include "pages/operation_materials.h"
#include "platform/environment.h"
#include "services/notes/ui/notes_ui.h"
#include "shell/subject_runtime.h"
#include "subjects/python/ui/score_report.h"
#include "ui_kit/reference_layout.h"

class QFrame;
class QGridLayout;
class QLabel;
class QScrollArea;
class QTextEdit;
class QTimer;

namespace zedo::ui_kit {
class PracticeToolbarButton;
class QuestionNumberBadge;
class ScoringRun;
} // namespace zedo::ui_kit

namespace zedo::subjects {
class PythonPracticeScorer;
}

namespace zedo::services {
struct PracticePage;
}

namespace zedo::pages {

/// What a page needs of its surroundings besides the home: folders, the candidate-folder rules and where the
/// interpreter search looks.
struct OperationPageSettings {
    /// The application folder (the logo, `assets/runtime/python35_path.txt` and relative paths off subject 66).
    std::filesystem::path app_dir;
    CandidateFolderRules candidate_rules = CandidateFolderRules::system();
    platform::EnvLookup env = platform::process_env;
    /// The signed-in user's mobile number for the learning records (empty: none).
    std::string user_phone;
    /// The home user's number, the records' fallback account.
    std::string home_user_phone;
    /// The catalogue read when the home has no runtime (its `python_question_bank` block).
    base::Value catalog;
    /// Opens a folder in the file manager (default platform::shell_open); raises on failure.
    std::function<void(const std::filesystem::path&)> open_folder;
    /// Opens a document with the desktop's file association (default platform::shell_open); raises on failure.
    std::function<void(const std::filesystem::path&)> open_document;
    /// Starts a program without waiting (default platform::start_detached); raises on failure.
    std::function<void(const std::vector<std::string>&)> start_program;
};

/// The practice window of the three programming kinds of subject 66 and the base of the operation pages: the
/// toolbar with navigation, countdown and window modes, the scrolling question area, and the side panel with
/// the candidate folder, the materials, the full-score answer, IDLE and the scoring of the current question.
class PythonBasicOperationPage : public QWidget, public shell::SubjectRuntimeHolder, public services::NotesPage {
    Q_OBJECT

public:
    /// Builds and shows nothing yet: a page for the home (which the page shows again when it closes). A derived
    /// page sets up what its hooks need, then calls initialize().
    PythonBasicOperationPage(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                             shell::SubjectIdentity subject, std::string question_kind, OperationPageSettings settings);
    ~PythonBasicOperationPage() override;

    /// A page built and initialised, question 0 loaded and the countdown running. Raises the runtime's
    /// isolation error when the kind's bank is not configured for the subject; no window is left behind then.
    static PythonBasicOperationPage* create(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                            shell::SubjectIdentity subject, std::string question_kind,
                                            OperationPageSettings settings);

    /// The side-panel actions in order.
    static const std::vector<std::string>& SIDE_ACTIONS();

    // The runtime and notes contracts.
    const shell::SubjectRuntimeContext* subject_runtime() const override { return nullptr; }
    const shell::SubjectRuntimeHolder* runtime_home() const override { return m_home; }
    std::string notes_subject_code() const override { return m_subject.code; }
    std::string notes_question_kind() const override { return m_question_kind; }
    base::Value notes_current_question() const override { return _current_question(); }
    QWidget* notes_widget() const override { return const_cast<PythonBasicOperationPage*>(this); }

    // State of the practice-page contract.
    const shell::SubjectIdentity& subject() const { return m_subject; }
    const std::string& question_kind() const { return m_question_kind; }
    const base::Value& kind_config() const { return m_kind_config; }
    const base::Value::Items& question_bank() const { return m_questions; }
    const std::vector<std::string>& question_states() const { return m_states; }
    const std::vector<std::string>& selected_answers() const { return m_selected; }
    std::size_t current_question_index() const { return m_index; }
    /// The question shown (an empty map when the list is empty).
    base::Value _current_question() const;

    /// The reference look (subject 66 with its three programming kinds), and its basic-operation case.
    bool _uses_reference_operation_shell() const;
    bool _is_reference_basic_operation() const;

    /// The question list built afresh from the subject's bank (or the placeholders).
    base::Value::Items _build_questions_for_current_point() const;
    /// Shows a question (the index clamped into the list); derived pages call it first, then prepare theirs.
    virtual void _load_question(std::size_t index);
    void _previous_question();
    void _next_question();
    /// Replaces the list (after a filter): every state unanswered, every answer empty, question 0 shown.
    void replace_question_bank(base::Value::Items questions);

    // Candidate folder and materials.
    virtual void _open_candidate_folder();
    virtual void _extract_materials();
    bool _extract_materials_for_navigation();
    virtual void _open_original_materials_window();
    virtual void _apply_reference_answer();
    void _show_resource_toast();
    void _hide_resource_toast();
    /// The content root on subject 66, else the application folder: where configured paths start.
    std::filesystem::path config_root() const;
    MaterialsSetup materials_setup() const;

    // Tools.
    void _open_python_toolbox_menu(QWidget* anchor);
    void _launch_python_idle();
    virtual void _open_scoring_result_window();
    virtual void _open_search_window();
    virtual void _open_question_picker();
    virtual void _open_question_bank_filter();
    std::vector<long long> _available_exam_sessions() const;

    // Window modes.
    void _open_pinned_question_window();
    void _open_left_docked_question_window();
    void _open_right_docked_question_window();
    void _enter_basic_compact_mode();
    void _enter_basic_dock_mode(const std::string& mode);
    void _restore_basic_full_window();
    /// The floating question window of the plain pages ("pinned", "left" or "right"); the page hides itself.
    void _open_question_float_window(const std::string& mode);
    void _refresh_pinned_question_window();
    /// Removes the floating window's app bar, closes it and shows the page again.
    void _close_pinned_question_window();
    OperationFloatWindow* pinned_question_window() const { return m_float_window; }
    bool compact_mode() const { return m_compact_mode; }
    const std::string& dock_mode() const { return m_dock_mode; }
    /// The native handle registered as app bar (0 when none).
    std::uintptr_t dock_appbar_handle() const { return m_app_bar; }
    /// The work area and the screen width the docked modes use; tests may replace them.
    void set_desktop_metrics(std::function<WorkArea()> work_area, std::function<int()> screen_width);

    // Countdown and leaving.
    void _tick_timer();
    void _cancel_timer();
    int remaining_seconds() const { return m_remaining_seconds; }
    bool timer_pending() const;
    void _status(const std::string& text);
    void _return_home();

    // Widgets other parts and tests read.
    ui_kit::QuestionNumberBadge* question_badge() const { return m_badge; }
    QTextEdit* prompt_text() const { return m_prompt; }
    QLabel* hint_text_label() const { return m_hint_label; }
    QLabel* source_text_label() const { return m_source_label; }
    QLabel* question_image_label() const { return m_image_label; }
    QLabel* timer_label() const { return m_timer_label; }
    const std::vector<QLabel*>& toolbar_labels() const { return m_strip_labels; }
    QWidget* practice_toolbar() const { return m_toolbar; }
    QWidget* practice_side_panel() const { return m_side_panel; }
    QWidget* compact_toolbar() const { return m_compact_toolbar; }
    QWidget* resource_toast() const { return m_toast; }
    QScrollArea* question_canvas() const { return m_scroll; }
    ui_kit::PracticeToolbarButton* side_action_button(const std::string& text) const;
    QWidget* toolbar_button(const std::string& text) const;
    QWidget* compact_button(const std::string& text) const;
    int prompt_lines() const { return m_prompt_lines; }
    QWidget* toolbox_popup() const { return m_toolbox; }
    ui_kit::ScoringRun* scoring_run() const { return m_scoring.get(); }
    subjects::PythonScoreReport* score_report() const { return m_score_report; }
    MaterialsWindow* materials_window() const { return m_materials_window; }
    QWidget* search_window() const { return m_search_window; }
    QWidget* picker_window() const { return m_picker_window; }
    QWidget* bank_filter_window() const { return m_filter_window; }
    /// The learning-record side of the page (its tracker and what the hooks read).
    services::PracticePage& practice_record() { return *m_practice; }

signals:
    /// A message box is about to be shown (kind, title, text); tests and logs listen.
    void notice_shown(int kind, const QString& title, const QString& text);

protected:
    /// Takes the layout and the kind configuration, builds the list and the window, loads question 0, starts
    /// the countdown and the learning session.
    void initialize();
    /// Initialises a freshly built page and hands it back. A page whose initialisation throws is deleted, so a
    /// half-built page leaves no window behind, and the error propagates for the opener to report.
    template <class Page>
    static Page* initialized(Page* page)
    {
        try {
            page->initialize();
        } catch (...) {
            delete page;
            throw;
        }
        return page;
    }
    /// Hooks of the derived pages.
    virtual base::Value _question_kind_config(const std::string& question_kind) const;
    virtual base::Value _configured_choice_questions() const;
    virtual base::Value _question_from_record(std::size_t index, const base::Value& record) const;
    virtual base::Value::Items _build_placeholder_questions() const;
    virtual std::string layout_kind() const { return "operation"; }
    /// The section whose extra prompt lines the page reserves (none on the programming pages).
    virtual std::string prompt_section_code() const { return {}; }
    virtual std::string _question_float_window_title() const { return std::string(base::APP_TITLE) + " - 全真题库"; }
    /// The prompt and the hint shown for a title.
    virtual std::pair<std::string, std::string> _split_prompt_hint(const std::string& title) const;
    /// The side panel in row 1, column 1 of the grid.
    virtual void _build_side_panel();
    /// Sets a question's state and, for the question shown, its badge.
    void set_question_state(std::size_t index, const std::string& state);
    void show_notice(const PageNotice& notice);

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void _build();
    /// The toolbar and the question area; pages with a window layout of their own replace them.
    virtual void _build_toolbar();
    virtual void _build_question_area();
    /// The "抽取资源成功!" notice over the question area, hidden until shown.
    void build_resource_toast();
    void _build_basic_compact_toolbar();
    /// Places the information strip and the dock buttons after the toolbar is resized.
    virtual void place_toolbar_widgets();
    virtual void fit_prompt_height();
    void _render_question_image(const base::Value& question);
    void refresh_content_width();
    void scroll_question_area(int units);
    void _start_timer();
    void _update_timer_label();
    bool copy_current_materials(bool show_errors);
    void save_geometry();
    void restore_saved_geometry();
    void apply_reference_padding(int left, int right);
    subjects::PythonPracticeScorer& scorer();
    void record_score(const base::Value& question, double total, double earned);
    void show_score_report(QWidget* window, const std::any& result);

    QWidget* m_home_window = nullptr;
    const shell::SubjectRuntimeHolder* m_home = nullptr;
    shell::SubjectIdentity m_subject;
    std::string m_question_kind;
    OperationPageSettings m_settings;
    ui_kit::LayoutContract m_layout;
    base::Value m_kind_config;
    base::Value::Items m_questions;
    std::vector<std::string> m_states;
    std::vector<std::string> m_selected;
    std::size_t m_index = 0;
    std::unique_ptr<services::PracticePage> m_practice;

    bool m_compact_mode = false;
    std::string m_dock_mode;
    std::uintptr_t m_app_bar = 0;
    QPointer<OperationFloatWindow> m_float_window;
    std::uintptr_t m_float_app_bar = 0;
    QRect m_restore_geometry;
    bool m_restore_maximized = false;
    std::function<WorkArea()> m_work_area;
    std::function<int()> m_screen_width;

    int m_exam_duration_seconds = EXAM_DURATION_SECONDS;
    int m_remaining_seconds = EXAM_DURATION_SECONDS;
    QPointer<QTimer> m_timer;
    QPointer<QTimer> m_toast_timer;
    bool m_returning = false;
    bool m_fitting = false;
    int m_prompt_lines = 7;
    std::string m_shown_image;
    int m_shown_image_width = 0;

    QGridLayout* m_root_grid = nullptr;
    QWidget* m_toolbar = nullptr;
    QWidget* m_strip = nullptr;
    std::vector<QLabel*> m_strip_labels;
    QLabel* m_timer_label = nullptr;
    std::map<std::string, QWidget*> m_toolbar_buttons;
    QWidget* m_compact_toolbar = nullptr;
    std::map<std::string, QWidget*> m_compact_buttons;
    QWidget* m_host = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QGridLayout* m_content_grid = nullptr;
    ui_kit::QuestionNumberBadge* m_badge = nullptr;
    QTextEdit* m_prompt = nullptr;
    QLabel* m_image_label = nullptr;
    QWidget* m_hint_band = nullptr;
    QLabel* m_hint_label = nullptr;
    QWidget* m_side_panel = nullptr;
    std::map<std::string, ui_kit::PracticeToolbarButton*> m_side_buttons;
    QLabel* m_source_label = nullptr;
    QWidget* m_toast = nullptr;
    QPointer<QWidget> m_toolbox;
    QPointer<MaterialsWindow> m_materials_window;
    QPointer<QWidget> m_search_window;
    QPointer<QWidget> m_picker_window;
    QPointer<QWidget> m_filter_window;
    QPointer<subjects::PythonScoreReport> m_score_report;
    std::unique_ptr<ui_kit::ScoringRun> m_scoring;
    std::shared_ptr<subjects::PythonPracticeScorer> m_scorer;
};

} // namespace zedo::pages
