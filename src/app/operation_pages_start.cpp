/*
 * Registers factories for the operation practice pages and builds the settings they share. Each
 * factory runs when the home opens its page name, and then reads the home's subject and user. The
 * WPS and MS Office names share page classes and differ only in a flag.
 */
#include "app/operation_pages_start.h"

#include "pages/operation/ui/basic_page.h"
#include "pages/operation/ui/page.h"
#include "pages/operation/ui/web_page.h"
#include "shell/ui/subject_home.h"

namespace zedo::app {

pages::OperationPageSettings operation_page_settings(const shell::SubjectHomeShell& home, const std::filesystem::path& app_dir)
{
    pages::OperationPageSettings settings;
    settings.app_dir = app_dir;
    // Without a signed-in user both phone fields keep their default values; otherwise both hold
    // the same number.
    if (home.user()) {
        settings.user_phone = home.user()->phone;
        settings.home_user_phone = home.user()->phone;
    }
    return settings;
}


void register_operation_pages(const std::filesystem::path& app_dir)
{
    // The false pass registers the two Wps names and the true pass the two MsOffice names. The
    // flag is captured by value, as each factory runs long after the loop has ended.
    for (const bool ms_office : {false, true}) {
        shell::register_home_page(
            ms_office ? "MsOfficeBasicOperationPage" : "WpsBasicOperationPage",
            [app_dir, ms_office](shell::SubjectHomeShell& home, const shell::HomeRoute&) -> QWidget* {
                return pages::WpsBasicOperationPage::create(&home, &home, home.subject(), operation_page_settings(home, app_dir),
                                                            ms_office);
            });
        shell::register_home_page(
            ms_office ? "MsOfficeWebQuestionPage" : "WpsWebQuestionPage",
            [app_dir, ms_office](shell::SubjectHomeShell& home, const shell::HomeRoute&) -> QWidget* {
                return pages::WpsWebQuestionPage::create(&home, &home, home.subject(), operation_page_settings(home, app_dir),
                                                         ms_office);
            });
    }
    shell::register_home_page("PythonBasicOperationPage",
                              [app_dir](shell::SubjectHomeShell& home, const shell::HomeRoute& route) -> QWidget* {
                                  // A route without "question_kind" passes an empty kind to the
                                  // page.
                                  const auto kind = route.arguments.find("question_kind");
                                  return pages::PythonBasicOperationPage::create(
                                      &home, &home, home.subject(), kind == route.arguments.end() ? "" : kind->second,
                                      operation_page_settings(home, app_dir));
                              });
}

} // namespace zedo::app
