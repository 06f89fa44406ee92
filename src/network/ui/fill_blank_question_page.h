#pragma once

// Core headers first: the learning services use the name "emit", which Qt defines as a macro.
#include "network/fill_blank_page_model.h"
#include "network/rule_content.h"
#include "pages/choice/ui/question_page.h"

#include <memory>
#include <string>

class QScrollArea;

namespace zedo::network {

class CategoryRail;
class FillBlankQuestionPanel;

/// The fill-in practice window of the network subject ("综合题" or "应用题"): the choice page's frame (toolbar,
/// category rail, picker, search, bank-version filter, timer, return to the home, learning tracking) around the
/// network question area with its numbered blanks, the plain submit and the rule scoring.
class FillBlankQuestionPage : public pages::ChoiceQuestionPage {
    Q_OBJECT

public:
    /// Reads the records under `bank_key` of the subject's choice bank and the rule table under the content root
    /// (an invalid table refuses the page with its error), builds the window and shows question 1.
    FillBlankQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject, std::string page_title,
                          pages::ChoicePageOptions options = {}, std::string bank_key = "choice_questions");

    void _load_question(int index) override;
    void _select_answer(const std::string&) override {}
    /// "小窗置顶" only says that it is not available.
    void _toggle_topmost() override;

    const std::string& page_title() const;
    const std::string& bank_key() const { return m_bank_key; }
    /// True on "应用题" of subject 35.
    bool _is_network_application_mode() const;

    FillBlankPageModel& model();
    FillBlankQuestionPanel* panel() const { return m_panel; }
    QScrollArea* network_scroll() const { return m_scroll; }
    CategoryRail* category_rail() const { return m_rail; }

    /// The model, rule table and content root that the page and its base's list hooks share.
    struct Shared;

protected:
    /// The wheel over the question area scrolls it one unit per notch; with Shift sideways.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FillBlankQuestionPage(shell::SubjectHomeShell& home, shell::SubjectIdentity subject,
                          pages::ChoicePageOptions options, std::shared_ptr<Shared> shared, std::string bank_key);
    void build_network_area();
    void build_category_rail();
    void follow_model_list();
    void copy_states_to_frame();
    void record(const services::PracticeRecord& record);

    std::shared_ptr<Shared> m_shared;
    std::string m_bank_key;
    FillBlankQuestionPanel* m_panel = nullptr;
    QScrollArea* m_scroll = nullptr;
    CategoryRail* m_rail = nullptr;
    std::size_t m_list_generation = 0;
};

} // namespace zedo::network
