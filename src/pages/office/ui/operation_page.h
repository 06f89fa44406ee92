#pragma once

#include <QPixmap>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pages/office/knowledge_point_filter.h"
#include "pages/office/operation_rules.h"
#include "pages/office/ui/knowledge_point_filter_mixin.h"
#include "pages/office/ui/score_window.h"
#include "pages/operation/ui/page.h"
#include "pages/operation/ui/session_windows.h"

class QScrollArea;
class QVBoxLayout;

namespace zedo::wps_spreadsheet_scoring {
class OperationQuestionSession;
}

namespace zedo::pages {


/// What every office page is built with: the home window and runtime holder, the subject, the page settings
/// and the optional subset of bank positions to show.
struct OfficePageArgs {
    QWidget* home_window = nullptr;
    const shell::SubjectRuntimeHolder* home = nullptr;
    shell::SubjectIdentity subject;
    OperationPageSettings settings;
    std::optional<std::vector<std::size_t>> question_indices;
};

/// The sessions of one page, keyed by the record's `id`; each page family keeps its own.
using OfficeSessionMap = std::map<std::string, std::shared_ptr<wps_spreadsheet_scoring::OperationQuestionSession>>;

/// The shared practice page of the office document questions. A concrete page gives its constants, its bank
/// (when the home has no runtime) and its session factory; the page installs the materials, checks and opens
/// the candidate document, runs the step panel and every file action through one error dialog, scores on
/// request and records each score.
class WpsOfficeOperationQuestionPage : public PythonBasicOperationPage, private KnowledgePointFilterHost {
    Q_OBJECT

public:
    ~WpsOfficeOperationQuestionPage() override;

    const OfficePageConstants& constants() const { return m_constants; }
    const std::filesystem::path& session_root() const { return m_session_root; }
    const std::optional<std::vector<std::size_t>>& question_indices() const { return m_question_indices; }
    /// Set once the page starts closing.
    bool returning_home() const { return m_returning; }

    /// The session of a record and of the question shown (created on first use).
    wps_spreadsheet_scoring::OperationQuestionSession& _session_for_record(const base::Value& record) const;
    wps_spreadsheet_scoring::OperationQuestionSession& _current_wps_session();
    /// The record the question shown carries (an empty map when none).
    base::Value current_record() const;

    void _load_question(std::size_t index) override;
    void _open_candidate_folder() override;
    void _extract_materials() override;
    void _open_original_materials_window() override;
    void _apply_reference_answer() override { _apply_full_score_answer(); }
    void _open_scoring_result_window() override { open_score(std::nullopt); }

    virtual void _apply_full_score_answer();

    /// The texts of the page family's knowledge-point filter, or nothing when the 题库 button opens the
    /// bank-version filter instead.
    virtual std::optional<KnowledgePointTexts> knowledge_point_texts() const { return std::nullopt; }
    /// The page's knowledge-point filter (made on first use, with the family's texts).
    WpsOfficeKnowledgePointFilterMixin& knowledge_point_filter();
    /// "题库": the "章节知识点" window where the page family has one, else the bank-version filter.
    void _open_question_bank_filter() override;
    /// Narrows the page to the questions at these bank positions (checked against the bank), or shows the whole
    /// bank again: every state unanswered, question 1 shown. Invalid positions throw ValueError.
    void _apply_question_indices(const std::optional<std::vector<std::size_t>>& indices)
    {
        knowledge_point_filter()._apply_question_indices(indices);
    }
    /// "工具箱": installs the materials when the candidate is not ready (when the page allows it), then opens it.
    virtual void _open_toolbox();
    void _extract_step_resources(const std::string& step_id);
    void _apply_step_answer(const std::string& step_id);
    /// Scores the whole question (no step) or one step, records the result and opens the score window.
    virtual void open_score(const std::optional<std::string>& step_id);

    /// Shows the operation error dialog of a file action.
    void _show_operation_error(const std::string& action, const std::string& error, const std::string& path = {},
                               const std::optional<std::string>& step_id = std::nullopt,
                               const std::string& title = {},
                               const std::optional<std::string>& legacy_label = std::nullopt);

    /// Whether the candidate file is ready, and the error text when it is not.
    bool _candidate_file_is_ready(const std::filesystem::path& path) const;
    std::string _candidate_file_error(const std::filesystem::path& path) const;

    // What tests and the home read.
    QWidget* office_step_rows() const { return m_step_rows; }
    QScrollArea* office_step_canvas() const { return m_step_canvas; }
    /// The captions of the step rows, or the empty-panel text alone.
    std::vector<std::string> step_row_captions() const;
    int _prompt_embedded_pixel_height() const { return m_prompt_embedded_height; }
    OfficeScoreWindow* score_window() const { return m_office_score_window; }
    QWidget* last_score_window() const { return m_last_score_window; }

protected:
    WpsOfficeOperationQuestionPage(OfficePageArgs args, OfficePageConstants constants, OfficeSessionMap& sessions);

    /// The bank when the home has no runtime. The base has none.
    virtual base::Value load_bank() const;
    /// The session of a record. The base has none.
    virtual std::shared_ptr<wps_spreadsheet_scoring::OperationQuestionSession>
    create_session(const base::Value& record) const;
    /// The path of the candidate file (after the candidate field check).
    virtual std::filesystem::path _candidate_path(wps_spreadsheet_scoring::OperationQuestionSession& session,
                                                  const base::Value& record) const;
    /// Refuses a tool id other than the page's desktop tool ("unsupported <name> tool: <id>").
    void require_desktop_tool(const std::string& tool_id) const;
    /// Opens the candidate with the page's tool: a WPS program started on it, or the desktop's file
    /// association when the page names a desktop tool.
    virtual void _launch_tool(const std::string& tool_id, const std::filesystem::path& candidate);
    /// Runs a toolbox action that sets the candidate path it works on; an operation error shows the dialog of
    /// "启动工具箱" with that path.
    void toolbox_action(const std::function<void(std::filesystem::path&)>& work);
    /// Opens a document of the candidate folder with the desktop's file association.
    void open_candidate_document(const std::filesystem::path& path);
    /// Shows the score of a result: the dashboard window of the WPS pages.
    virtual QWidget* show_score_window(const base::Value& result, bool correct,
                                       const std::optional<std::string>& step_id);
    /// The classic grid of the Microsoft Office pages, which their show_score_window uses.
    QWidget* show_reference_score_window(const base::Value& result, const std::optional<std::string>& step_id,
                                         ReferenceScoreText units_text = {});
    /// The box shown when scoring fails: "评分失败" and the page's text with the error.
    virtual PageNotice score_failure_notice(const std::exception& error) const;
    /// The candidate path of the pages whose session names it (after the candidate field check).
    std::filesystem::path session_candidate_path(wps_spreadsheet_scoring::OperationQuestionSession& session,
                                                 const base::Value& record) const;
    /// The picture shown under the prompt: the record's `question_image` on the base.
    virtual std::string _project_question_image(const base::Value& record) const;
    /// The content root relative paths of the sessions start at.
    std::filesystem::path page_content_root() const;

    base::Value _question_kind_config(const std::string& question_kind) const override;
    base::Value _configured_choice_questions() const override;
    base::Value _question_from_record(std::size_t index, const base::Value& record) const override;
    std::pair<std::string, std::string> _split_prompt_hint(const std::string& title) const override;
    std::string layout_kind() const override { return "office"; }
    std::string prompt_section_code() const override { return m_constants.section_code; }
    void _build_side_panel() override;
    void closeEvent(QCloseEvent* event) override;

    /// Runs a file action; an error of the session (value, file-system or copy error) shows the operation
    /// error dialog with the candidate folder as path and the page stays as it was. Other errors propagate.
    bool file_action(const std::string& action, const std::function<void()>& work,
                     const std::optional<std::string>& step_id = std::nullopt);
    bool record_scoring_result(const base::Value& result, const std::optional<std::string>& step_id);

    OfficePageConstants m_constants;
    std::optional<std::vector<std::size_t>> m_question_indices;
    std::filesystem::path m_session_root;
    OfficeSessionMap& m_office_sessions;
    QPointer<OfficeScoreWindow> m_office_score_window;
    QPointer<QWidget> m_last_score_window;
    QPointer<SessionMaterialsWindow> m_session_materials;

private:
    /// The page's whole bank: the home runtime's, else the page's own.
    base::Value whole_bank() const;
    base::Value knowledge_point_bank() const override { return whole_bank(); }
    QWidget* knowledge_point_owner() override { return this; }
    void show_question_subset(std::optional<std::vector<std::size_t>> subset, std::size_t total) override;
    void _refresh_step_panel();
    void _render_prompt_visual(const base::Value& question);

    QWidget* m_step_rows = nullptr;
    QVBoxLayout* m_step_layout = nullptr;
    QScrollArea* m_step_canvas = nullptr;
    std::vector<QPixmap> m_prompt_photos;
    std::unique_ptr<WpsOfficeKnowledgePointFilterMixin> m_knowledge_filter;
    int m_prompt_embedded_height = 0;
};

} // namespace zedo::pages
