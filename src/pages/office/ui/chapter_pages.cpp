// Qt's keyword macros clash with the learning tracker, so it comes before any Qt header.
#include "base/paths.h"
#include "base/version.h"
#include "services/learning/desktop_learning.h"

#include "pages/office/ui/chapter_pages.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "base/errors.h"
#include "base/numbers.h"
#include "base/record_text.h"
#include "base/text.h"
#include "pages/office/ui/chapter_search.h"
#include "pages/operation/ui/chapter_picker.h"
#include "shell/subject_content.h"
#include "shell/subject_runtime.h"
#include "shell/writable_workspace.h"
#include "subjects/ms_office/chapter_bank.h"
#include "subjects/ms_office/chapter_session.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/office_chapters/session.h"
#include "ui_kit/score_presentation.h"
#include "ui_kit/ui/account_widgets.h"
#include "ui_kit/ui/window_helpers.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;
using wps_spreadsheet_scoring::OperationQuestionSession;

namespace {

/// One row of the section table: title, tool, candidate label, exact candidate case, extract when missing.
struct ChapterSection {
    // The lookup key: constants_of compares it with the requested code as a whole string and also
    // derives the constants' own code from it, so "wps_word" gives "wps_word_chapter".
    const char* code;
    const char* title;
    const char* tool;
    const char* candidate_label;
    bool exact_case;
    bool auto_extract;
    // Empty in the WPS rows; the MS rows give the full program name beside the short tool id.
    const char* desktop_tool;
};

// The text section alone accepts a candidate name in another letter case and extracts the
// materials when the candidate is missing; the other two rows do the reverse on both counts.
constexpr ChapterSection WPS_SECTIONS[] = {
    {"wps_word", "WPS文字", "wps", "候选文档", false, true, ""},
    {"wps_spreadsheet", "WPS表格", "et", "候选工作簿", true, false, ""},
    {"wps_presentation", "WPS演示", "wpp", "候选演示文稿", true, false, ""},
};
// Unlike the WPS table, every row here extracts the materials when the candidate is missing.
constexpr ChapterSection MS_SECTIONS[] = {
    {"ms_word", "字处理", "word", "候选文档", false, true, "Microsoft Word"},
    {"ms_spreadsheet", "电子表格", "excel", "候选工作簿", true, true, "Microsoft Excel"},
    {"ms_presentation", "演示文稿", "powerpnt", "候选演示文稿", true, true, "Microsoft PowerPoint"},
};

/// The record whose whole-document check reads the word processor's live paragraph-mark setting.
constexpr const char* PARAGRAPH_MARK_RECORD = "WPSWORD-CH014";

// N is deduced from the array, so a row added to either table is searched without further change.
// The family argument serves the error text alone and takes no part in the lookup.
template <std::size_t N>
OfficePageConstants constants_of(const ChapterSection (&table)[N], const std::string& code, const char* family,
                                 const char* record_key, long long divisor)
{
    for (const ChapterSection& section : table) {
        if (code != section.code)
            continue;
        // The general office constants come first and the chapter values are written over them, so
        // an assignment below wins over whatever the section already had.
        OfficePageConstants constants = office_constants_for_section({}, code + "_chapter");
        constants.record_key = record_key;
        constants.subject_title = section.title;
        constants.tool_id = section.tool;
        constants.candidate_label = section.candidate_label;
        constants.candidate_field = "candidate_file";
        constants.require_exact_candidate_case = section.exact_case;
        constants.auto_extract_on_missing_candidate = section.auto_extract;
        constants.desktop_tool = section.desktop_tool;
        // Score units per point: 10 for WPS, 100 for MS. show_score_window also reads this value
        // to decide how the grid's points are written.
        constants.score_unit_divisor = divisor;
        constants.score_metric_uniform = "wps_chapter_metric";
        constants.candidate_from_session = true;
        constants.analysis = "按当前章节题目的参考结果评分。";
        constants.ready_hint = "";
        constants.reference_score_grid = true;
        return constants;
    }
    // Reached when no row matched, so an unknown code stops the page's creation instead of
    // yielding half-filled constants.
    throw base::ValueError(std::string("unsupported ") + family + " chapter section: " + code);
}

/// A rational number of points as a value: whole numbers stay integers.
Value points_value(long long units, long long divisor)
{
    // With divisor 10, 50 units become the integer 5 and 25 units the double 2.5. The zero test
    // must come first, because an integer remainder by zero is undefined.
    if (divisor != 0 && units % divisor == 0)
        return Value(static_cast<std::int64_t>(units / divisor));
    return Value(static_cast<double>(units) / static_cast<double>(divisor));
}

base::Rational units_rational(const Value& units)
{
    // Units from which no rational can be read count as 0 points, so the score texts have a number
    // to format.
    return ui_kit::value_rational(&units).value_or(base::Rational(0));
}

std::string record_id_of(const Value& question, const std::string& record_key)
{
    // Questions built by _question_from_record carry their source record under record_key, and the
    // id is taken from there. Without such a map the question's own "id" member is used.
    if (const Value* record = question.get(record_key); record && record->is_map())
        return base::member_text(*record, "id");
    return base::member_text(question, "id");
}

} // namespace

Value chapter_record_score(const Value& record)
{
    // Hundredths are tried first and win when a record has both members: 250 hundredths give 2.5
    // points, while 30 tenths give the whole number 3.
    if (const std::optional<std::int64_t> hundredths = base::integer_member(record, "score_hundredths"))
        return points_value(*hundredths, 100);
    if (const std::optional<std::int64_t> tenths = base::integer_member(record, "score_tenths"))
        return points_value(*tenths, 10);
    // A record with neither member is worth the integer 0.
    return Value(static_cast<std::int64_t>(0));
}

// --- WPS chapter page -----------------------------------------------------------------------------------------

OfficePageConstants WpsChapterOfficeQuestionPage::section_constants(const std::string& section_code)
{
    return constants_of(WPS_SECTIONS, section_code, "WPS", "wps_chapter_record", 10);
}

// The base class is constructed before this class's members, so m_chapter_sessions does not exist
// yet when it is passed. The base constructor may keep a reference to it but must not look into
// it.
WpsChapterOfficeQuestionPage::WpsChapterOfficeQuestionPage(OfficePageArgs args, OfficePageConstants constants)
    : WpsOfficeOperationQuestionPage(std::move(args), std::move(constants), m_chapter_sessions)
{
    // Drops the last eight characters, turning "wps_word_chapter" back into "wps_word". The
    // constants' code must therefore end in "_chapter", or the records would be filtered by a
    // wrong section.
    m_section = m_constants.section_code.substr(0, m_constants.section_code.size() - std::string("_chapter").size());
    // The candidate folders live in the per-user workspace, outside the application's assets.
    m_session_root = shell::external_writable_workspace(m_constants.workspace_name, m_settings.app_dir,
                                                        m_settings.env);
}

WpsChapterOfficeQuestionPage* WpsChapterOfficeQuestionPage::create(OfficePageArgs args,
                                                                   const std::string& section_code)
{
    // Construction has two stages: the constructor sets the plain fields, then built() loads the
    // records and initialises the page. The second stage calls virtual methods, which reach a
    // derived page's overrides only after its constructor has finished.
    return built(new WpsChapterOfficeQuestionPage(std::move(args), section_constants(section_code)));
}

void WpsChapterOfficeQuestionPage::finish_chapter_window()
{
    // From here on _load_question swallows a failed load instead of passing it on, so the flag
    // must stay false until the first question has been built.
    m_window_finished = true;
    setWindowTitle(QString::fromStdString(std::string(base::APP_TITLE) + " - 章节练习"));
    ui_kit::center_window(this, 1266, 742);
    setMinimumSize(1000, 650);
    // The chapter page counts the time on the question shown up from zero instead of the exam countdown.
    _cancel_timer();
    // The page is the timer's parent and the connection's context, so ticks end with the page and
    // cannot reach a deleted one.
    auto* ticks = new QTimer(this);
    connect(ticks, &QTimer::timeout, this, [this] { _tick_elapsed(); });
    ticks->start(1000);
    // Shows the count at once; otherwise the label would keep its old text until the first tick a
    // second later.
    show_elapsed();
}

void WpsChapterOfficeQuestionPage::_tick_elapsed()
{
    ++m_elapsed;
    show_elapsed();
}

void WpsChapterOfficeQuestionPage::show_elapsed()
{
    // The method may run when there is no timer label; the count goes on in m_elapsed and just
    // isn't shown.
    if (m_timer_label == nullptr)
        return;
    // 3725 seconds read "01:02:05": 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5. Two digits
    // are a minimum width, so the hours grow past 99 rather than wrapping.
    m_timer_label->setText(QString("%1:%2:%3")
                               .arg(m_elapsed / 3600, 2, 10, QChar('0'))
                               .arg(m_elapsed / 60 % 60, 2, 10, QChar('0'))
                               .arg(m_elapsed % 60, 2, 10, QChar('0')));
}

void WpsChapterOfficeQuestionPage::load_chapter_records()
{
    Value records = Value::list();
    const bool has_runtime = m_home != nullptr && m_home->subject_runtime() != nullptr;
    // Both sources go through the same filter below, since the bank taken from the home may hold
    // other sections too. The virtual shipped_section_bank picks the WPS or the MS bank.
    const Value all = has_runtime ? shell::chapter_bank_for_home(m_home, "office") : shipped_section_bank();
    for (const Value& record : all.items()) {
        // The code must match exactly; a record without a section code is left out.
        if (base::member_text(record, "section_code") == m_section)
            records.items().push_back(record);
    }
    // Creates the navigation that the category, search and list methods dereference, so this has
    // to run before the questions are built.
    m_navigation = std::make_unique<subjects::WpsChapterNavigation>(std::move(records));
}

Value WpsChapterOfficeQuestionPage::shipped_section_bank() const
{
    return subjects::load_wps_chapter_bank(m_section);
}

std::shared_ptr<OperationQuestionSession> WpsChapterOfficeQuestionPage::create_session(const Value& record) const
{
    return std::make_shared<subjects::WpsChapterSession>(m_session_root, record, page_content_root());
}

fs::path WpsChapterOfficeQuestionPage::_candidate_path(OperationQuestionSession& session, const Value& record) const
{
    office_candidate_value(record, m_constants.candidate_field);
    // The path comes from the session, which knows its candidate folder; the value read from the
    // record above is not used for it.
    return session.candidate_file_path();
}

Value WpsChapterOfficeQuestionPage::_question_kind_config(const std::string& question_kind) const
{
    Value config = WpsOfficeOperationQuestionPage::_question_kind_config(question_kind);
    // A reference into config, so the assignments below change the map that is returned and
    // override the base page's entries.
    auto& map = config.as_map();
    map["page_title"] = m_constants.subject_title;
    map["bank_key"] = m_constants.section_code + "_questions";
    // Counts the active category, not the whole section, and gives 0 while there is no navigation.
    // rebuild() writes the new count after a category change.
    map["total"] = static_cast<std::int64_t>(m_navigation ? m_navigation->active_records().size() : 0);
    map["score"] = static_cast<std::int64_t>(0);
    map["internal_base"] = static_cast<std::int64_t>(0);
    map["candidate_file"] = "";
    map["asset_dir"] = m_constants.workspace_name;
    map["prompt_max_lines"] = static_cast<std::int64_t>(120);
    map["placeholder_title"] = m_constants.subject_title + "章节练习";
    map["placeholder_analysis"] = "按当前章节题目的参考结果评分。";
    return config;
}

Value WpsChapterOfficeQuestionPage::_configured_choice_questions() const
{
    // Hands over the records of the active category alone, so positions in the question list are
    // positions within that category. The navigation must already be loaded.
    return m_navigation->active_records();
}

Value WpsChapterOfficeQuestionPage::_question_from_record(std::size_t index, const Value& record) const
{
    const fs::path root = page_content_root();
    const std::string category = base::member_text(record, "category");
    // An empty category is replaced by the subject title in the analysis sentence only; the
    // category, source and tag fields keep the empty text.
    const std::string shown_category = category.empty() ? m_constants.subject_title : category;
    base::Map question;
    // Numbers shown to the student start at 1, so index 0 becomes question 1.
    question.set("number", static_cast<std::int64_t>(index + 1));
    question.set("internal_id", record.get("internal_id") ? *record.get("internal_id") : Value());
    question.set("category", category);
    question.set("type", m_constants.subject_title);
    question.set("title", base::strip(base::member_text(record, "prompt")));
    Value segments = Value::list();
    // Image segments get their path resolved against the content root, and other segments stay as
    // they are. A record without a segment sequence yields an empty list.
    if (const Value* own = record.get("prompt_segments"); own && own->is_sequence()) {
        segments = *own;
        for (Value& segment : segments.items()) {
            if (segment.is_map() && base::member_text(segment, "type") == "image") {
                if (const Value* path = segment.get("path"))
                    segment.as_map()["path"] = base::path_utf8(shell::_root_path(root, base::text_of(path)));
            }
        }
    }
    question.set("prompt_segments", segments);
    question.set("options", Value::list());
    question.set("exam_sessions", Value::tuple());
    question.set("correct", "满分答案");
    question.set("score", chapter_record_score(record));
    question.set("analysis", "按“" + shown_category + "”章节要求完成当前操作，并按参考结果评分。");
    // Asking for the folder needs the record's session, which is created if it is new. This is why
    // building a question, and so a whole list, can throw.
    question.set("candidate_folder", base::path_utf8(_session_for_record(record).candidate_folder()));
    question.set("raw_materials_folder", base::member_text(record, "materials_dir"));
    question.set("material_internal_id", record.get("internal_id") ? *record.get("internal_id") : Value());
    // MS records name their answer folder `full_answer_dir`; either serves the informational path.
    const std::string patch = base::member_text(record, "answer_patch_dir");
    question.set("reference_answer_path", patch.empty() ? base::member_text(record, "full_answer_dir") : patch);
    const std::string image = base::member_text(record, "question_image");
    // WPS images lie under the content root; MS records keep their value as it stands.
    const bool wps = m_constants.record_key == "wps_chapter_record";
    question.set("question_image", wps && !image.empty() ? base::path_utf8(shell::_root_path(root, image)) : image);
    question.set("source_text", "章节练习 · " + category);
    base::Map tags;
    tags.set("category", category);
    question.set("tags", Value(std::move(tags)));
    // The whole record travels with its question; record_id_of and the MS picker confirmation read
    // it back under this key.
    question.set(m_constants.record_key, record);
    return Value(std::move(question));
}

std::string WpsChapterOfficeQuestionPage::kind_label_text(const Value& record) const
{
    return base::member_text(record, "category");
}

void WpsChapterOfficeQuestionPage::_load_question(std::size_t index)
{
    // The navigation follows before the load, so it agrees with the requested question even if the
    // materials fail. The index is clamped: 12 in a list of 10 becomes 9. The empty test keeps
    // size() - 1 from wrapping round.
    if (!m_questions.empty() && m_navigation)
        m_navigation->set_local_index(static_cast<std::int64_t>(std::min(index, m_questions.size() - 1)));
    try {
        WpsOfficeOperationQuestionPage::_load_question(index);
    } catch (const std::exception&) {
        // Preparing the candidate folder fails the page while it is being built; later the question is shown
        // without its materials, and the side actions, which prepare the folder themselves, report the error.
        if (!m_window_finished)
            throw;
    }
    // With no questions there is no current record to label, so the clock and the kind label are
    // left alone.
    if (m_questions.empty())
        return;
    // The chapter page has no hint line; each question's count starts from zero.
    m_hint_band->hide();
    m_elapsed = 0;
    show_elapsed();
    if (!m_strip_labels.empty())
        m_strip_labels.front()->setText(QString::fromStdString(kind_label_text(current_record())));
}

std::string WpsChapterOfficeQuestionPage::chapter_state(const std::string& record_id) const
{
    // The list on the page is searched first, because its states may be newer than those
    // remembered when the category was last left.
    for (std::size_t i = 0; i < m_questions.size(); ++i) {
        if (record_id_of(m_questions[i], m_constants.record_key) == record_id)
            return m_states[i];
    }
    const auto found = m_chapter_states_by_id.find(record_id);
    return found == m_chapter_states_by_id.end() ? "unanswered" : found->second;
}

void WpsChapterOfficeQuestionPage::remember_states()
{
    // Relies on m_questions, m_states and m_selected having the same length and order. Keying by
    // record id lets the entries survive a list in which positions mean other records.
    for (std::size_t i = 0; i < m_questions.size(); ++i) {
        const std::string id = record_id_of(m_questions[i], m_constants.record_key);
        m_chapter_states_by_id[id] = m_states[i];
        m_chapter_answers_by_id[id] = m_selected[i];
    }
}

void WpsChapterOfficeQuestionPage::rebuild(std::size_t position)
{
    // Building the list creates the sessions of records seen for the first time, which may fail: the page is
    // changed only once the list stands.
    Value::Items questions = _build_questions_for_current_point();
    m_kind_config.as_map()["total"] = static_cast<std::int64_t>(m_navigation->active_records().size());
    m_questions = std::move(questions);
    // Both vectors are cut to the new list and reset before the remembered entries are put back by
    // id. Without the reset, the state at position 3 of the old category would show up on question
    // 3 of the new one.
    m_states.assign(m_questions.size(), "unanswered");
    m_selected.assign(m_questions.size(), "");
    for (std::size_t i = 0; i < m_questions.size(); ++i) {
        const std::string id = record_id_of(m_questions[i], m_constants.record_key);
        if (const auto state = m_chapter_states_by_id.find(id); state != m_chapter_states_by_id.end())
            m_states[i] = state->second;
        if (const auto answer = m_chapter_answers_by_id.find(id); answer != m_chapter_answers_by_id.end())
            m_selected[i] = answer->second;
    }
    m_practice->question_bank_size = m_questions.size();
    refresh_rail();
    // The position refers to the new list, so the load comes last, after the questions, states and
    // rail have been replaced.
    _load_question(position);
}

void WpsChapterOfficeQuestionPage::switch_list(const std::function<void()>& move)
{
    // Must come before the rebuild, which overwrites m_states and m_selected; the work done in the
    // category being left would otherwise be forgotten.
    remember_states();
    // Category and position are saved before the move because the navigation is their source and
    // move() changes it.
    const std::string category = m_navigation->active_category();
    const std::int64_t position = m_navigation->local_index();
    move();
    try {
        // A negative local index is raised to 0 before the cast; -1 as an unsigned size would
        // become a huge position.
        rebuild(static_cast<std::size_t>(std::max<std::int64_t>(0, m_navigation->local_index())));
    } catch (...) {
        // A list that cannot be built leaves the page on the category and question it showed.
        m_navigation->select_category(Value(category));
        // The index counts within the active category, so it is restored after the category has
        // been selected again.
        m_navigation->set_local_index(position);
        refresh_rail();
        // The error goes on to the caller, which reports it; the restoring above only puts the
        // navigation and rail back in step with the page.
        throw;
    }
}

void WpsChapterOfficeQuestionPage::_select_chapter_category(const std::string& name)
{
    // The lambda can hold the name by reference because switch_list calls it before returning.
    switch_list([this, &name] { m_navigation->select_category(Value(name)); });
}

void WpsChapterOfficeQuestionPage::_select_chapter_record(const std::string& record_id)
{
    // Takes the same path as a category change, so the list is rebuilt and the states are saved
    // even when the record lies in the category already shown.
    switch_list([this, &record_id] { m_navigation->select_record(record_id); });
}

void WpsChapterOfficeQuestionPage::open_score(const std::optional<std::string>& step_id)
{
    WpsOfficeOperationQuestionPage::open_score(step_id);
    // A whole-question score survives category changes.
    if (!step_id && !m_questions.empty())
        m_chapter_states_by_id[record_id_of(m_questions[m_index], m_constants.record_key)] = m_states[m_index];
}

PageNotice WpsChapterOfficeQuestionPage::score_failure_notice(const std::exception& error) const
{
    const Value record = current_record();
    // The id, the section and the internal id must all match; any other record gets the base
    // page's notice.
    if (base::member_text(record, "id") == PARAGRAPH_MARK_RECORD && m_section == "wps_word" &&
        base::integer_member(record, "internal_id") == std::optional<std::int64_t>(27965)) {
        return {PageNotice::Kind::error, "暂不能评分",
                "请在WPS文字中激活通过“工具箱”打开的本题考生文档，然后重新点击“总评分”。"};
    }
    return WpsOfficeOperationQuestionPage::score_failure_notice(error);
}

void WpsChapterOfficeQuestionPage::_apply_full_score_answer()
{
    if (base::member_text(current_record(), "id") != PARAGRAPH_MARK_RECORD) {
        WpsOfficeOperationQuestionPage::_apply_full_score_answer();
        return;
    }
    // The paragraph-mark setting is the running program's, not the file's: the session restores the
    // document and the student switches the marks on by hand.
    if (file_action("显示段落标记", [this] { _current_wps_session().apply_full_score_answer(); })) {
        // Shown only when file_action returns true. The restored document does not complete the
        // task: the student still has to switch the marks on and then score.
        show_notice({PageNotice::Kind::information, "显示段落标记 - 操作提示",
                     "本题文档已还原。请通过“工具箱”打开文档，在WPS文字“开始”选项卡中开启“显示段落标记”。\n\n"
                     "评分读取WPS当前实际显示状态，请完成上述操作后再点击“总评分”。"});
    }
}

bool WpsChapterOfficeQuestionPage::_confirm_chapter_picker_selection(std::size_t position)
{
    // Opens the question with its state and files as they were; the MS page overrides this to
    // start a used folder afresh.
    _load_question(position);
    return true;
}

void WpsChapterOfficeQuestionPage::_open_question_picker()
{
    // The states are copied in question order, the same order as the active records passed below,
    // so the picker can match them by position.
    Value states = Value::list();
    for (const std::string& state : m_states)
        states.items().emplace_back(state);
    m_picker_window = open_chapter_question_picker(
        this, m_section, m_navigation->active_category(), m_navigation->active_records(), states, m_index,
        [this](const std::string& title) { return _split_prompt_hint(title); },
        [this](std::size_t position) { return _confirm_chapter_picker_selection(position); }, page_content_root());
}

void WpsChapterOfficeQuestionPage::_open_search_window()
{
    const std::optional<std::string> keyword = ui_kit::ask_text(this, "查找题目", "请输入题目关键词或内部编号：", "");
    // No value means the dialog was cancelled. An empty text is still a value and goes on to the
    // search.
    if (!keyword)
        return;
    const Value matches = m_navigation->search(Value(*keyword));
    if (matches.size() == 0) {
        show_notice({PageNotice::Kind::information, "查找题目", "没有找到相关题目。"});
        return;
    }
    // A single match is opened directly, without a result window.
    if (matches.size() == 1) {
        _select_chapter_record(base::member_text(matches.items().front(), "id"));
        return;
    }
    // Closes the window of an earlier search, so that two result lists do not stand side by side.
    if (m_search_window)
        m_search_window->close();
    // The result window calls back later, when the page may be gone. The QPointer then reads as
    // null and the callback returns without touching the page.
    auto* window = new ChapterSearchWindow(this, matches, [page = QPointer<WpsChapterOfficeQuestionPage>(this)](
                                                              const std::string& record_id) {
        if (!page)
            return;
        // The jump rebuilds the list, which prepares sessions; no error may leave the window's slot.
        try {
            page->_select_chapter_record(record_id);
        } catch (const std::exception& error) {
            page->show_notice({PageNotice::Kind::error, "查找题目", error.what()});
        }
    });
    m_search_window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

std::string WpsChapterOfficeQuestionPage::_score_text(const Value& units)
{
    return ui_kit::_wps_office_operation_score_text(units);
}

std::string WpsChapterOfficeQuestionPage::_reference_score_text(const Value& units, bool fixed)
{
    // 25 units are 2.5 points. 30 units read "3.0" when fixed and "3" otherwise.
    const base::Rational points = units_rational(units) / 10;
    return fixed ? base::format_fixed(points, 1) : base::format_fixed(points, 2, true);
}

QWidget* WpsChapterOfficeQuestionPage::show_score_window(const Value& result, bool,
                                                         const std::optional<std::string>& step_id)
{
    // Static methods are not virtual, so an MS page running this inherited code would get the WPS
    // text; the divisor test below selects the MS form.
    ReferenceScoreText text = &WpsChapterOfficeQuestionPage::_reference_score_text;
    if (m_constants.score_unit_divisor == 100) {
        // An MS record scored in tenths reports tenths; the grid shows them as the points they are, never as
        // hundredths (a tenth of the score).
        const bool tenths = base::member_text(result, "score_unit") == "tenths";
        // 25 tenths read "2.5" here; the hundredths formatter would turn the same 25 into "0.25".
        text = tenths ? ReferenceScoreText([](const Value& units, bool) {
            return base::format_fixed(units_rational(units) / 10, 2, true);
        })
                      : ReferenceScoreText(&MsChapterOfficeQuestionPage::_reference_score_text);
    }
    return show_reference_score_window(result, step_id, std::move(text));
}

// --- MS chapter page ------------------------------------------------------------------------------------------

OfficePageConstants MsChapterOfficeQuestionPage::section_constants(const std::string& section_code)
{
    // MS units are hundredths of a point, hence the divisor 100; show_score_window recognises an
    // MS page by it.
    return constants_of(MS_SECTIONS, section_code, "MS", "ms_chapter_record", 100);
}

MsChapterOfficeQuestionPage* MsChapterOfficeQuestionPage::create(OfficePageArgs args, const std::string& section_code)
{
    return built(new MsChapterOfficeQuestionPage(std::move(args), section_constants(section_code)));
}

Value MsChapterOfficeQuestionPage::shipped_section_bank() const
{
    return subjects::load_ms_chapter_bank(m_section);
}

std::shared_ptr<OperationQuestionSession> MsChapterOfficeQuestionPage::create_session(const Value& record) const
{
    // Uses the same session root and content root as the WPS page; only the session type differs.
    return std::make_shared<subjects::MsChapterSession>(m_session_root, record, page_content_root());
}

std::string MsChapterOfficeQuestionPage::_reference_score_text(const Value& units, bool)
{
    // 250 units read "2.5" and 300 units "3".
    return base::format_fixed(units_rational(units) / 100, 2, true);
}

std::string MsChapterOfficeQuestionPage::kind_label_text(const Value& record) const
{
    const std::string topic = base::member_text(record, "topic");
    return topic.empty() ? base::member_text(record, "category") : topic;
}

bool MsChapterOfficeQuestionPage::_confirm_chapter_picker_selection(std::size_t position)
{
    // Checked before the list is indexed; false keeps the picker open.
    if (position >= m_questions.size())
        return false;
    const Value* record = m_questions[position].get(m_constants.record_key);
    // The reference is used again after the load, so _load_question must leave this record's
    // session in place.
    OperationQuestionSession& session = _session_for_record(record ? *record : Value::map());
    // Must be read before _load_question, which can prepare the candidate folder itself. Asked
    // afterwards, a question opened for the first time would look as if it had been worked in, and
    // its materials would be extracted twice.
    const bool existed = fs::exists(session.candidate_folder());
    _load_question(position);
    // A folder worked in before starts again from fresh materials.
    if (existed && !file_action("抽取资源", [&session] { session.extract_resources(); }))
        return false;
    // The earlier result belonged to files that have now been replaced, so it is cleared, and only
    // once the fresh materials are in place.
    set_question_state(m_index, "unanswered");
    _show_resource_toast();
    return true;
}

} // namespace zedo::pages
