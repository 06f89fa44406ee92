// The learning hooks come first: their header uses a name that the toolkit's headers turn into a macro.
#include "base/paths.h"
#include "services/learning/desktop_learning.h"

#include "pages/operation/ui/basic_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/record_text.h"
#include "base/text.h"
#include "internet_tools/wps_basic_operation_bank.h"
#include "internet_tools/wps_basic_operation_session.h"
#include "pages/operation/basic_questions.h"
#include "pages/operation/ui/page_style.h"
#include "pages/operation/ui/session_windows.h"
#include "platform/desktop.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;

// Both variants run under the same question kind; only the workspace folder differs, which keeps
// the files of one apart from those of the other.
WpsBasicOperationPage::WpsBasicOperationPage(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                             shell::SubjectIdentity subject, OperationPageSettings settings,
                                             bool ms_office)
    : WpsBasicOperationPage(home_window, home, std::move(subject), std::move(settings), "wps_basic_operation",
                            ms_office ? "ms_basic_operation" : "wps_basic_operation")
{
}

WpsBasicOperationPage::WpsBasicOperationPage(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                             shell::SubjectIdentity subject, OperationPageSettings settings,
                                             std::string question_kind, const std::string& workspace_name)
    : PythonBasicOperationPage(home_window, home, std::move(subject), std::move(question_kind), std::move(settings))
{
    // Read from `m_settings`, because the `settings` parameter has already been moved into the
    // base class.
    m_session_root = m_settings.app_dir / "workspace" / base::utf8_path(workspace_name);
}

std::shared_ptr<internet_tools::OperationQuestionSession> WpsBasicOperationPage::make_session(const Value& record) const
{
    return std::make_shared<internet_tools::WpsBasicOperationSession>(m_session_root, record);
}

std::string WpsBasicOperationPage::shown_hint() const
{
    return BASIC_OPERATION_HINT;
}

std::vector<std::string> WpsBasicOperationPage::side_actions() const
{
    // Each name must be a key of the command map in _build_side_panel, which looks it up with at()
    // and throws for an unknown one. The order here is the order of the buttons.
    return {"考生文件夹", "抽取资源", "查看原始素材", "满分答案", "总评分"};
}

const Value* WpsBasicOperationPage::record_of(const Value& question) const
{
    // The record sits under one of two keys, depending on which builder made the question. The
    // result is null when neither is there, and otherwise it points into `question`, so the
    // question must outlive it.
    const Value* record = question.get("wps_record");
    return record ? record : question.get("web_record");
}

WpsBasicOperationPage::~WpsBasicOperationPage() = default;

WpsBasicOperationPage* WpsBasicOperationPage::create(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                                     shell::SubjectIdentity subject, OperationPageSettings settings,
                                                     bool ms_office)
{
    // The constructor of this class only sets the workspace root. initialized() receives the
    // complete object, so a virtual call made from there reaches this class's own methods, which a
    // call from a base constructor would not.
    return initialized(new WpsBasicOperationPage(home_window, home, std::move(subject), std::move(settings), ms_office));
}

Value WpsBasicOperationPage::_question_kind_config(const std::string&) const
{
    return basic_operation_kind_config();
}

Value WpsBasicOperationPage::configured_records(const std::string& home_kind, const std::function<Value()>& load_bank,
                                                const std::string& member) const
{
    // A home window with a subject runtime decides the records alone; `load_bank` runs only
    // without one. A loaded bank that lacks the list `member` gives an empty list.
    if (m_home != nullptr && m_home->subject_runtime() != nullptr)
        return shell::operation_bank_for_home(m_home, home_kind);
    const Value bank = load_bank();
    const Value* records = base::list_member(bank, member);
    return records ? *records : Value::list();
}

Value WpsBasicOperationPage::_configured_choice_questions() const
{
    return configured_records(
        "basic", [] { return internet_tools::load_wps_basic_operation_bank(); }, "basic_operation_questions");
}

std::shared_ptr<internet_tools::OperationQuestionSession>
WpsBasicOperationPage::shared_session_for(const Value& record) const
{
    const Value* id_value = record.is_map() ? record.get("internal_id") : nullptr;
    const long long id = id_value ? base::whole_number_of(*id_value).value_or(0) : 0;
    // Sessions are created on first use and then shared by everything that asks for the same id,
    // whatever record it passes. The lookup inserts an empty slot first; if make_session throws,
    // the slot stays empty and the next call tries again. A record without a whole-number id uses
    // key 0.
    auto& session = m_sessions[id];
    if (!session)
        session = make_session(record);
    return session;
}

internet_tools::OperationQuestionSession& WpsBasicOperationPage::session_for(const Value& record) const
{
    // The reference is valid as long as `m_sessions` holds the session; a caller that needs it for
    // longer takes the shared pointer from shared_session_for.
    return *shared_session_for(record);
}

Value WpsBasicOperationPage::_question_from_record(std::size_t index, const Value& record) const
{
    // Asking for the folder already creates the record's session, so building the list creates the
    // sessions too. Extracting the resources is left to _load_question.
    return basic_question_from_record(index, record, base::path_utf8(session_for(record).candidate_folder()));
}

internet_tools::OperationQuestionSession& WpsBasicOperationPage::current_session()
{
    // Held in a local variable because `record` points into it.
    const Value question = _current_question();
    const Value* record = record_of(question);
    // A question without an attached record stands in for it: it carries an `internal_id` too,
    // which is what the session lookup needs.
    return session_for(record ? *record : question);
}

std::pair<std::string, std::string> WpsBasicOperationPage::_split_prompt_hint(const std::string& title) const
{
    // The title isn't searched for a "提示：" marker, as it is on the Python page; all of it is the
    // prompt, and the hint is the page's fixed one.
    return {base::strip(title), shown_hint()};
}

// Runs `work` and tells whether it finished. A standard exception becomes an error notice titled
// with `action`, and the caller has to stop on false; an exception of another type passes through.
bool WpsBasicOperationPage::guarded(const std::string& action, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        show_notice({PageNotice::Kind::error, action, error.what()});
        return false;
    }
}

void WpsBasicOperationPage::_load_question(std::size_t index)
{
    // The base class loads the question first, as the steps below rely on `m_index` and the hint
    // label it leaves behind.
    PythonBasicOperationPage::_load_question(index);
    if (m_questions.empty())
        return;
    // An error while the page is being built reaches the opener.
    const auto install = [this] {
        const fs::path folder = install_question(current_session());
        // The folder returned by the extraction replaces the one stored when the list was built,
        // so the question names the place where its files really are.
        m_questions[m_index].as_map()["candidate_folder"] = base::path_utf8(folder);
    };
    // Once the page is visible there is no opener left to catch the error, so it becomes a notice
    // and the question stays on screen.
    if (isVisible()) {
        guarded("抽取资源", install);
    } else {
        install();
    }
    // Set last, so it replaces whatever hint the base class showed. It also appears when a guarded
    // extraction failed.
    m_hint_label->setText(QString::fromStdString(shown_hint()));
}

fs::path WpsBasicOperationPage::install_question(internet_tools::OperationQuestionSession& session)
{
    return session.extract_resources();
}

void WpsBasicOperationPage::_build_side_panel()
{
    m_side_panel = bordered_frame(m_root_grid->parentWidget(), "sidebar", "line", "left",
                                  ui_kit::layout_int(m_layout, "separator_width"));
    m_side_panel->setFixedWidth(ui_kit::layout_int(m_layout, "side_width"));
    m_root_grid->addWidget(m_side_panel, 1, 1);
    auto* column = new QVBoxLayout(m_side_panel);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    // The map may know more names than the page shows: "工具箱" has a command but gets a button only
    // if side_actions() lists it. Its command looks the button up when clicked, because the
    // buttons are registered only in the loop below.
    const std::map<std::string, std::function<void()>> commands = {
        {"考生文件夹", [this] { _open_candidate_folder(); }},
        {"工具箱", [this] { _open_toolbox_menu(m_toolbar_buttons["side:工具箱"]); }},
        {"抽取资源", [this] { _extract_materials(); }},
        {"查看原始素材", [this] { _open_original_materials_window(); }},
        {"满分答案", [this] { _apply_reference_answer(); }},
        {"总评分", [this] { _open_scoring_result_window(); }}};
    const std::vector<std::string> actions = side_actions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        QWidget* button = soft_button(m_side_panel, actions[i], commands.at(actions[i]), actions[i] == "总评分",
                                      ui_kit::layout_int(m_layout, "action_button_width") - 2);
        // With five actions, indexes 0 to 3 fill rows 0 and 1 in pairs and index 4 gets row 2 to
        // itself.
        if (actions.size() % 2 == 1 && i + 1 == actions.size()) {
            // An odd last action sits alone in its row, centred across both columns.
            grid->addWidget(button, static_cast<int>(i / 2), 0, 1, 2, Qt::AlignHCenter);
        } else {
            grid->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
        }
        m_toolbar_buttons["side:" + actions[i]] = button;
    }
    column->addLayout(grid);
    m_source_label = add_source_card(m_side_panel, column, 210);
    column->addStretch(1);
}

void WpsBasicOperationPage::_open_candidate_folder()
{
    internet_tools::OperationQuestionSession& session = current_session();
    if (!guarded("考生文件夹", [&] {
            // Resources are extracted only when the folder is missing; an existing one is opened
            // as it is, with the work already saved in it.
            if (!fs::exists(session.candidate_folder()))
                session.extract_resources();
        })) {
        return;
    }
    // Not run through guarded(), because this notice has its own title and also names the path
    // that couldn't be opened.
    try {
        // A configured `open_folder` takes the place of the system shell.
        if (m_settings.open_folder) {
            m_settings.open_folder(session.candidate_folder());
        } else {
            platform::shell_open(session.candidate_folder());
        }
    } catch (const std::exception& error) {
        show_notice({PageNotice::Kind::error, "无法打开考生文件夹",
                     "路径：" + base::path_utf8(session.candidate_folder()) + "\n\n" + error.what()});
    }
}

void WpsBasicOperationPage::_extract_materials()
{
    fs::path folder;
    // On failure the question keeps its state and hint, since the reset below belongs to a
    // successful extraction only.
    if (!guarded("抽取资源", [&] { folder = current_session().extract_resources(); }))
        return;
    // Freshly extracted resources start the question over, so an earlier right or wrong mark is
    // dropped.
    set_question_state(m_index, "unanswered");
    m_hint_label->setText(BASIC_OPERATION_HINT);
    show_notice({PageNotice::Kind::information, "抽取资源",
                 std::string(BASIC_OPERATION_HINT) + "\n\n" + base::path_utf8(folder)});
}

void WpsBasicOperationPage::_open_original_materials_window()
{
    Value entries;
    // The entries are read before the window is created, so a failure leaves just the notice and
    // no empty window.
    if (!guarded("查看原始素材", [&] { entries = current_session().original_entries(); }))
        return;
    auto* window = new SessionMaterialsWindow(
        this, entries, base::member_text(_current_question(), "internal_id"),
        [this](const std::vector<std::string>& paths) {
            // The result tells the window whether the copy succeeded; the error itself has already
            // been shown by guarded().
            return guarded("查看原始素材", [&] { current_session().copy_original_entries(paths); });
        });
    connect(window, &SessionMaterialsWindow::notice_requested, this, [this](const QString& title, const QString& text) {
        show_notice({PageNotice::Kind::information, title.toStdString(), text.toStdString()});
    });
    m_session_materials = window;
    window->show();
}

void WpsBasicOperationPage::_apply_reference_answer()
{
    // The success notice depends on the result, so a failed answer shows only the error.
    if (guarded("满分答案", [this] { current_session().apply_full_score_answer(); })) {
        show_notice({PageNotice::Kind::information, "满分答案", "满分答案生成成功，文件已经保存到考生文件夹。"});
    }
}

void WpsBasicOperationPage::_open_scoring_result_window()
{
    Value result;
    // A scoring run that throws leaves no practice record and doesn't change the question's state.
    if (!guarded("总评分", [&] { result = current_session().score(); }))
        return;
    const bool full = simple_score_full(result);
    const auto number = [&](const char* key) {
        // A result that isn't a map or lacks the key is read as a null value, so no null pointer
        // is dereferenced.
        return base::number_of(result.is_map() && result.get(key) ? *result.get(key) : Value());
    };
    services::PracticeRecord record;
    record.event_type = "score";
    record.score = number("score");
    record.max_score = number("max_score");
    record.correct = full;
    record.question = _current_question();
    // Each scoring run adds a practice record, including those started again from the score
    // window, whose second callback calls this method.
    services::record_practice_answer(practice_record(), record);
    // There is no state for partial points: anything below full marks counts as "wrong", while the
    // record above keeps the points earned.
    set_question_state(m_index, full ? "correct" : "wrong");
    auto* window = new SimpleScoreWindow(
        this, result, [this] { _open_candidate_folder(); }, [this] { _open_scoring_result_window(); });
    m_score_window = window;
    window->show();
}

} // namespace zedo::pages
