#include "app/mock_exam_start.h"

#include "mock_exam/exam_kinds.h"
#include "mock_exam/office/exam_start.h"
#include "mock_exam/office/ui/home_exam_start.h"
#include "mock_exam/office/ui/operation_hook.h"
#include "mock_exam/python/catalogue_start.h"
#include "mock_exam/ui/home_exam_start.h"
#include "shell/ui/subject_home.h"

namespace zedo::app {

void register_mock_exam()
{
    // The Office exam and the catalogue papers bind, prepare and continue through their rows of the exam kinds;
    // the Office exam also brings its control page's defaults and its home start.
    mock_exam::set_exam_kind(mock_exam::ExamKind::office, mock_exam::office_exam_kind());
    mock_exam::set_exam_kind(mock_exam::ExamKind::catalogue, mock_exam::catalogue_exam_kind());
    mock_exam::set_office_control_defaults(mock_exam::add_office_control_hooks);
    mock_exam::set_home_exam_kind(mock_exam::ExamKind::office, mock_exam::office_home_exam_kind());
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
