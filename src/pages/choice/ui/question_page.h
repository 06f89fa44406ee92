#pragma once

// The core headers come before any Qt header: the learning services use the name "emit", which Qt defines as a
// macro.
#include "pages/choice/practice.h"
#include "pages/choice/ui/dialog_host.h"
#include "services/learning/desktop_learning.h"
#include "shell/subject_runtime.h"
#include "ui_kit/reference_layout.h"

#include "services/notes/ui/notes_ui.h"

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace zedo::ui_kit {
class CanvasControl;
class ChoiceOptionCard;
class PracticeCategoryButton;
class QuestionNumberBadge;
} // namespace zedo::ui_kit

namespace zedo::shell {
class SubjectHomeShell;
} // namespace zedo::shell

namespace zedo::pages {

/// Where a choice page opens and what it may touch besides its home.
struct ChoicePageOptions {
    std::optional<std::string> chapter;
    std::optional<std::string> source_chapter; ///< defaults to `chapter`
    /// The application folder of the device learning events; default the home selector's folder.
    std::optional<std::filesystem::path> app_dir;
    ChoiceRandom random; ///< the option shuffle's source; default the process's shared one
};

/// What a page derived from the choice page changes before the base builds its lists.
struct ChoicePageHooks {
    std::string class_name = "ChoiceQuestionPage";
    /// Reads the page's bank (default: the subject's choice bank for the source chapter).
    std::function<Value(const shell::SubjectHomeShell& home, const ChoiceBankContext& context)> bank;
    ChoiceQuestionHook extend_question;
    SessionDates extra_dates;
    /// The kind shown first in the toolbar's information strip (default "单项选择题" on subject 18, else
    /// "选择题").
    std::string kind_label;
    /// A page's own rail and lists in place of the choice bank's (then `bank` and `extend_question` are unused).
    ChoiceListSource list_source;
    /// False draws soft buttons, picker buttons and the search button with ordinary outlines instead of the
    /// crisp choice outline.
    bool crisp_choice_controls = true;
    /// The toolbar's "背题模式" and the two dock buttons.
    bool memorization_button = true;
    bool dock_buttons = true;
    /// The caption and width of the toolbar's topmost button.
    std::string topmost_caption = "小窗\n置顶";
    int topmost_width = 42;
    /// A page's own toolbar metrics, 0 for the layout's: the bar's height and the soft buttons' width; a side
    /// margin keeps the bar that far off the window sides and draws it as a panel with a one-pixel outline.
    int toolbar_height = 0;
    int toolbar_button_width = 0;
    int toolbar_side_margin = 0;
};

/// The practice window of a subject's choice questions: toolbar, knowledge-point rail, question area and
/// information panel, in the reference layout (subjects 18 and 66 without a chapter) or the legacy layout.
/// It is a top-level window owned by the home; closing it returns to the home.
class ChoiceQuestionPage : public QWidget,
                           public shell::SubjectRuntimeHolder,
                           public services::NotesPage,
                           public ChoiceDialogHost {
    Q_OBJECT

public:
    /// Reads the subject's choice bank (SubjectIsolationError when the profile or runtime refuses it), builds
    /// the rail and the first list, the window, shows question 1, starts the timer and the practice session.
    ChoiceQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject, ChoicePageOptions options = {});
    ~ChoiceQuestionPage() override;

    /// The class name the learning records see.
    const std::string& class_name() const { return m_learning.class_name; }

    const shell::SubjectRuntimeContext* subject_runtime() const override { return nullptr; }
    const shell::SubjectRuntimeHolder* runtime_home() const override;

    /// The page as the notes see it: question kind "choice".
    std::string notes_subject_code() const override { return m_subject.code; }
    std::string notes_question_kind() const override { return "choice"; }
    Value notes_current_question() const override { return _current_question(); }
    QWidget* notes_widget() const override { return const_cast<ChoiceQuestionPage*>(this); }

    /// The search window and bank filter over this page.
    QWidget* dialog_owner() override { return this; }
    bool dialog_reference_variant() const override { return m_reference; }
    std::vector<std::pair<int, Value>> dialog_search(const std::string& keywords) const override
    {
        return _search_questions(keywords);
    }
    void dialog_load(int position) override { _load_question(position); }
    void dialog_status(const std::string& text) override { _status(text); }
    std::vector<long long> dialog_sessions() const override { return m_practice->available_sessions(); }
    std::string dialog_session_date(long long session) const override { return m_practice->session_date(session); }
    ChoiceFilterResult dialog_apply_filter(const std::optional<std::set<long long>>& sessions) override
    {
        return m_practice->apply_session_filter(sessions);
    }
    std::size_t dialog_question_count() const override { return m_practice->question_bank.size(); }
    bool dialog_crisp_controls() const override { return m_crisp; }

    /// The practice-page contract.
    shell::SubjectHomeShell* home() const { return m_home; }
    const shell::SubjectIdentity& subject() const { return m_subject; }
    const std::optional<std::string>& chapter() const { return m_chapter; }
    const std::optional<std::string>& source_chapter() const { return m_source_chapter; }
    const std::string& user_phone() const { return m_user_phone; }
    ChoicePractice& practice() { return *m_practice; }
    const ChoicePractice& practice() const { return *m_practice; }
    const Value& _current_question() const { return m_practice->current_question(); }
    int elapsed_seconds() const { return m_elapsed_seconds; }
    bool uses_reference_layout() const { return m_reference; }
    bool crisp_choice_controls() const { return m_crisp; }
    services::PracticePage& learning_page() { return m_learning; }

    /// Questions, answers and navigation. The constructor's first load runs the base version; a derived page
    /// loads again at the end of its own constructor.
    virtual void _load_question(int index);
    virtual void _select_answer(const std::string& display_letter);
    void _previous_question();
    void _next_question();
    void _select_category(int index);
    void _toggle_memorization_mode();
    void _toggle_question_mark();
    /// Shows `text` in the status line; the reference layout has none and shows nothing.
    void _status(const std::string& text);
    /// Cancels the timer, shows the home again and destroys the page 20 ms later.
    void _return_home();

    /// The questions of the current list matching the keyword text.
    std::vector<std::pair<int, Value>> _search_questions(const std::string& keywords) const;
    QWidget* _open_search_window();
    QWidget* _open_question_picker();
    QWidget* _open_question_bank_filter();

    /// Window modes.
    virtual void _toggle_topmost();
    void _restore_full_window();
    void _dock_window(const std::string& side);
    bool is_topmost() const { return m_topmost; }
    bool compact_mode() const { return m_compact; }

    /// The window title of this page.
    std::string _window_title() const;
    /// Whether the reader style of subject 66 applies.
    bool uses_reader_style() const { return m_subject.code == "66"; }

    /// Widgets, for tests and the dialogs (null until built).
    QLabel* status_label() const { return m_status_label; }
    QLabel* question_text_label() const { return m_question_text; }
    QLabel* question_image_label() const { return m_question_image; }
    QLabel* score_label() const { return m_score_label; }
    QLabel* answer_label() const { return m_answer_label; }
    QLabel* explanation_heading() const { return m_explanation_heading; }
    QLabel* explanation_text_label() const { return m_explanation_text; }
    QLabel* source_text_label() const { return m_source_text; }
    QLabel* answer_state_label() const { return m_answer_state; }
    QLabel* timer_label() const { return m_timer_label; }
    QLabel* toolbar_total_label() const { return m_toolbar_total; }
    QLabel* toolbar_number_label() const { return m_toolbar_number; }
    QLabel* toolbar_internal_label() const { return m_toolbar_internal; }
    QLabel* toolbar_score_label() const { return m_toolbar_score; }
    QWidget* explanation_panel() const { return m_explanation_panel; }
    QWidget* practice_toolbar() const { return m_toolbar; }
    QWidget* practice_rail() const { return m_rail; }
    QWidget* practice_side_panel() const { return m_side; }
    QWidget* practice_question_host() const { return m_question_host; }
    QWidget* compact_toolbar() const { return m_compact_toolbar; }
    QScrollArea* rail_scroll() const { return m_rail_scroll; }
    QScrollArea* question_scroll() const { return m_question_scroll; }
    ui_kit::QuestionNumberBadge* question_badge() const { return m_badge; }
    const std::vector<ui_kit::ChoiceOptionCard*>& option_cards() const { return m_option_cards; }
    const std::vector<ui_kit::PracticeCategoryButton*>& category_buttons() const { return m_category_buttons; }
    /// A toolbar button by its caption ("返回", "查找", "背题模式", "标记本题", "左停靠", ...), or null.
    ui_kit::CanvasControl* toolbar_button(const std::string& caption) const;
    ui_kit::CanvasControl* mark_button() const { return m_mark_button; }
    ui_kit::CanvasControl* memorization_button() const { return m_memorization_button; }
    ui_kit::CanvasControl* topmost_button() const { return m_topmost_button; }
    QWidget* search_window() const { return m_search_window; }

protected:
    /// The base of derived pages: `hooks` take effect before the bank is read.
    ChoiceQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject, ChoicePageOptions options,
                       ChoicePageHooks hooks);

    /// Memorization highlights of the shown question.
    virtual void _apply_memorization_highlights();
    /// The analysis image of the shown question (under the explanation).
    virtual void _render_analysis_image();
    /// Shows the result of an answer: the card of `letter` in `result` and the others cleared, the badge, the
    /// score label in `colour`, the explanation panel, the answer-state text and the status line.
    void show_answer_outcome(const std::string& letter, const std::string& result, const std::string& score_text,
                             const std::string& state_text, const std::string& colour);
    /// Writes the learning record and the device learning event of an answer.
    void record_answer(const ChoiceAnswer& answer);
    /// Writes one device learning event of type "answer" (only when synchronisation is switched on).
    void record_device_answer(const ChoiceAnswerEvent& event);
    /// Puts a page's own question area and side panel in place of the base ones; `status` becomes the status
    /// line.
    void replace_question_area(QWidget* host, QWidget* side, QLabel* status);
    /// Puts a page's own category rail in place of the base one; the base's category buttons go with it, and the
    /// page marks the selected category on its own rail.
    void replace_category_rail(QWidget* rail);
    /// Restarts the question timer when it runs.
    void restart_timer();
    /// Fills the toolbar's information strip from the shown question.
    void update_toolbar_info();
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    /// Builders; subclasses may replace one of them and keep the grid.
    virtual void _build_toolbar();
    virtual void _build_categories();
    virtual void _build_question_area();
    virtual void _build_side_info();
    void _build_compact_toolbar();

    /// Runs an action of a widget callback; a failure is shown in the page's error box, never raised further.
    std::function<void()> guarded(std::function<void()> action);

private:
    void _build();
    void build_question_row(QWidget* content, QVBoxLayout* column);
    void build_explanation(QWidget* content, QVBoxLayout* column);
    void build_footer(QWidget* content, QVBoxLayout* column);
    QWidget* build_info_strip(QWidget* toolbar);
    ui_kit::CanvasControl* add_toolbar_button(QWidget* parent, const std::string& caption,
                                              std::function<void()> command, int width, int height);
    void place_toolbar_items();
    void render_question();
    void render_options();
    void render_image(QLabel* label, const std::string& path, int max_height);
    void show_error(const std::string& text);
    void widen_python_rail();
    void apply_reader_style();
    void follow_reader_padding();

    void _start_timer();
    void _reset_timer();
    void _tick_timer();
    void _update_timer_label();
    void _cancel_timer();

    shell::SubjectHomeShell* m_home = nullptr;
    shell::SubjectIdentity m_subject;
    std::optional<std::string> m_chapter;
    std::optional<std::string> m_source_chapter;
    std::string m_user_phone;
    std::filesystem::path m_app_dir;
    std::string m_kind_text;
    ui_kit::LayoutContract m_layout;
    bool m_reference = false;
    bool m_crisp = true;
    bool m_memorization_shown = true;
    bool m_dock_shown = true;
    std::string m_topmost_caption;
    int m_topmost_width = 42;
    int m_toolbar_height = 0;
    int m_toolbar_button_width = 0;
    int m_toolbar_side_margin = 0;
    std::unique_ptr<ChoicePractice> m_practice;
    services::PracticePage m_learning;
    int m_rail_width = 191;
    int m_category_height = 31;

    int m_elapsed_seconds = 0;
    bool m_timer_started = false;
    QTimer* m_tick = nullptr;
    bool m_topmost = false;
    bool m_compact = false;
    std::optional<QRect> m_restore_geometry;
    bool m_restore_maximized = false;
    bool m_returning = false;

    QGridLayout* m_grid = nullptr;
    QWidget* m_toolbar = nullptr;
    QWidget* m_info_strip = nullptr;
    QWidget* m_rail = nullptr;
    QScrollArea* m_rail_scroll = nullptr;
    QWidget* m_question_host = nullptr;
    QScrollArea* m_question_scroll = nullptr;
    QVBoxLayout* m_content_column = nullptr;
    QWidget* m_question_row = nullptr;
    QWidget* m_side = nullptr;
    QWidget* m_compact_toolbar = nullptr;
    std::vector<ui_kit::PracticeCategoryButton*> m_category_buttons;
    std::vector<std::pair<std::string, ui_kit::CanvasControl*>> m_toolbar_buttons;
    ui_kit::QuestionNumberBadge* m_badge = nullptr;
    QLabel* m_topic_label = nullptr;
    QLabel* m_question_text = nullptr;
    QLabel* m_question_image = nullptr;
    QWidget* m_options_frame = nullptr;
    QVBoxLayout* m_options_layout = nullptr;
    std::vector<ui_kit::ChoiceOptionCard*> m_option_cards;
    QWidget* m_explanation_panel = nullptr;
    QLabel* m_score_label = nullptr;
    QLabel* m_answer_label = nullptr;
    QLabel* m_explanation_heading = nullptr;
    QLabel* m_explanation_text = nullptr;
    QLabel* m_explanation_image = nullptr;
    QLabel* m_source_text = nullptr;
    QLabel* m_answer_state = nullptr;
    QLabel* m_status_label = nullptr;
    QLabel* m_kind_label = nullptr;
    QLabel* m_toolbar_total = nullptr;
    QLabel* m_toolbar_number = nullptr;
    QLabel* m_toolbar_internal = nullptr;
    QLabel* m_toolbar_score = nullptr;
    QLabel* m_timer_label = nullptr;
    ui_kit::CanvasControl* m_memorization_button = nullptr;
    ui_kit::CanvasControl* m_topmost_button = nullptr;
    ui_kit::CanvasControl* m_mark_button = nullptr;
    QPointer<QWidget> m_search_window;
};

/// The page colour and the label helpers the choice page and its dialogs share.
QLabel* choice_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour);
/// Sets a label's text colour token.
void set_label_colour(QLabel* label, const std::string& colour);
/// Paints a widget's background with a colour token.
void fill_background(QWidget* widget, const std::string& colour);
/// Changes the caption of a toolbar or rounded button.
void set_button_caption(ui_kit::CanvasControl* button, const std::string& text);
/// A rounded soft button 38 high (primary or soft colours); `crisp` draws the crisp choice outline, else the
/// primary colour (primary buttons) or the default border.
ui_kit::CanvasControl* choice_soft_button(QWidget* parent, const std::string& text, std::function<void()> command,
                                         bool primary, int width = 86, bool crisp = true);

} // namespace zedo::pages
