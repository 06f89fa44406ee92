#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/version.h"
#include "pages/office/ui/operation_page.h"
#include "subjects/office_chapters/navigation.h"
#include "ui_kit/reference_layout.h"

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
    /// The rail's category buttons, in navigation order, and the frames that hold them.
    const std::vector<QPushButton*>& category_buttons() const { return m_category_buttons; }
    const std::vector<QWidget*>& category_frames() const { return m_category_frames; }
    QWidget* category_rail() const { return m_rail; }
    /// The box of the three dock buttons at the right of the toolbar.
    QWidget* dock_box() const { return m_dock_box; }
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

    /// Points of score units for the score labels: units / 10, a whole number when whole, else a decimal.
    static std::string _score_text(const base::Value& units);
    /// Points of score units for the score grid: WPS units / 10, `fixed` with one decimal, otherwise with two
    /// decimals less trailing zeros and point.
    static std::string _reference_score_text(const base::Value& units, bool fixed);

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
    std::string _question_float_window_title() const override { return std::string(base::APP_TITLE) + " - 章节练习"; }
    void _build_toolbar() override;
    void _build_question_area() override;
    void _build_side_panel() override;
    void place_toolbar_widgets() override;
    void fit_prompt_height() override;
    QWidget* show_score_window(const base::Value& result, bool correct,
                               const std::optional<std::string>& step_id) override;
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
    /// Moves the navigation and rebuilds the list; a list that cannot be built restores the navigation.
    void switch_list(const std::function<void()>& move);
    void build_rail();
    void refresh_rail();
    void build_dock_box();
    /// The command of a button of the page: an error it raises is shown in a box titled with the button's
    /// text instead of reaching the event loop.
    std::function<void()> guarded(const std::string& title, std::function<void()> command);

    void show_elapsed();

    /// The chapter window's layout values (the operation page's own contract stays in m_layout).
    ui_kit::LayoutContract m_chapter_layout = ui_kit::chapter_layout("office");
    OfficeSessionMap m_chapter_sessions;
    int m_elapsed = 0;
    bool m_window_finished = false;
    QWidget* m_rail = nullptr;
    QWidget* m_dock_box = nullptr;
    std::vector<QPushButton*> m_category_buttons;
    std::vector<QWidget*> m_category_frames;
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
    /// MS units are hundredths: two decimals less trailing zeros and point, fixed or not.
    static std::string _reference_score_text(const base::Value& units, bool fixed);

protected:
    using WpsChapterOfficeQuestionPage::WpsChapterOfficeQuestionPage;
    base::Value shipped_section_bank() const override;
    std::shared_ptr<wps_spreadsheet_scoring::OperationQuestionSession>
    create_session(const base::Value& record) const override;
    std::string kind_label_text(const base::Value& record) const override;
};

/// The chapter look of a button: a `primary` frame of the given size holding, 1 pixel in, a flat `primary_soft`
/// button with `primary_text` (pressed `primary_soft_hover`), hand cursor, in the font of `font_role`. Returns the
/// button; its parent is the frame, which the caller places.
QPushButton* _chapter_button(QWidget* parent, const std::string& text, std::function<void()> command, int width,
                             int height, const std::string& font_role = "body");

/// The full score of a chapter record in points: `score_hundredths` / 100 when present, else `score_tenths` /
/// 10; a whole value stays a whole number.
base::Value chapter_record_score(const base::Value& record);

} // namespace zedo::pages
