#pragma once

#include "pages/office/ui/operation_page.h"

// The spreadsheet and presentation pages over the office document page: WPS Spreadsheets and WPS Presentation
// of subjects 14 and 67, Microsoft Excel and PowerPoint of subjects 15 and 65. Their candidates must match in
// exact case and the toolbox never installs materials by itself.
namespace zedo::pages {

/// WPS表格 of subject 14.
class WpsSpreadsheetQuestionPage : public WpsOfficeOperationQuestionPage {
    Q_OBJECT

public:
    static WpsSpreadsheetQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    WpsSpreadsheetQuestionPage(OfficePageArgs args, OfficePageConstants constants);
    base::Value load_bank() const override;
    /// The knowledge-point filter, except on subject 15, whose pages filter by bank version.
    std::optional<KnowledgePointTexts> knowledge_point_texts() const override;
    base::Value _question_from_record(std::size_t index, const base::Value& record) const override;
    std::string _project_question_image(const base::Value& record) const override;
    PageNotice score_failure_notice(const std::exception& error) const override;

private:
    OfficeSessionMap m_sheet_sessions;
};

/// WPS表格 of subject 67.
class WpsOfficeLevel2SpreadsheetQuestionPage : public WpsSpreadsheetQuestionPage {
    Q_OBJECT

public:
    static WpsOfficeLevel2SpreadsheetQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    using WpsSpreadsheetQuestionPage::WpsSpreadsheetQuestionPage;
    base::Value load_bank() const override;
};

/// 电子表格 of subject 15 (and, through its subclass, 65).
class MsSpreadsheetQuestionPage : public WpsSpreadsheetQuestionPage {
    Q_OBJECT

public:
    static MsSpreadsheetQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    MsSpreadsheetQuestionPage(OfficePageArgs args, OfficePageConstants constants);
    base::Value load_bank() const override;
    std::string _project_question_image(const base::Value& record) const override;
};

/// 电子表格 of subject 65.
class MsOfficeLevel2SpreadsheetQuestionPage : public MsSpreadsheetQuestionPage {
    Q_OBJECT

public:
    static MsOfficeLevel2SpreadsheetQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    using MsSpreadsheetQuestionPage::MsSpreadsheetQuestionPage;
};

/// WPS演示 of subject 14; its sessions work in a per-user folder outside the application folder.
class WpsPresentationQuestionPage : public WpsOfficeOperationQuestionPage {
    Q_OBJECT

public:
    static WpsPresentationQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    WpsPresentationQuestionPage(OfficePageArgs args, OfficePageConstants constants);
    base::Value load_bank() const override;
    /// The knowledge-point filter, except on subject 15, whose pages filter by bank version.
    std::optional<KnowledgePointTexts> knowledge_point_texts() const override;
    base::Value _question_from_record(std::size_t index, const base::Value& record) const override;
    std::string _project_question_image(const base::Value& record) const override;

private:
    OfficeSessionMap m_presentation_sessions;
};

/// WPS演示 of subject 67.
class WpsOfficeLevel2PresentationQuestionPage : public WpsPresentationQuestionPage {
    Q_OBJECT

public:
    static WpsOfficeLevel2PresentationQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    using WpsPresentationQuestionPage::WpsPresentationQuestionPage;
    base::Value load_bank() const override;
};

/// 演示文稿 of subject 15 (and, through its subclass, 65).
class MsPresentationQuestionPage : public WpsPresentationQuestionPage {
    Q_OBJECT

public:
    static MsPresentationQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();
    /// A question whose candidate is not among its materials opens PowerPoint alone until the file is saved.
    void _open_toolbox() override;

protected:
    MsPresentationQuestionPage(OfficePageArgs args, OfficePageConstants constants);
    base::Value load_bank() const override;
    base::Value _question_kind_config(const std::string& question_kind) const override;
    base::Value _question_from_record(std::size_t index, const base::Value& record) const override;
    void _launch_tool(const std::string& tool_id, const std::filesystem::path& candidate) override;
};

/// 演示文稿 of subject 65.
class MsOfficeLevel2PresentationQuestionPage : public MsPresentationQuestionPage {
    Q_OBJECT

public:
    static MsOfficeLevel2PresentationQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    using MsPresentationQuestionPage::MsPresentationQuestionPage;
};

} // namespace zedo::pages
