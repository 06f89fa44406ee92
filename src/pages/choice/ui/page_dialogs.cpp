/*
 * Opens the search, picker and bank filter windows with the page itself as their host, and runs
 * the keyword search over its current list. Each opener returns the shown window at once, without
 * waiting for it to close.
 */
#include "pages/choice/session.h"
#include "pages/choice/ui/dialogs.h"
#include "pages/choice/ui/question_page.h"

namespace zedo::pages {

std::vector<std::pair<int, Value>> ChoiceQuestionPage::_search_questions(const std::string& keywords) const
{
    return search_question_list(m_practice->question_bank, keywords);
}

QWidget* ChoiceQuestionPage::_open_search_window()
{
    auto* window = new ChoiceSearchWindow(*this);
    m_search_window = window;
    window->show();
    return window;
}

QWidget* ChoiceQuestionPage::_open_question_picker()
{
    auto* window = new ChoiceQuestionPicker(*this);
    window->show();
    return window;
}

QWidget* ChoiceQuestionPage::_open_question_bank_filter()
{
    auto* window = new ChoiceBankFilter(*this);
    window->show();
    return window;
}

} // namespace zedo::pages
