/*
 * Adapts the general operation page to web and mail questions by overriding the steps that differ.
 * The overrides supply the question records, create a web session for a record and decide whether
 * its stored work is kept or its resources are extracted afresh. The toolbox menu opens a browser
 * or a mail window, and both get the session of the current question through current_web_session.
 */
#include "pages/operation/ui/web_page.h"

#include <QMenu>

#include "base/paths.h"
#include "base/record_text.h"
#include "internet_tools/ui/wps_outlook_window.h"
#include "internet_tools/ui/wps_web_browser_window.h"
#include "internet_tools/wps_web_question_bank.h"
#include "internet_tools/wps_web_session.h"
#include "pages/operation/basic_questions.h"

namespace zedo::pages {

using base::Value;

// The flag for the other office suite changes just the last name given to the base; the one before
// it is "wps_web" in both cases.
WpsWebQuestionPage::WpsWebQuestionPage(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                       shell::SubjectIdentity subject, OperationPageSettings settings, bool ms_office)
    : WpsBasicOperationPage(home_window, home, std::move(subject), std::move(settings), "wps_web",
                            ms_office ? "ms_web" : "wps_web")
{
}

// Construction is followed by a separate step because virtual calls made inside a base constructor
// would not reach the overrides of this class.
WpsWebQuestionPage* WpsWebQuestionPage::create(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                               shell::SubjectIdentity subject, OperationPageSettings settings,
                                               bool ms_office)
{
    return initialized(new WpsWebQuestionPage(home_window, home, std::move(subject), std::move(settings), ms_office));
}

// The requested kind is ignored, so the same configuration is returned whatever is asked for.
Value WpsWebQuestionPage::_question_kind_config(const std::string&) const
{
    return web_question_kind_config();
}

// The built-in question bank is passed as a function and not loaded here, which leaves the loading
// to configured_records.
Value WpsWebQuestionPage::_configured_choice_questions() const
{
    return configured_records(
        "web", [] { return internet_tools::load_wps_web_question_bank(); }, "web_questions");
}

// The session of the record is looked up first, because the question needs the path of its
// candidate folder.
Value WpsWebQuestionPage::_question_from_record(std::size_t index, const Value& record) const
{
    return web_question_from_record(index, record, base::path_utf8(session_for(record).candidate_folder()));
}

std::shared_ptr<internet_tools::OperationQuestionSession> WpsWebQuestionPage::make_session(const Value& record) const
{
    return std::make_shared<internet_tools::WpsWebSession>(m_session_root, record);
}

// Returns the folder the student works in. It is kept as it is when the session has stored state
// and the folder still exists; otherwise the resources are extracted. Stored state with a deleted
// folder therefore leads to a new extraction.
std::filesystem::path WpsWebQuestionPage::install_question(internet_tools::OperationQuestionSession& session)
{
    // The state file keeps the student's browsing and mail across showings and openings of the page; a state
    // file that did not read was set aside by the session, which then starts over here.
    const auto* web = dynamic_cast<internet_tools::WpsWebSession*>(&session);
    // Passing an error code makes a folder that cannot be examined count as not being there,
    // instead of throwing.
    std::error_code error;
    if (web != nullptr && web->state_is_stored() && std::filesystem::is_directory(web->candidate_folder(), error))
        return web->candidate_folder();
    return session.extract_resources();
}

std::string WpsWebQuestionPage::shown_hint() const
{
    return WEB_QUESTION_HINT;
}

std::vector<std::string> WpsWebQuestionPage::side_actions() const
{
    return {"考生文件夹", "工具箱", "抽取资源", "查看原始素材", "满分答案", "总评分"};
}

// Finds the session of the question now shown, using the question itself when it has no separate
// record. The result is null if the session is of another type.
std::shared_ptr<internet_tools::WpsWebSession> WpsWebQuestionPage::current_web_session()
{
    const Value question = _current_question();
    const Value* record = record_of(question);
    return std::dynamic_pointer_cast<internet_tools::WpsWebSession>(shared_session_for(record ? *record : question));
}

void WpsWebQuestionPage::_open_toolbox_menu(QWidget* button)
{
    auto* menu = new QMenu(this);
    // A new menu is made for each opening and destroyed when it closes, so menus do not pile up on
    // the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTearOffEnabled(false);
    menu->addAction("Outlook Express", this, [this] { _open_outlook(); });
    menu->addAction("Internet Explorer", this, [this] { _open_browser(); });
    m_menu = menu;
    // The menu opens at the lower left corner of the button, or at the top left of the page when
    // no button is given.
    const QPoint corner = button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint(0, 0));
    menu->popup(corner);
}

// Each call opens another window, with this page as its parent. The session is looked up at that
// moment, so the window starts with the question current then.
QWidget* WpsWebQuestionPage::_open_browser()
{
    auto* window = new internet_tools::WpsWebBrowserWindow(this, current_web_session());
    window->show();
    return window;
}

// Works like the browser window and asks for the session in the same way, which lets both tools
// work on one question's state.
QWidget* WpsWebQuestionPage::_open_outlook()
{
    auto* window = new internet_tools::WpsOutlookWindow(this, current_web_session());
    window->show();
    return window;
}

} // namespace zedo::pages
