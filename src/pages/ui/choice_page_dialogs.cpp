/*
 * Finds questions in the practice's bank by keyword and opens the choice page's dialogs. The
 * search returns each question with its position in the bank. The windows are built on the page
 * itself, shown without blocking, and handed back to the caller.
 */
#include "pages/ui/choice_question_page.h"
#include "pages/choice_session.h"
#include "pages/ui/choice_dialogs.h"

namespace zedo::pages {

std::vector<std::pair<int, Value>> ChoiceQuestionPage::_search_questions(const std::string& keywords) const
{
    const std::vector<Value>& list = m_practice->question_bank;
    const std::vector<Value> matches = ChoiceSession(list, false).search(keywords);
    // Matches keep the list's order, so one pass pairs every match with its position.
    std::vector<std::pair<int, Value>> found;
    std::size_t cursor = 0;
    for (const Value& match : matches) {
        while (cursor < list.size() && !base::strict_equal(list[cursor], match)) {
            ++cursor;
        }
        if (cursor < list.size()) {
            found.emplace_back(static_cast<int>(cursor), list[cursor]);
            // Stepping past the paired record gives an equal duplicate its own position: equal
            // matches at 2 and 5 come out as 2 and 5, not 2 twice.
            ++cursor;
        }
    }
    return found;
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
