#pragma once

#include "pages/office/ui/operation_page.h"

// The four word-processing pages over the office document page: WPS Writer of subjects 14 and 67 and Microsoft
// Word of subjects 15 and 65. They differ in constants, bank, session, hint, how the candidate document is
// opened and, for Microsoft Word, the reference-style score grid.
namespace zedo::pages {

/// WPS文字 of subject 14.
class WpsWordQuestionPage : public WpsOfficeOperationQuestionPage {
    Q_OBJECT

public:
    static WpsWordQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    WpsWordQuestionPage(OfficePageArgs args, OfficePageConstants constants);
    base::Value load_bank() const override;
    base::Value _question_kind_config(const std::string& question_kind) const override;

private:
    OfficeSessionMap m_word_sessions;
};

/// WPS文字 of subject 67: the base kind configuration and the level-2 bank.
class WpsOfficeLevel2WordQuestionPage : public WpsWordQuestionPage {
    Q_OBJECT

public:
    static WpsOfficeLevel2WordQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    using WpsWordQuestionPage::WpsWordQuestionPage;
    base::Value load_bank() const override;
    base::Value _question_kind_config(const std::string& question_kind) const override;
};

/// 字处理 of subject 15 (and, through its subclass, 65): Microsoft Word documents and the reference grid.
class MsWordQuestionPage : public WpsOfficeOperationQuestionPage {
    Q_OBJECT

public:
    static MsWordQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    MsWordQuestionPage(OfficePageArgs args, OfficePageConstants constants);
    base::Value load_bank() const override;
    base::Value _question_kind_config(const std::string& question_kind) const override;
    base::Value _question_from_record(std::size_t index, const base::Value& record) const override;
    std::filesystem::path _candidate_path(wps_spreadsheet_scoring::OperationQuestionSession& session,
                                          const base::Value& record) const override;
    /// Opens every listed candidate document that exists, in record order.
    void _launch_tool(const std::string& tool_id, const std::filesystem::path& candidate) override;

private:
    OfficeSessionMap m_word_sessions;
};

/// 字处理 of subject 65.
class MsOfficeLevel2WordQuestionPage : public MsWordQuestionPage {
    Q_OBJECT

public:
    static MsOfficeLevel2WordQuestionPage* create(OfficePageArgs args);
    static OfficePageConstants CONSTANTS();

protected:
    using MsWordQuestionPage::MsWordQuestionPage;
};

} // namespace zedo::pages
