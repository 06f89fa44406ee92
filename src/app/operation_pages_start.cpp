#include "app/operation_pages_start.h"

#include "pages/ui/operation_page.h"
#include "shell/ui/subject_home.h"

namespace zedo::app {

void register_operation_pages(const std::filesystem::path& app_dir)
{
    shell::register_home_page("PythonBasicOperationPage", [app_dir](shell::SubjectHomeShell& home,
                                                                     const shell::HomeRoute& route) -> QWidget* {
        pages::OperationPageSettings settings;
        settings.app_dir = app_dir;
        if (home.user()) {
            settings.user_phone = home.user()->phone;
            settings.home_user_phone = home.user()->phone;
        }
        const auto kind = route.arguments.find("question_kind");
        return pages::PythonBasicOperationPage::create(&home, &home, home.subject(),
                                                      kind == route.arguments.end() ? "" : kind->second,
                                                      std::move(settings));
    });
}

} // namespace zedo::app
