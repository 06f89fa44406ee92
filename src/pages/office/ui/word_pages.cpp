/*
 * Supplies the word-processing pages with what sets them apart from the shared office page. Each
 * create() builds a page from its own CONSTANTS() and passes it to initialized(); the overrides
 * then deliver the bank, the kind configuration and, for Microsoft Word, picture paths and
 * document opening. The two level-2 classes start from the constants of the class they extend, so
 * a change there can reach them as well. The session map is a member of the derived page, handed
 * to the base through the constructor.
 */
#include "pages/office/ui/word_pages.h"

#include <QLabel>
#include <QTimer>

#include "base/errors.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "pages/office/sessions.h"
#include "shell/subject_content.h"
#include "shell/ui/subject_home.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/ms_office/word_session.h"
#include "subjects/wps_banks/office_level2_bank.h"
#include "wps_word_scoring/wps_word_bank.h"
#include "wps_word_scoring/wps_word_session.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;
using wps_spreadsheet_scoring::OperationQuestionSession;

namespace {

/// The fixed parts of the kind configurations of subjects 14 and 15.
Value fixed_word_config(Value config, long long total, long long internal_base, const char* candidate,
                        const char* asset_dir, const char* placeholder_analysis)
{
    // The configuration arrives by value, so these writes touch only the local copy that is
    // returned. Keys set here replace those of the base configuration; keys not named here, such
    // as page_title, pass through unchanged.
    auto& map = config.as_map();
    map["total"] = static_cast<std::int64_t>(total);
    map["score"] = static_cast<std::int64_t>(25);
    map["internal_base"] = static_cast<std::int64_t>(internal_base);
    map["candidate_file"] = candidate;
    map["asset_dir"] = asset_dir;
    map["prompt_max_lines"] = static_cast<std::int64_t>(120);
    map["placeholder_analysis"] = placeholder_analysis;
    return config;
}

} // namespace

// --- WPS Writer -----------------------------------------------------------------------------------------------

OfficePageConstants WpsWordQuestionPage::CONSTANTS()
{
    // The section call comes first and the assignments after it, so the values below win over
    // whatever it filled in for the same fields.
    OfficePageConstants constants = office_constants_for_section({}, "wps_word");
    constants.subject_title = "WPS文字";
    constants.candidate_field = "candidate_document";
    constants.tool_id = "wps";
    constants.total_questions = 20;
    constants.total_score_units = 250;
    constants.score_metric_uniform = "wps_word_metric";
    constants.score_treeview_style = "WpsWordScore.Treeview";
    constants.analysis = "按WPS文档的页面、文字、段落、表格、图形及页眉页脚属性逐项评分。";
    constants.ready_hint = "素材已准备，请使用工具箱打开WPS文档做题。";
    constants.session_kind = OfficeSessionKind::wps_word;
    constants.candidate_from_session = true;
    constants.desktop_tool = "WPS Word";
    return constants;
}

// The base is constructed before m_word_sessions and destroyed after it. The base constructor may
// therefore at most bind a reference to the map, and neither it nor the base destructor may read
// or change its entries.
WpsWordQuestionPage::WpsWordQuestionPage(OfficePageArgs args, OfficePageConstants constants)
    : WpsOfficeOperationQuestionPage(std::move(args), std::move(constants), m_word_sessions)
{
}

WpsWordQuestionPage* WpsWordQuestionPage::create(OfficePageArgs args)
{
    // Construction is complete before initialized() receives the page, so virtual calls made from
    // there reach overrides such as load_bank(); the same calls from the base constructor would
    // not.
    return initialized(new WpsWordQuestionPage(std::move(args), CONSTANTS()));
}

Value WpsWordQuestionPage::load_bank() const
{
    return wps_word_scoring::load_wps_word_bank(m_settings.app_dir / "wps_word_bank.json");
}

Value WpsWordQuestionPage::_question_kind_config(const std::string& question_kind) const
{
    const Value config = WpsOfficeOperationQuestionPage::_question_kind_config(question_kind);
    // A question selection sets the total to its own size, so 5 selected questions give 5 and an
    // empty selection gives 0. The default of 20 applies only when there is no selection at all.
    const long long total = m_question_indices ? static_cast<long long>(m_question_indices->size()) : 20;
    return fixed_word_config(config, total, 7223, "WPS.docx", "wps_word", "按文档最终格式逐项评分。");
}

OfficePageConstants WpsOfficeLevel2WordQuestionPage::CONSTANTS()
{
    OfficePageConstants constants =
        office_constants_for_section(WpsWordQuestionPage::CONSTANTS(), "wps_office_level2_word");
    constants.total_questions = 15;
    constants.total_score_units = 300;
    constants.prompt_max_lines = 500;
    return constants;
}

WpsOfficeLevel2WordQuestionPage* WpsOfficeLevel2WordQuestionPage::create(OfficePageArgs args)
{
    return initialized(new WpsOfficeLevel2WordQuestionPage(std::move(args), CONSTANTS()));
}

Value WpsOfficeLevel2WordQuestionPage::load_bank() const
{
    return subjects::load_wps_office_level2_bank("word", m_settings.app_dir / "wps_office_level2_bank.json");
}

Value WpsOfficeLevel2WordQuestionPage::_question_kind_config(const std::string& question_kind) const
{
    // Names the base class directly to step over the parent's override, which would write subject
    // 14's fixed values (a default of 20 questions, base 7223, the wps_word asset folder) into
    // this configuration.
    return WpsOfficeOperationQuestionPage::_question_kind_config(question_kind);
}

// --- Microsoft Word -------------------------------------------------------------------------------------------

OfficePageConstants MsWordQuestionPage::CONSTANTS()
{
    // Scores are counted in hundredths here: 2500 units over a divisor of 100 make 25 points, the
    // same figure fixed_word_config() writes as the score. Change the units and the divisor
    // together.
    OfficePageConstants constants = office_constants_for_section({}, "ms_word");
    constants.subject_title = "字处理";
    constants.candidate_field = "candidate_document";
    constants.tool_id = "word";
    constants.total_questions = 28;
    constants.total_score_units = 2500;
    constants.score_unit_divisor = 100;
    constants.score_treeview_style = "MsWordScore.Treeview";
    constants.analysis = "按Microsoft Word文档的页面、文字、段落、表格、图形及页眉页脚属性逐项评分。";
    constants.ready_hint = "素材已准备，请使用工具箱打开Word文档做题。";
    constants.session_kind = OfficeSessionKind::ms_word;
    constants.desktop_tool = "Microsoft Word";
    constants.reference_score_grid = true;
    return constants;
}

// The same construction order as in WpsWordQuestionPage applies to the session map. Subject 65
// inherits this constructor, which is why the body tests the subject code instead of setting the
// property for each page.
MsWordQuestionPage::MsWordQuestionPage(OfficePageArgs args, OfficePageConstants constants)
    : WpsOfficeOperationQuestionPage(std::move(args), std::move(constants), m_word_sessions)
{
    // Subject 15's pages are built hidden and shown by the home in one frame.
    if (m_subject.code == "15")
        setProperty(shell::OPERATION_PAGE_SINGLE_FRAME_PROPERTY, true);
}

MsWordQuestionPage* MsWordQuestionPage::create(OfficePageArgs args)
{
    return initialized(new MsWordQuestionPage(std::move(args), CONSTANTS()));
}

Value MsWordQuestionPage::load_bank() const
{
    return subjects::load_ms_word_bank(m_settings.app_dir / "ms_word_bank.json",
                                       subjects::MS_WORD_EXPECTED_QUESTION_COUNT, false);
}

Value MsWordQuestionPage::_question_kind_config(const std::string& question_kind) const
{
    // Subject 65 does not override this method, so unlike subject 67 it also receives the fixed
    // values below. The page texts must be set before the move, after which config is no longer
    // usable.
    Value config = WpsOfficeOperationQuestionPage::_question_kind_config(question_kind);
    const long long total = m_question_indices ? static_cast<long long>(m_question_indices->size()) : 28;
    config.as_map()["page_title"] = "字处理";
    config.as_map()["bank_key"] = "ms_word_questions";
    config.as_map()["placeholder_title"] = "字处理操作题";
    return fixed_word_config(std::move(config), total, 24362, "WORD.docx", "ms_word",
                             "按Microsoft Word文档最终格式逐项评分。");
}

Value MsWordQuestionPage::_question_from_record(std::size_t index, const Value& record) const
{
    Value question = WpsOfficeOperationQuestionPage::_question_from_record(index, record);
    // The picture segments of the Microsoft Word prompts name files of the content root.
    Value& segments = question.as_map()["prompt_segments"];
    // A question without prompt segments gets an empty member from the lookup above; it is not a
    // sequence, so nothing is rewritten.
    if (segments.is_sequence()) {
        const fs::path root = page_content_root();
        // Iterates by reference so that the new path lands in the question being returned.
        // Segments of other types, and image segments without a path, stay as they are.
        for (Value& segment : segments.items()) {
            if (segment.is_map() && base::member_text(segment, "type") == "image") {
                if (const Value* path = segment.get("path"))
                    segment.as_map()["path"] = base::path_utf8(shell::_root_path(root, base::text_of(path)));
            }
        }
    }
    return question;
}

fs::path MsWordQuestionPage::_candidate_path(OperationQuestionSession& session, const Value& record) const
{
    office_candidate_value(record, m_constants.candidate_field);
    // The cast to a reference throws std::bad_cast for another session type, so this page depends
    // on its session kind staying ms_word.
    return dynamic_cast<subjects::MsWordSession&>(session).candidate_document_path();
}

void MsWordQuestionPage::_launch_tool(const std::string& tool_id, const fs::path& candidate)
{
    // Comes before the loop so that a missing tool, if reported by an exception, stops the launch
    // before the first document is opened.
    require_desktop_tool(tool_id);
    for (const fs::path& document : ms_word_documents_to_open(current_record(), candidate))
        open_candidate_document(document);
}

OfficePageConstants MsOfficeLevel2WordQuestionPage::CONSTANTS()
{
    // No counts are changed after this call, so the 28 questions and 2500 units of subject 15 hold
    // unless the section itself replaces them.
    return office_constants_for_section(MsWordQuestionPage::CONSTANTS(), "ms_office_level2_word");
}

MsOfficeLevel2WordQuestionPage* MsOfficeLevel2WordQuestionPage::create(OfficePageArgs args)
{
    return initialized(new MsOfficeLevel2WordQuestionPage(std::move(args), CONSTANTS()));
}

} // namespace zedo::pages
