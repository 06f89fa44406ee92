// The operation page's question dialogs: search, number picker and bank-version filter.
#include "pages/operation/sessions.h"
#include "pages/operation/ui/dialogs.h"
#include "pages/operation/ui/page.h"
#include "pages/operation/ui/reference_picker.h"
#include "services/notes/ui/notes_ui.h"
#include "ui_kit/ui/question_badges.h"

namespace zedo::pages {

namespace {

/// Brings the page back to the front with the focus once a dialog is gone.
void refocus_when_closed(QWidget* dialog, QWidget* page)
{
    // Passing the page as context object drops the connection if the page is destroyed first, so
    // the lambda can't run on a dead page. The signal fires on deletion, so a dialog that is
    // merely hidden doesn't trigger it.
    QObject::connect(dialog, &QObject::destroyed, page, [page] {
        page->raise();
        page->activateWindow();
    });
}

} // namespace

void PythonBasicOperationPage::_open_search_window()
{
    auto* window = new OperationSearchWindow(this, m_questions, [this](std::size_t index) { _load_question(index); });
    refocus_when_closed(window, this);
    m_search_window = window;
    window->show();
}

void PythonBasicOperationPage::_open_question_picker()
{
    const auto load = [this](std::size_t index) { _load_question(index); };
    QWidget* picker = nullptr;
    // The reference picker also needs a callback that splits a title from its hint, and its number
    // buttons get notes bound to them. The plain picker takes neither, so the two branches meet
    // again only through the `QWidget` pointer.
    if (_uses_reference_operation_shell()) {
        auto* reference = new ReferenceOperationPicker(
            this, m_questions, m_states, m_index,
            [this](const std::string& title) { return _split_prompt_hint(title); }, load);
        services::bind_picker_notes(*this, {reference->number_buttons().begin(), reference->number_buttons().end()},
                                    m_questions);
        picker = reference;
    } else {
        picker = new OperationQuestionPicker(this, m_questions, m_states, m_index, load);
    }
    refocus_when_closed(picker, this);
    m_picker_window = picker;
    picker->show();
}

void PythonBasicOperationPage::_open_question_bank_filter()
{
    // The third callback runs when the filter calls it, so it builds the list from the page's
    // state at that moment rather than at opening. The chosen list is then moved into the page.
    auto* filter = new OperationBankFilter(
        this, _available_exam_sessions(), [](long long session) { return choice_session_date(session); },
        [this] { return _build_questions_for_current_point(); },
        [this](base::Value::Items questions) { replace_question_bank(std::move(questions)); }, m_subject.code == "15");
    m_filter_window = filter;
    filter->show();
}

} // namespace zedo::pages
