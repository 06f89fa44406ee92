#include "app/office_pages_start.h"

#include "app/operation_pages_start.h"
#include "pages/ui/office_word_pages.h"
#include "shell/ui/subject_home.h"

namespace zedo::app {

namespace {

template <class Page> void register_page(const char* page_class, const std::filesystem::path& app_dir)
{
    shell::register_home_page(page_class, [app_dir](shell::SubjectHomeShell& home, const shell::HomeRoute&) -> QWidget* {
        return Page::create({&home, &home, home.subject(), operation_page_settings(home, app_dir), std::nullopt});
    });
}

} // namespace

void register_office_pages(const std::filesystem::path& app_dir)
{
    register_page<pages::WpsWordQuestionPage>("WpsWordQuestionPage", app_dir);
    register_page<pages::WpsOfficeLevel2WordQuestionPage>("WpsOfficeLevel2WordQuestionPage", app_dir);
    register_page<pages::MsWordQuestionPage>("MsWordQuestionPage", app_dir);
    register_page<pages::MsOfficeLevel2WordQuestionPage>("MsOfficeLevel2WordQuestionPage", app_dir);
}

} // namespace zedo::app
