#include "app/choice_pages_start.h"

#include "pages/ui/choice_question_page.h"
#include "shell/ui/subject_home.h"

namespace zedo::app {

namespace {

std::optional<std::string> route_argument(const shell::HomeRoute& route, const std::string& key)
{
    const auto found = route.arguments.find(key);
    return found == route.arguments.end() ? std::nullopt : std::optional<std::string>(found->second);
}

} // namespace

void register_choice_pages()
{
    shell::register_home_page("ChoiceQuestionPage", [](shell::SubjectHomeShell& home, const shell::HomeRoute& route) {
        pages::ChoicePageOptions options;
        options.chapter = route_argument(route, "chapter");
        options.source_chapter = route_argument(route, "source_chapter");
        auto* page = new pages::ChoiceQuestionPage(home, home.subject(), std::move(options));
        return static_cast<QWidget*>(page);
    });
}

} // namespace zedo::app
