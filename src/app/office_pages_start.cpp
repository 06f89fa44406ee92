/*
 * Binds page class names to factories that build office question pages for a home, and scores such
 * a page for the demo run. Registration only stores the factories; a page and its settings are
 * made when the home opens that name. Pages come in two shapes: plain ones ignore the route, while
 * chapter pages take a section from its arguments. Scoring works on a page that is already open,
 * through its current session.
 */
#include "app/office_pages_start.h"

#include <exception>

#include "app/operation_pages_start.h"
#include "base/record_text.h"
#include "pages/office/ui/chapter_pages.h"
#include "pages/office/ui/sheet_pages.h"
#include "pages/office/ui/word_pages.h"
#include "shell/ui/subject_home.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace zedo::app {

namespace {

// The name is passed apart from the page type because the registry looks factories up by string,
// so it must match the name the home's routes use.
template <class Page> void register_page(const char* page_class, const std::filesystem::path& app_dir)
{
    // app_dir is captured by value because the factory outlives this call. The settings are
    // computed at each opening, so they carry the user signed in at that moment.
    shell::register_home_page(page_class, [app_dir](shell::SubjectHomeShell& home, const shell::HomeRoute&) -> QWidget* {
        return Page::create({&home, &home, home.subject(), operation_page_settings(home, app_dir), std::nullopt});
    });
}

/// A chapter page opens the section its home button names.
template <class Page> void register_chapter_page(const char* page_class, const std::filesystem::path& app_dir)
{
    shell::register_home_page(page_class, [app_dir](shell::SubjectHomeShell& home, const shell::HomeRoute& route) -> QWidget* {
        // A route without "section_code" opens the page with an empty section; one with
        // "section_code" set to "2" passes "2".
        const auto section = route.arguments.find("section_code");
        return Page::create({&home, &home, home.subject(), operation_page_settings(home, app_dir), std::nullopt},
                            section == route.arguments.end() ? std::string() : section->second);
    });
}

} // namespace

void register_office_pages(const std::filesystem::path& app_dir)
{
    register_page<pages::WpsWordQuestionPage>("WpsWordQuestionPage", app_dir);
    register_page<pages::WpsOfficeLevel2WordQuestionPage>("WpsOfficeLevel2WordQuestionPage", app_dir);
    register_page<pages::MsWordQuestionPage>("MsWordQuestionPage", app_dir);
    register_page<pages::MsOfficeLevel2WordQuestionPage>("MsOfficeLevel2WordQuestionPage", app_dir);
    register_page<pages::WpsSpreadsheetQuestionPage>("WpsSpreadsheetQuestionPage", app_dir);
    register_page<pages::WpsOfficeLevel2SpreadsheetQuestionPage>("WpsOfficeLevel2SpreadsheetQuestionPage", app_dir);
    register_page<pages::MsSpreadsheetQuestionPage>("MsSpreadsheetQuestionPage", app_dir);
    register_page<pages::MsOfficeLevel2SpreadsheetQuestionPage>("MsOfficeLevel2SpreadsheetQuestionPage", app_dir);
    register_page<pages::WpsPresentationQuestionPage>("WpsPresentationQuestionPage", app_dir);
    register_page<pages::WpsOfficeLevel2PresentationQuestionPage>("WpsOfficeLevel2PresentationQuestionPage", app_dir);
    register_page<pages::MsPresentationQuestionPage>("MsPresentationQuestionPage", app_dir);
    register_page<pages::MsOfficeLevel2PresentationQuestionPage>("MsOfficeLevel2PresentationQuestionPage", app_dir);
    register_chapter_page<pages::WpsChapterOfficeQuestionPage>("WpsChapterOfficeQuestionPage", app_dir);
    register_chapter_page<pages::MsChapterOfficeQuestionPage>("MsChapterOfficeQuestionPage", app_dir);
}

// The result has three forms: both members empty for a window of another kind, a failure text, or
// a score window.
DemoScore score_office_page_for_demo(QWidget* window)
{
    // qobject_cast also gives null for a null window, so that case returns the empty result too.
    auto* page = qobject_cast<pages::WpsOfficeOperationQuestionPage*>(window);
    if (page == nullptr)
        return {};
    const std::string question = "question " + base::member_text(page->_current_question(), "internal_id");
    try {
        // The session installs the answer directly: the page's own action would wait on its confirmation box.
        page->_current_wps_session().apply_full_score_answer();
        // Scoring must follow the installed answer, since it is the session's state that gets
        // scored. An exception from either call becomes a failure text.
        page->open_score(std::nullopt);
    } catch (const std::exception& error) {
        return {nullptr, question + ": " + error.what()};
    }
    // A scoring that raises nothing but leaves no window is still reported as a failure, so the
    // caller can tell it from the empty result.
    if (page->last_score_window() == nullptr)
        return {nullptr, question + ": no score window opened"};
    return {page->last_score_window(), {}};
}

} // namespace zedo::app
