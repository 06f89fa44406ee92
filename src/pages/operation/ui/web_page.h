#pragma once

#include <QMenu>

#include "pages/operation/ui/basic_page.h"

namespace zedo::internet_tools {
class WpsWebSession;
}

namespace zedo::pages {

/// The practice page of the internet questions (subject 14; with `ms_office` the subject-15 page and its own
/// workspace): the file-operation page with a toolbox that opens the imitation browser and mail client over the
/// question's session, which records every action and scores it.
class WpsWebQuestionPage : public WpsBasicOperationPage {
    Q_OBJECT

public:
    WpsWebQuestionPage(QWidget* home_window, const shell::SubjectRuntimeHolder* home, shell::SubjectIdentity subject,
                       OperationPageSettings settings, bool ms_office = false);

    /// A page built and initialised (question 1 installed); the errors of its bank and sessions propagate.
    static WpsWebQuestionPage* create(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                      shell::SubjectIdentity subject, OperationPageSettings settings,
                                      bool ms_office = false);

    /// The session of the question shown.
    std::shared_ptr<internet_tools::WpsWebSession> current_web_session();
    /// The toolbox menu ("Outlook Express", "Internet Explorer") shown at the button's lower-left corner.
    void _open_toolbox_menu(QWidget* button) override;
    QWidget* _open_browser();
    QWidget* _open_outlook();
    QMenu* toolbox_menu() const { return m_menu; }

protected:
    std::string layout_kind() const override { return "web"; }
    base::Value _question_kind_config(const std::string& question_kind) const override;
    base::Value _configured_choice_questions() const override;
    base::Value _question_from_record(std::size_t index, const base::Value& record) const override;
    std::shared_ptr<internet_tools::OperationQuestionSession> make_session(const base::Value& record) const override;
    std::string shown_hint() const override;
    std::vector<std::string> side_actions() const override;
    /// Continues a question whose recorded state and candidate folder are there; installs it otherwise.
    std::filesystem::path install_question(internet_tools::OperationQuestionSession& session) override;

private:
    QPointer<QMenu> m_menu;
};

} // namespace zedo::pages
