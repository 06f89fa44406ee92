#include "app/mock_exam_start.h"

#include "mock_exam/ui/home_exam_start.h"
#include "shell/ui/subject_home.h"

namespace zedo::app {

void register_mock_exam()
{
    shell::register_home_page("MockExam", [](shell::SubjectHomeShell& home, const shell::HomeRoute& route) -> QWidget* {
        home._refresh_user_name();
        mock_exam::HomeExamContext context;
        context.home = &home;
        context.runtime = &home;
        context.subject = home.subject();
        if (home.user())
            context.user = mock_exam::exam_user(home.user()->phone, home.user()->profile);
        // The exam windows show themselves and bring the home back when they close.
        mock_exam::run_home_mock_action(context, route.mock_action);
        return nullptr;
    });
}

} // namespace zedo::app
