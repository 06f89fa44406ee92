#pragma once

#include <map>
#include <memory>

#include "pages/operation/ui/page.h"
#include "pages/operation/ui/session_windows.h"

namespace zedo::internet_tools {
class OperationQuestionSession;
}

namespace zedo::pages {

/// The practice page of the Windows file-operation questions (subject 14; with `ms_office` the subject-15 page
/// and its own workspace). Every question has a session that installs its candidate folder each time it is
/// shown and scores the folder's final state.
class WpsBasicOperationPage : public PythonBasicOperationPage {
    Q_OBJECT

public:
    WpsBasicOperationPage(QWidget* home_window, const shell::SubjectRuntimeHolder* home, shell::SubjectIdentity subject,
                          OperationPageSettings settings, bool ms_office = false);
    ~WpsBasicOperationPage() override;

    /// A page built and initialised (question 1 installed); the errors of its bank and sessions propagate.
    static WpsBasicOperationPage* create(QWidget* home_window, const shell::SubjectRuntimeHolder* home,
                                         shell::SubjectIdentity subject, OperationPageSettings settings,
                                         bool ms_office = false);

    /// The folder the sessions work in (`workspace/<WORKSPACE_NAME>` of the application folder).
    const std::filesystem::path& session_root() const { return m_session_root; }
    /// The session of the question shown.
    internet_tools::OperationQuestionSession& current_session();

    void _load_question(std::size_t index) override;
    void _open_candidate_folder() override;
    void _extract_materials() override;
    void _open_original_materials_window() override;
    void _apply_reference_answer() override;
    void _open_scoring_result_window() override;

    SessionMaterialsWindow* session_materials_window() const { return m_session_materials; }
    SimpleScoreWindow* simple_score_window() const { return m_score_window; }

protected:
    /// A session page of another kind (the internet page) working in `workspace/<workspace_name>`.
    WpsBasicOperationPage(QWidget* home_window, const shell::SubjectRuntimeHolder* home, shell::SubjectIdentity subject,
                          OperationPageSettings settings, std::string question_kind, const std::string& workspace_name);
    /// Builds the session of a record.
    virtual std::shared_ptr<internet_tools::OperationQuestionSession> make_session(const base::Value& record) const;
    /// Prepares the folder of the question being shown and returns its candidate folder: by default the
    /// question is installed afresh.
    virtual std::filesystem::path install_question(internet_tools::OperationQuestionSession& session);
    /// The hint shown when a question is shown.
    virtual std::string shown_hint() const;
    /// The side-panel actions in order.
    virtual std::vector<std::string> side_actions() const;
    /// "工具箱" of the pages that have one, anchored on its button.
    virtual void _open_toolbox_menu(QWidget*) {}
    /// The record a question carries.
    const base::Value* record_of(const base::Value& question) const;
    internet_tools::OperationQuestionSession& session_for(const base::Value& record) const;
    /// The session of a record, shared with the windows that work on it; created on first use.
    std::shared_ptr<internet_tools::OperationQuestionSession> shared_session_for(const base::Value& record) const;
    /// The page's records: the home's `home_kind` operation bank when a subject runtime is set, otherwise the
    /// `member` list of the built-in bank that `load_bank` reads (empty when the bank has no such list).
    base::Value configured_records(const std::string& home_kind, const std::function<base::Value()>& load_bank,
                                   const std::string& member) const;
    /// Runs a session action; an error shows its box titled with the action and the page goes on.
    bool guarded(const std::string& action, const std::function<void()>& work);

    base::Value _question_kind_config(const std::string& question_kind) const override;
    base::Value _configured_choice_questions() const override;
    base::Value _question_from_record(std::size_t index, const base::Value& record) const override;
    std::pair<std::string, std::string> _split_prompt_hint(const std::string& title) const override;
    void _build_side_panel() override;

    std::filesystem::path m_session_root;
    mutable std::map<long long, std::shared_ptr<internet_tools::OperationQuestionSession>> m_sessions;
    QPointer<SessionMaterialsWindow> m_session_materials;
    QPointer<SimpleScoreWindow> m_score_window;
};

} // namespace zedo::pages
