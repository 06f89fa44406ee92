// The operation page's state: building the question list, loading and moving between questions, the learning
// session and the way back to the home.

// The learning hooks come first: their header uses a name that the toolkit's headers turn into a macro.
#include "services/learning/desktop_learning.h"

#include "pages/operation/ui/page.h"
#include "shell/ui/subject_home.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include "base/record_text.h"
#include "pages/operation/questions.h"
#include "pages/operation/sessions.h"
#include "pages/python/page_scoring.h"
#include "services/notes/ui/notes_ui.h"
#include "subjects/python/practice_scoring.h"
#include "ui_kit/question_reader.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/question_badges.h"
#include "ui_kit/ui/scoring_run.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui_motion.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::pages {

using base::Value;

// Only stores its arguments; no widgets exist until initialize() runs. That step is separate
// because virtual hooks called from a constructor would not reach a derived page's overrides. An
// empty question kind falls back to BASIC_OPERATION.
PythonBasicOperationPage::PythonBasicOperationPage(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                                   shell::SubjectIdentity subject, std::string question_kind,
                                                   OperationPageSettings settings)
    : QWidget(home_window, Qt::Window), m_home_window(home_window), m_home(home), m_subject(std::move(subject)),
      m_question_kind(question_kind.empty() ? BASIC_OPERATION : std::move(question_kind)),
      m_settings(std::move(settings)), m_practice(std::make_unique<services::PracticePage>())
{
    // Qt must not delete the page on close, since _return_home() schedules the deletion itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// Tracking ends here while the members are still alive, because the practice record holds a
// callback into this page. The destructor also runs for a page whose initialize() threw, possibly
// before tracking began.
PythonBasicOperationPage::~PythonBasicOperationPage()
{
    _cancel_timer();
    services::finish_practice_tracking(*m_practice);
}

PythonBasicOperationPage* PythonBasicOperationPage::create(QWidget* home_window,
                                                           const shell::SubjectRuntimeHolder* home,
                                                           shell::SubjectIdentity subject, std::string question_kind,
                                                           OperationPageSettings settings)
{
    return initialized(new PythonBasicOperationPage(home_window, home, std::move(subject), std::move(question_kind),
                                                    std::move(settings)));
}

const std::vector<std::string>& PythonBasicOperationPage::SIDE_ACTIONS()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> actions = {"考生文件夹",   "工具箱",   "抽取资源",
                                                     "查看原始素材", "满分答案", "总评分"};
    return actions;
}

// The order matters: the kind configuration feeds the question list, the list sizes the state
// vectors, and the widgets must exist before the first question is loaded into them. An exception
// leaves through initialized(), which deletes the page.
void PythonBasicOperationPage::initialize()
{
    m_layout = ui_kit::practice_layout(layout_kind());
    m_kind_config = _question_kind_config(m_question_kind);
    // Supplies a default only when the configuration has no value of its own.
    if (!m_kind_config.get("prompt_max_lines")) {
        m_kind_config.as_map()["prompt_max_lines"] = 120;
    }
    const std::string page_title = base::member_text(m_kind_config, "page_title");
    setWindowTitle(QString::fromStdString(
        std::string(base::APP_TITLE) + " - " + (_uses_reference_operation_shell() ? std::string("全真题库") : page_title)));
    // at() throws if the layout gives fewer than two numbers, rather than reading past the end.
    const std::vector<int> size = ui_kit::layout_tuple(m_layout, "window");
    ui_kit::center_window(this, size.at(0), size.at(1));
    setMinimumSize(960, 600);
    setAutoFillBackground(true);
    setStyleSheet(
        QString("PythonBasicOperationPage { background: %1; }").arg(QString::fromStdString(ui_kit::color("page"))));
    m_questions = _build_questions_for_current_point();
    // m_states and m_selected run parallel to m_questions and must be resized whenever the list is
    // replaced.
    m_states.assign(m_questions.size(), "unanswered");
    m_selected.assign(m_questions.size(), "");
    m_index = 0;
    _build();
    _load_question(0);
    _start_timer();
    m_practice->user_phone = m_settings.user_phone;
    m_practice->home_user_phone = m_settings.home_user_phone;
    m_practice->subject_code = m_subject.code;
    m_practice->class_name = "PythonBasicOperationPage";
    m_practice->question_bank_size = m_questions.size();
    m_practice->question_kind = m_question_kind;
    // Reads the index at call time, so the record follows navigation. It captures this and must
    // not be called once the page is gone.
    m_practice->current_question = [this] { return _current_question(); };
    // Comes last, after the record's fields have been filled in.
    services::start_practice_tracking(*m_practice);
}

// Depends on both the subject and the kind: another subject with the same kind gets the plain
// look.
bool PythonBasicOperationPage::_uses_reference_operation_shell() const
{
    return m_subject.code == "66" && (m_question_kind == BASIC_OPERATION || m_question_kind == SIMPLE_APPLICATION ||
                                      m_question_kind == COMPREHENSIVE_APPLICATION);
}

bool PythonBasicOperationPage::_is_reference_basic_operation() const
{
    return m_subject.code == "66" && m_question_kind == BASIC_OPERATION;
}

Value PythonBasicOperationPage::_question_kind_config(const std::string& question_kind) const
{
    return python_kind_config(question_kind);
}

// A home with a runtime and a named bank decides alone, and an error raised there is passed on
// instead of falling back to the catalogue. Otherwise the settings catalogue is read, and a
// missing block or key gives an empty list.
Value PythonBasicOperationPage::_configured_choice_questions() const
{
    const std::string bank = operation_bank_name(m_question_kind);
    const bool has_runtime = m_home != nullptr && m_home->subject_runtime() != nullptr;
    if (has_runtime && !bank.empty()) {
        return shell::operation_bank_for_home(m_home, bank);
    }
    const Value* block = base::map_member(m_settings.catalog, "python_question_bank");
    const Value* records =
        block ? base::list_member(*block, base::member_text(m_kind_config, "bank_key")) : nullptr;
    return records ? *records : Value::list();
}

Value PythonBasicOperationPage::_question_from_record(std::size_t index, const Value& record) const
{
    return operation_question_from_record(index, record, m_kind_config);
}

Value::Items PythonBasicOperationPage::_build_placeholder_questions() const
{
    return placeholder_questions(m_kind_config);
}

// Turns the raw records into questions and falls back to placeholders when none is usable.
Value::Items PythonBasicOperationPage::_build_questions_for_current_point() const
{
    const Value records = _configured_choice_questions();
    Value::Items questions;
    if (records.is_sequence()) {
        for (const Value& record : records.items()) {
            // Entries that are not maps are skipped, and the index comes from the questions kept
            // so far, so numbering has no gaps: map, text, map gives indices 0 and 1.
            if (record.is_map())
                questions.push_back(_question_from_record(questions.size(), record));
        }
    }
    return questions.empty() ? _build_placeholder_questions() : questions;
}

// An index outside the list, as with an empty one, gives an empty map instead of an invalid
// access.
Value PythonBasicOperationPage::_current_question() const
{
    return m_index < m_questions.size() ? m_questions[m_index] : Value::map();
}

// Refreshes the widgets from one question. An empty list returns at once, leaving the index and
// the display as they were.
void PythonBasicOperationPage::_load_question(std::size_t index)
{
    if (m_questions.empty())
        return;
    // Clamps to the last entry: with 10 questions, index 15 becomes 9. The empty check above keeps
    // size() - 1 from wrapping around.
    m_index = std::min(index, m_questions.size() - 1);
    const Value& question = m_questions[m_index];
    m_badge->set_number(base::member_text(question, "number"));
    m_badge->set_result(badge_result(m_states[m_index]));
    const auto [prompt, hint] = _split_prompt_hint(base::member_text(question, "title"));
    m_prompt->setPlainText(QString::fromStdString(prompt));
    m_hint_label->setText(QString::fromStdString(hint));
    fit_prompt_height();
    _render_question_image(question);
    // A page whose side panel has no source card (the chapter pages) leaves the line out.
    if (m_source_label != nullptr)
        m_source_label->setText(QString::fromStdString(choice_source_text(question)));
    const ToolbarStrip strip =
        toolbar_strip(question, m_index, m_questions.size(), base::member_text(m_kind_config, "page_title"));
    // The order must match m_strip_labels, which has to hold at least five labels by now.
    const std::string texts[] = {strip.type, strip.total, strip.number, strip.internal_id, strip.score};
    for (std::size_t i = 0; i < 5; ++i)
        m_strip_labels[i]->setText(QString::fromStdString(texts[i]));
    // The prompt's background blends from the selection colour back to the panel.
    ui_kit::animate_color(
        m_prompt, ui_kit::color("selected_card_background"), ui_kit::color("panel"), "normal",
        [prompt = QPointer<QTextEdit>(m_prompt)](const std::string& colour) {
            // The animation can outlive the prompt widget; the guarded pointer is then null and
            // the late call does nothing.
            if (prompt)
                prompt->setStyleSheet(
                    QString("QTextEdit { background: %1; border: none; }").arg(QString::fromStdString(colour)));
        });
    // Otherwise a new question would open at the scroll position of the one before.
    m_scroll->verticalScrollBar()->setValue(0);
    _refresh_pinned_question_window();
}

std::pair<std::string, std::string> PythonBasicOperationPage::_split_prompt_hint(const std::string& title) const
{
    return split_prompt_hint(title);
}

// Out-of-range indices are ignored. The badge changes only for the question on screen; for others
// the stored state is picked up when _load_question() shows them.
void PythonBasicOperationPage::set_question_state(std::size_t index, const std::string& state)
{
    if (index >= m_states.size())
        return;
    m_states[index] = state;
    if (index == m_index)
        m_badge->set_result(badge_result(state));
}

void PythonBasicOperationPage::_previous_question()
{
    // The index is unsigned, so subtracting one from zero would wrap to a huge value.
    if (m_index == 0)
        return;
    _load_question(m_index - 1);
    // The extraction takes no index, so the new question must be loaded first. The check on its
    // left keeps other kinds from extracting at all, and the toast appears only when extraction
    // returns true.
    if (_is_reference_basic_operation() && _extract_materials_for_navigation())
        _show_resource_toast();
}

void PythonBasicOperationPage::_next_question()
{
    // Adding to the index instead of subtracting from the size keeps an empty list from wrapping:
    // 0 + 1 >= 0 stops here.
    if (m_index + 1 >= m_questions.size())
        return;
    _load_question(m_index + 1);
    if (_is_reference_basic_operation() && _extract_materials_for_navigation())
        _show_resource_toast();
}

// The vectors are reset before loading because _load_question() reads the state at the new index.
// With an empty list that call returns early, and _current_question() then gives an empty map.
void PythonBasicOperationPage::replace_question_bank(Value::Items questions)
{
    m_questions = std::move(questions);
    m_states.assign(m_questions.size(), "unanswered");
    m_selected.assign(m_questions.size(), "");
    m_practice->question_bank_size = m_questions.size();
    _load_question(0);
}

std::vector<long long> PythonBasicOperationPage::_available_exam_sessions() const
{
    return available_exam_sessions(m_questions);
}

// The maximum comes before the points earned in the parameters; swapping them would still compile,
// as both are doubles.
void PythonBasicOperationPage::record_score(const Value& question, double total, double earned)
{
    services::PracticeRecord record;
    record.event_type = "score";
    record.score = earned;
    record.max_score = total;
    record.correct = python_score_correct(total, earned);
    record.question = question;
    services::record_practice_answer(*m_practice, record);
}

void PythonBasicOperationPage::_status(const std::string&)
{
    // The operation page has no status line: the texts that shared code reports are not shown.
}

void PythonBasicOperationPage::closeEvent(QCloseEvent* event)
{
    // Refusing the event stops Qt from closing the window itself, leaving the hiding and deletion
    // to _return_home().
    event->ignore();
    _return_home();
}

void PythonBasicOperationPage::_return_home()
{
    // The page lives on briefly after leaving, so a second close must not repeat the steps or
    // schedule another deletion.
    if (m_returning)
        return;
    m_returning = true;
    setProperty(shell::OPERATION_PAGE_RETURNING_PROPERTY, true);
    _cancel_timer();
    _hide_resource_toast();
    _close_pinned_question_window();
    if (!m_dock_mode.empty() || m_compact_mode)
        _restore_basic_full_window();
    // The home window appears before this one is hidden, so the screen is not left without either.
    if (m_home_window)
        ui_kit::show_window_without_fullscreen_flash(m_home_window);
    // Has to follow _close_pinned_question_window(), which shows the page again.
    hide();
    // Deletion waits for the event loop, so the page is not destroyed inside its own closeEvent().
    // With this as context, the timer is dropped if the page is destroyed earlier.
    QTimer::singleShot(20, this, [this] { deleteLater(); });
}

} // namespace zedo::pages
