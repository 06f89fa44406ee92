// The office document page's actions: the file actions with their error dialog, the toolbox and the scoring.
#include "base/paths.h"
#include "services/learning/desktop_learning.h"

#include <QMessageBox>
#include <QTimer>

#include "base/errors.h"
#include "base/record_text.h"
#include "base/text.h"
#include "pages/office/ui/operation_page.h"
#include "pages/office/ui/reference_score_window.h"
#include "pages/office/ui/score_window.h"
#include "platform/desktop.h"
#include "platform/office_discovery.h"
#include "platform/process.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;
using wps_spreadsheet_scoring::OperationQuestionSession;

namespace {

/// The path text of a session's candidate folder, or empty when there is no session.
std::string folder_text(WpsOfficeOperationQuestionPage& page)
{
    // This runs inside error handlers. A session that cannot be had must give an empty path here,
    // or a second error would replace the one being reported.
    try {
        return base::path_utf8(page._current_wps_session().candidate_folder());
    } catch (const base::Error&) {
        return {};
    }
}

} // namespace

void WpsOfficeOperationQuestionPage::_show_operation_error(const std::string& action, const std::string& error,
                                                           const std::string& path,
                                                           const std::optional<std::string>& step_id,
                                                           const std::string& title,
                                                           const std::optional<std::string>& legacy_label)
{
    std::optional<long long> number;
    // With no question at the index, or no "number" in its record, the number stays unset and the
    // message is built without it.
    if (m_index < m_questions.size()) {
        if (const Value* value = m_questions[m_index].get("number"))
            number = base::whole_number_of(*value);
    }
    const OperationErrorText text =
        office_operation_error_text(action, error, number, path, step_id, title, legacy_label);
    show_notice({PageNotice::Kind::error, text.title, text.body});
}

bool WpsOfficeOperationQuestionPage::file_action(const std::string& action, const std::function<void()>& work,
                                                 const std::optional<std::string>& step_id)
{
    // Errors of the sessions' file work are reported; anything else is a fault and propagates.
    try {
        // True means the work ran to its end; after a reported error the result is false, and
        // callers use it to skip their success steps.
        work();
        return true;
    } catch (const base::ValueError& error) {
        // The path shown is the candidate folder, looked up anew in the handler because the work
        // may have failed before it had a session.
        _show_operation_error(action, error.what(), folder_text(*this), step_id);
    } catch (const base::FileSystemError& error) {
        _show_operation_error(action, error.what(), folder_text(*this), step_id);
    } catch (const fs::filesystem_error& error) {
        _show_operation_error(action, error.what(), folder_text(*this), step_id);
    }
    return false;
}

void WpsOfficeOperationQuestionPage::_open_candidate_folder()
{
    file_action("打开考生文件夹", [this] {
        OperationQuestionSession& session = _current_wps_session();
        // Resources are extracted just when the folder is missing, so opening an existing folder
        // leaves the files in it alone.
        if (!fs::exists(session.candidate_folder()))
            session.extract_resources();
        // A handler from the settings takes the place of the desktop's own way of opening the
        // folder.
        if (m_settings.open_folder) {
            m_settings.open_folder(session.candidate_folder());
        } else {
            platform::shell_open(session.candidate_folder());
        }
    });
}

void WpsOfficeOperationQuestionPage::_extract_materials()
{
    // Declared outside the lambda so that the path is still there for the record and the notice
    // once the work is done.
    fs::path folder;
    if (!file_action("抽取资源", [&] { folder = _current_wps_session().extract_resources(); }))
        return;
    // Reached only after a successful extraction: a failed one leaves the question's state and its
    // stored folder as they were.
    set_question_state(m_index, "unanswered");
    m_questions[m_index].as_map()["candidate_folder"] = base::path_utf8(folder);
    show_notice({PageNotice::Kind::information, "抽取资源",
                 "抽取资源成功，请打开考生文件夹做题。\n\n" + base::path_utf8(folder)});
}

void WpsOfficeOperationQuestionPage::_open_original_materials_window()
{
    Value entries;
    // On failure the error has already been shown, and no window is opened.
    if (!file_action("查看原始素材", [&] { entries = _current_wps_session().original_entries(); }))
        return;
    auto* window = new SessionMaterialsWindow(
        this, entries, base::member_text(_current_question(), "internal_id"),
        [this](const std::vector<std::string>& paths) {
            // The session takes its list as a Value, so the chosen paths are converted one by one
            // in the given order.
            Value chosen = Value::list();
            for (const std::string& path : paths)
                chosen.append(Value(path));
            std::string joined;
            // Used for the error text alone: "a" and "b" become "a, b".
            for (const std::string& path : paths)
                joined += (joined.empty() ? "" : ", ") + path;
            // Not run through file_action(), because the window needs the outcome as a bool, the
            // wider base::Error is caught here, and the message can name the chosen materials
            // under the folder.
            try {
                _current_wps_session().copy_original_entries(chosen);
                return true;
            } catch (const base::Error& error) {
                const std::string where = folder_text(*this) + (paths.empty() ? "" : "\n原始素材：" + joined);
                _show_operation_error("恢复原始素材", error.what(), where);
            } catch (const fs::filesystem_error& error) {
                _show_operation_error("恢复原始素材", error.what(), folder_text(*this));
            }
            return false;
        });
    connect(window, &SessionMaterialsWindow::notice_requested, this, [this](const QString& title, const QString& text) {
        show_notice({PageNotice::Kind::information, title.toStdString(), text.toStdString()});
    });
    m_session_materials = window;
    window->show();
}

void WpsOfficeOperationQuestionPage::_apply_full_score_answer()
{
    // The success notice depends on the result, so a failure shows its error dialog and nothing
    // more.
    if (file_action("满分答案", [this] { _current_wps_session().apply_full_score_answer(); }))
        show_notice({PageNotice::Kind::information, "满分答案", "满分答案生成成功，文件已经保存到考生文件夹。"});
}

void WpsOfficeOperationQuestionPage::_extract_step_resources(const std::string& step_id)
{
    // The step id goes both to the session and to file_action(), which passes it on to the error
    // text.
    if (file_action("步骤资源", [&] { _current_wps_session().extract_step_resources(step_id); }, step_id))
        show_notice({PageNotice::Kind::information, "步骤资源", "本步骤做题资源已抽取到考生文件夹。"});
}

void WpsOfficeOperationQuestionPage::_apply_step_answer(const std::string& step_id)
{
    // Works on one step, unlike the full-score answer, and likewise leaves the question's state
    // untouched.
    if (file_action("步骤答案", [&] { _current_wps_session().apply_step_answer(step_id); }, step_id))
        show_notice({PageNotice::Kind::information, "步骤答案", "本步骤满分答案已生成并保存到考生文件夹。"});
}

bool WpsOfficeOperationQuestionPage::_candidate_file_is_ready(const fs::path& path) const
{
    return office_candidate_file_is_ready(path, m_constants.require_exact_candidate_case);
}

std::string WpsOfficeOperationQuestionPage::_candidate_file_error(const fs::path& path) const
{
    return office_candidate_file_error(m_constants.candidate_label, path, m_constants.require_exact_candidate_case);
}

fs::path WpsOfficeOperationQuestionPage::session_candidate_path(OperationQuestionSession& session,
                                                                const Value& record) const
{
    // The value read here is dropped; the path returned is the session's own.
    office_candidate_value(record, m_constants.candidate_field);
    return session.candidate_file_path();
}

fs::path WpsOfficeOperationQuestionPage::_candidate_path(OperationQuestionSession& session, const Value& record) const
{
    // The page's constants pick the source: the session's own file path, or the candidate folder
    // joined with the name in the record's candidate field.
    if (m_constants.candidate_from_session)
        return session_candidate_path(session, record);
    return session.candidate_folder() / base::utf8_path(office_candidate_value(record, m_constants.candidate_field));
}

void WpsOfficeOperationQuestionPage::toolbox_action(const std::function<void(fs::path&)>& work)
{
    // The work fills this in by reference, so the handlers can name the file it had got to. It is
    // still empty if the work fails earlier, for example while getting the session.
    fs::path candidate;
    const std::string title = "无法启动" + m_constants.subject_title;
    try {
        // The same three error types as in file_action() are reported, but with a title of their
        // own and the candidate file as the path instead of the folder.
        work(candidate);
    } catch (const base::ValueError& error) {
        _show_operation_error("启动工具箱", error.what(), base::path_utf8(candidate), std::nullopt, title, "文档");
    } catch (const base::FileSystemError& error) {
        _show_operation_error("启动工具箱", error.what(), base::path_utf8(candidate), std::nullopt, title, "文档");
    } catch (const fs::filesystem_error& error) {
        _show_operation_error("启动工具箱", error.what(), base::path_utf8(candidate), std::nullopt, title, "文档");
    }
}

void WpsOfficeOperationQuestionPage::_open_toolbox()
{
    toolbox_action([this](fs::path& candidate) {
        OperationQuestionSession& session = _current_wps_session();
        const Value record = current_record();
        office_candidate_value(record, m_constants.candidate_field);
        // Assigned before the readiness checks so that an error thrown by them is reported with
        // this path.
        candidate = _candidate_path(session, record);
        // Extraction is tried once, and only on pages whose constants allow it; a file that is
        // already ready is not extracted over.
        if (!_candidate_file_is_ready(candidate) && m_constants.auto_extract_on_missing_candidate)
            session.extract_resources();
        // Checked again because the extraction may not have produced the file, or may not have
        // been allowed at all.
        if (!_candidate_file_is_ready(candidate))
            throw base::FileSystemError(_candidate_file_error(candidate));
        session.mark_candidate_opened();
        try {
            // A file system error gets the tool's name put in front of it, while a ValueError for
            // a wrong tool id passes through unchanged to toolbox_action().
            _launch_tool(m_constants.tool_id, candidate);
        } catch (const base::FileSystemError& error) {
            throw base::FileSystemError("启动 " + m_constants.subject_title + "工具失败：" + error.what());
        }
    });
}

void WpsOfficeOperationQuestionPage::open_candidate_document(const fs::path& path)
{
    // Only a document of this question's candidate folder goes to the desktop, never a program or a link.
    require_openable_candidate(_current_wps_session().candidate_folder(), path);
    // The folder check stands before this block, so its errors keep their own type instead of
    // being converted below.
    try {
        if (m_settings.open_document) {
            m_settings.open_document(path);
        } else {
            platform::shell_open(path);
        }
    } catch (const base::FileSystemError&) {
        // This handler has to come first: the general one below would otherwise wrap the error
        // again.
        throw;
    } catch (const std::exception& error) {
        // toolbox_action() reports a fixed set of types, so other exceptions are converted to one
        // it knows, with the document's path attached.
        throw base::FileSystemError(error.what(), base::path_utf8(path));
    }
}

void WpsOfficeOperationQuestionPage::require_desktop_tool(const std::string& tool_id) const
{
    // The given id is stripped and lowercased but the constant is not, so the constant must
    // already be in that form: " ET " matches "et", but not a constant written "ET".
    if (base::to_lower(base::strip(tool_id)) != m_constants.tool_id)
        throw base::ValueError("unsupported " + m_constants.desktop_tool + " tool: " + tool_id);
}

void WpsOfficeOperationQuestionPage::_launch_tool(const std::string& tool_id, const fs::path& candidate)
{
    // Pages with a desktop tool name leave the choice of program to the document handler; the
    // others go on to look up a WPS program and start it themselves.
    if (!m_constants.desktop_tool.empty()) {
        require_desktop_tool(tool_id);
        open_candidate_document(candidate);
        return;
    }
    const std::string id = base::to_lower(base::strip(tool_id));
    if (id.empty())
        throw base::ValueError("WPS Office tool id is required");
    // The id is compared after normalising, while the message quotes it as it was given.
    if (id != "wps" && id != "et" && id != "wpp")
        throw base::ValueError("unsupported WPS Office tool: " + tool_id);
    // Comes before the lookup and both ways of starting, so neither the settings' starter nor the
    // process below gets a file that failed the check.
    require_openable_candidate(_current_wps_session().candidate_folder(), candidate);
    const std::string executable = platform::discover_wps_executable(id, m_settings.env);
    if (executable.empty())
        throw base::FileSystemError("WPS Office tool is unavailable: " + id);
    // The starter from the settings gets the same two arguments as the real process, program
    // first, then document.
    if (m_settings.start_program) {
        m_settings.start_program({executable, base::path_utf8(candidate)});
        return;
    }
    platform::ProcessOptions options;
    options.arguments = {executable, base::path_utf8(candidate)};
    // The program starts in the document's own folder rather than in that of this application.
    options.working_folder = candidate.parent_path();
    try {
        platform::start_detached(options);
    } catch (const base::FileSystemError&) {
        throw;
    } catch (const std::exception& error) {
        // Here the path attached to the error is the program's, since starting it is what failed.
        throw base::FileSystemError(error.what(), executable);
    }
}

bool WpsOfficeOperationQuestionPage::record_scoring_result(const Value& result,
                                                           const std::optional<std::string>& step_id)
{
    const OfficeScoreRecord scored = office_score_record(result, m_constants.score_unit_divisor);
    // Only a score of the whole question changes its state; the score of a single step goes into
    // the practice record and no further.
    if (!step_id)
        set_question_state(m_index, office_score_state(scored));
    services::PracticeRecord record;
    record.event_type = "score";
    // Unset for a whole question, which is how the two kinds of score event can be told apart.
    record.step_id = step_id;
    record.correct = scored.correct;
    record.score = scored.score;
    record.max_score = scored.max_score;
    record.question = _current_question();
    services::record_practice_answer(practice_record(), record);
    return scored.correct;
}

void WpsOfficeOperationQuestionPage::open_score(const std::optional<std::string>& step_id)
{
    Value result;
    try {
        // Every standard exception ends in a notice here, unlike in file_action(), and a failed
        // scoring is not recorded.
        result = _current_wps_session().score(step_id);
    } catch (const std::exception& error) {
        show_notice(score_failure_notice(error));
        return;
    }
    const bool correct = record_scoring_result(result, step_id);
    // The result is recorded before this test, so one that cannot be scored still reaches the
    // practice record but opens no score window.
    if (!office_score_record(result, m_constants.score_unit_divisor).scorable) {
        show_notice({PageNotice::Kind::information, "暂不能评分", OFFICE_UNSCORABLE_TEXT});
        return;
    }
    m_last_score_window = show_score_window(result, correct, step_id);
}

PageNotice WpsOfficeOperationQuestionPage::score_failure_notice(const std::exception& error) const
{
    // A page's own failure text replaces the general one; the error's message then follows after a
    // blank line.
    const std::string text = m_constants.score_failure_text.empty()
                                 ? office_score_failure_text(m_constants.subject_title, error.what())
                                 : m_constants.score_failure_text + "\n\n" + error.what();
    return {PageNotice::Kind::error, "评分失败", text};
}

QWidget* WpsOfficeOperationQuestionPage::show_reference_score_window(const Value& result,
                                                                     const std::optional<std::string>& step_id,
                                                                     ReferenceScoreText units_text)
{
    auto* window = new OfficeReferenceScoreWindow(this, result, current_record(), std::move(units_text));
    connect(window, &OfficeReferenceScoreWindow::open_folder_requested, this, [this] { _open_candidate_folder(); });
    // Rescoring waits for the next pass of the event loop, so the window's signal handling ends
    // before a new window is made. The step id is captured by value because the reference
    // parameter is gone by then.
    connect(window, &OfficeReferenceScoreWindow::rescore_requested, this,
            [this, step_id] { QTimer::singleShot(0, this, [this, step_id] { open_score(step_id); }); });
    window->show();
    return window;
}

QWidget* WpsOfficeOperationQuestionPage::show_score_window(const Value& result, bool correct,
                                                           const std::optional<std::string>& step_id)
{
    // The constants choose between two windows, and open_score() keeps whichever is returned as
    // the last score window.
    if (m_constants.reference_score_grid)
        return show_reference_score_window(result, step_id);
    // The index counts from 0 and the window gets a number counting from 1, so index 0 is passed
    // as 1.
    auto* window = new OfficeScoreWindow(this, m_constants, office_report_result(result, current_record()),
                                         correct, m_index + 1, step_id);
    connect(window, &OfficeScoreWindow::open_folder_requested, this, [this] { _open_candidate_folder(); });
    connect(window, &OfficeScoreWindow::rescore_requested, this, [this, step_id] {
        // The window closes itself first; scoring again opens a fresh one.
        QTimer::singleShot(0, this, [this, step_id] { open_score(step_id); });
    });
    // Set on this branch alone; the reference grid window is not stored here.
    m_office_score_window = window;
    window->show();
    return window;
}

} // namespace zedo::pages
