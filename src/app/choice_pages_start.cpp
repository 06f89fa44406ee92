/*
 * Gives the shell a factory for each choice practice page, keyed by page class name. A factory
 * runs with a home and a route, turns the route's string arguments into page options and builds
 * the page over that home and its subject. Registration itself builds no page.
 */
#include "app/choice_pages_start.h"

#include "network/ui/fill_blank_question_page.h"
#include "pages/choice/ui/ai_pages.h"
#include "pages/choice/ui/level2_pages.h"
#include "shell/ui/subject_home.h"

namespace zedo::app {

namespace {

// A missing key gives nullopt, while a key with an empty value gives an empty string, so callers
// can tell the two apart.
std::optional<std::string> route_argument(const shell::HomeRoute& route, const std::string& key)
{
    const auto found = route.arguments.find(key);
    return found == route.arguments.end() ? std::nullopt : std::optional<std::string>(found->second);
}

pages::ChoicePageOptions page_options(const shell::HomeRoute& route)
{
    pages::ChoicePageOptions options;
    options.chapter = route_argument(route, "chapter");
    options.source_chapter = route_argument(route, "source_chapter");
    return options;
}

template <typename Page> void register_page(const std::string& page_class)
{
    shell::register_home_page(page_class, [](shell::SubjectHomeShell& home, const shell::HomeRoute& route) {
        return static_cast<QWidget*>(new Page(home, home.subject(), page_options(route)));
    });
}

} // namespace

void register_choice_pages()
{
    register_page<pages::ChoiceQuestionPage>("ChoiceQuestionPage");
    register_page<pages::MsOfficeLevel2ChoiceQuestionPage>("MsOfficeLevel2ChoiceQuestionPage");
    register_page<pages::WpsOfficeLevel2ChoiceQuestionPage>("WpsOfficeLevel2ChoiceQuestionPage");
    register_page<pages::AiMultipleChoicePage>("AiMultipleChoicePage");
    register_page<pages::AiComprehensiveFillPage>("AiComprehensiveFillPage");
    // Both network feature buttons open the fill-in page; the route names its title and bank key.
    shell::register_home_page("FillBlankQuestionPage", [](shell::SubjectHomeShell& home, const shell::HomeRoute& route) {
        // The fallback bank applies only when the route has no bank_key; an empty one is passed on
        // as it is.
        return static_cast<QWidget*>(new network::FillBlankQuestionPage(
            home, home.subject(), route.page_title, page_options(route),
            route_argument(route, "bank_key").value_or("choice_questions")));
    });
}

} // namespace zedo::app
