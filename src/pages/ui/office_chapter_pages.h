#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pages/ui/office_operation_page.h"
#include "subjects/wps_chapter_navigation.h"

class QPushButton;

// The chapter practice pages of the level-1 office subjects: the office questions of one program section,
// grouped into the categories of its ribbon, each done in the office program and scored against the chapter's
// reference. A rail lists the categories; stepping, the number picker and the search stay inside the section.
namespace zedo::pages {

/// The chapter page of one WPS section ("wps_word", "wps_spreadsheet", "wps_presentation").
class WpsChapterOfficeQuestionPage : public WpsOfficeOperationQuestionPage {
    Q_OBJECT

public:
    /// Throws ValueError "unsupported WPS chapter section: {}" and the errors of the bank, the navigation, the
    /// workspace and the sessions.
    static WpsChapterOfficeQuestionPage* create(OfficePageArgs args, const std::string& section_code);
    /// The page constants of a WPS section; ValueError for another code.
    static OfficePageConstants section_constants(const std::string& section_code);

    subjects::WpsChapterNavigation& chapter_navigation() { return *m_navigation; }
    const std::string& chapter_section_code() const { return m_section; }
    /// The rail's category buttons, in navigation order.
    const std::vector<QPushButton*>& category_buttons() const { return m_category_buttons; }
    /// The state remembered for a record id ("unanswered" when none).
    std::string chapter_state(const std::string& record_id) const;

    void _load_question(std::size_t index) override;
    void _select_chapter_category(const std::string& name);
    void _select_chapter_record(const std::string& record_id);
    /// The picker's confirmation of a position of the active category; true lets the picker close.
    virtual bool _confirm_chapter_picker_selection(std::size_t position);
    void _open_question_picker() override;
    void _open_search_window() override;
    void open_score(const std::optional<std::string>& step_id) override;
    /// The count-up of the question shown: one second more, shown as "HH:MM:SS".
    void _tick_elapsed();
    int elapsed_seconds() const { return m_elapsed; }
    /// The paragraph-mark record restores its document and explains the setting; every other record gets
    /// the office page's full-score answer.
    void _apply_full_score_answer() override;

protected:
    WpsChapterOfficeQuestionPage(OfficePageArgs args, OfficePageConstants constants);
    /// Loads the records, initialises the page and gives it the chapter window's title and size; a page that
    /// fails on the way is deleted and the error propagates.
    template <class Page> static Page* built(Page* page)
    {
        try {
            page->load_chapter_records();
        } catch (...) {
            delete page;
            throw;
        }
        initialized(page)->finish_chapter_window();
        return page;
    }
    /// Loads the section's records (runtime bank, else the shipped bank) and builds the navigation.
    void load_chapter_records();
    void finish_chapter_window();
    /// The section's records when the home has no runtime: the shipped chapter bank.
    virtual base::Value shipped_section_bank() const;

    std::shared_ptr<wps_spreadsheet_scoring::OperationQuestionSession>
    create_session(const base::Value& record) const override;
    std::filesystem::path _candidate_path(wps_spreadsheet_scoring::OperationQuestionSession& session,
                                          const base::Value& record) const override;
    base::Value _question_kind_config(const std::string& question_kind) const override;
    base::Value _configured_choice_questions() const override;
    base::Value _question_from_record(std::size_t index, const base::Value& record) const override;
    std::string _question_float_window_title() const override { return "reriziduvoded - 章节练习"; }
    void _build_side_panel() override;
    PageNotice score_failure_notice(const std::exception& error) const override;
    /// The kind label after a load: the question's category (MS pages: the record's topic first).
    virtual std::string kind_label_text(const base::Value& record) const;

    std::string m_section;
    std::unique_ptr<subjects::WpsChapterNavigation> m_navigation;
    std::map<std::string, std::string> m_chapter_states_by_id;
    std::map<std::string, std::string> m_chapter_answers_by_id;

private:
    void remember_states();
    void rebuild(std::size_t position);
    void build_rail();
    void refresh_rail();

    void show_elapsed();

    OfficeSessionMap m_chapter_sessions;
    int m_elapsed = 0;
    QWidget* m_rail = nullptr;
    std::vector<QPushButton*> m_category_buttons;
};

/// The chapter page of one Microsoft Office section ("ms_word", "ms_spreadsheet", "ms_presentation"): the
/// candidate opens with the program registered for it, and a question chosen in the picker whose folder already
/// exists starts again from fresh materials.
class MsChapterOfficeQuestionPage : public WpsChapterOfficeQuestionPage {
    Q_OBJECT

public:
    /// Throws ValueError "unsupported MS chapter section: {}" and the errors of the bank and sessions.
    static MsChapterOfficeQuestionPage* create(OfficePageArgs args, const std::string& section_code);
    static OfficePageConstants section_constants(const std::string& section_code);

    bool _confirm_chapter_picker_selection(std::size_t position) override;

protected:
    using WpsChapterOfficeQuestionPage::WpsChapterOfficeQuestionPage;
    base::Value shipped_section_bank() const override;
    std::shared_ptr<wps_spreadsheet_scoring::OperationQuestionSession>
    create_session(const base::Value& record) const override;
    std::string kind_label_text(const base::Value& record) const override;
};

/// The full score of a chapter record in points: `score_hundredths` / 100 when present, else `score_tenths` /
/// 10; a whole value stays a whole number.
base::Value chapter_record_score(const base::Value& record);

} // namespace zedo::pages
