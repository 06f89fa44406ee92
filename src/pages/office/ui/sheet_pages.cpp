/*
 * Defines the spreadsheet and presentation question pages, for WPS and Microsoft Office, each with
 * a level-2 variant. Every page supplies a CONSTANTS() set and a create() that passes it to the
 * constructor, and the level-2 sets start from those of the page they extend. The Microsoft pages
 * derive from the WPS ones, so a WPS override also reaches them unless they replace it. The
 * overrides load the bank, adapt a record into a question and, for PowerPoint, start the program.
 * Subject codes "14" and "15" switch some of this behaviour.
 */
#include "pages/office/ui/sheet_pages.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "pages/office/sessions.h"
#include "platform/office_discovery.h"
#include "platform/process.h"
#include "shell/subject_content.h"
#include "shell/ui/subject_home.h"
#include "shell/writable_workspace.h"
#include "subjects/ms_office/presentation_bank.h"
#include "subjects/ms_office/spreadsheet_bank.h"
#include "subjects/wps_banks/office_level2_bank.h"
#include "wps_presentation_scoring/bank/question_bank.h"
#include "wps_spreadsheet_scoring/result.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using base::Value;
using wps_spreadsheet_scoring::OperationQuestionSession;

namespace {

/// The constants the eight pages share: the workspace and record key follow the section, candidates must
/// match in exact case and the toolbox installs nothing by itself.
OfficePageConstants sheet_constants(const char* section, const char* title, const char* field, const char* label,
                                    const char* tool, long long questions, long long units, long long divisor)
{
    // Starts from default constants adapted to the section; the assignments below then overwrite
    // the fields given by the caller. `units` and `divisor` belong together: 200 units with
    // divisor 10 are 20 points, and so are 2000 units with divisor 100.
    OfficePageConstants constants = office_constants_for_section({}, section);
    constants.candidate_from_session = true;
    constants.subject_title = title;
    constants.candidate_field = field;
    constants.candidate_label = label;
    constants.tool_id = tool;
    constants.auto_extract_on_missing_candidate = false;
    constants.require_exact_candidate_case = true;
    constants.total_questions = questions;
    constants.total_score_units = units;
    constants.score_unit_divisor = divisor;
    return constants;
}

/// The `path` of the record's first `prompt_images` entry when that entry is a map, else empty.
std::string first_prompt_image(const Value& record)
{
    const Value* images = record.is_map() ? record.get("prompt_images") : nullptr;
    // The tests run from left to right, so the first item is touched only once the value is known
    // to be a non-empty sequence.
    if (!images || !images->is_sequence() || images->size() == 0 || !images->items()[0].is_map())
        return {};
    return base::member_text(images->items()[0], "path");
}

/// The level-2 bank file of the application folder, for pages without a runtime.
Value level2_bank(const fs::path& app_dir, const char* component)
{
    // Both level-2 pages read the same file; `component` ("spreadsheet" or "presentation") tells
    // the loader which part is wanted.
    return subjects::load_wps_office_level2_bank(component, app_dir / "wps_office_level2_bank.json");
}

} // namespace

// --- WPS Spreadsheets -----------------------------------------------------------------------------------------

OfficePageConstants WpsSpreadsheetQuestionPage::CONSTANTS()
{
    OfficePageConstants constants =
        sheet_constants("wps_spreadsheet", "WPS表格", "candidate_workbook", "候选工作簿", "et", 20, 200, 10);
    constants.analysis = "按WPS表格的工作表、单元格、公式、图表和打印设置逐项评分。";
    // score_failure_notice() compares this value to tell the WPS pages from the Excel pages that
    // derive from them, so it must stay different from the one the Excel constants set.
    constants.session_kind = OfficeSessionKind::wps_spreadsheet;
    return constants;
}

// The constants are a parameter rather than a call to CONSTANTS(), so that a derived page can pass
// its own set through this constructor.
WpsSpreadsheetQuestionPage::WpsSpreadsheetQuestionPage(OfficePageArgs args, OfficePageConstants constants)
    : WpsOfficeOperationQuestionPage(std::move(args), std::move(constants), m_sheet_sessions)
{
}

WpsSpreadsheetQuestionPage* WpsSpreadsheetQuestionPage::create(OfficePageArgs args)
{
    // initialized() receives the finished object, so a virtual call made from there reaches this
    // class's overrides. During construction such a call would stop at the class being
    // constructed.
    return initialized(new WpsSpreadsheetQuestionPage(std::move(args), CONSTANTS()));
}

// For subject "15" the answer is no set at all, which is different from a set with empty texts.
std::optional<KnowledgePointTexts> WpsSpreadsheetQuestionPage::knowledge_point_texts() const
{
    if (m_subject.code == "15")
        return std::nullopt;
    return WPS_SPREADSHEET_KNOWLEDGE_POINT_TEXTS;
}

// This page has no bank file of its own to fall back on, so the call fails loudly instead of
// giving an empty bank. Derived pages that can read a file override it.
Value WpsSpreadsheetQuestionPage::load_bank() const
{
    // The subject-14 spreadsheet bank is read through the home's runtime only.
    throw base::ValueError("WPS spreadsheet bank is only available through the subject runtime");
}

// Only subject "14" records with a sequence of practice steps are changed; the rest keep the
// question as the base class made it. The labels are rewritten in a copy, so the caller's record
// keeps its original ones.
Value WpsSpreadsheetQuestionPage::_question_from_record(std::size_t index, const Value& record) const
{
    Value question = WpsOfficeOperationQuestionPage::_question_from_record(index, record);
    const Value* steps = record.get("practice_steps");
    if (m_subject.code != "14" || !steps || !steps->is_sequence())
        return question;
    // The step panel appends each step's points, so a label that already ends in the same points drops them.
    Value shown = record;
    // Entries that are not maps are left as they stand. The label helper gets the step's units
    // together with the divisor, because it needs the points as the panel will show them to
    // recognise them at the end of the label.
    for (Value& step : shown.as_map()["practice_steps"].items()) {
        if (step.is_map())
            step.as_map()["label"] = office_step_display_label(base::member_text(step, "label"), step.get("score_units"),
                                                               m_constants.score_unit_divisor);
    }
    // Replaces just the record carried inside the question, which is where the shortened labels
    // have to be; the other fields still come from the original record.
    question.as_map()[m_constants.record_key] = shown;
    return question;
}

// Returns the path as the record writes it. The Excel page overrides this to resolve it against
// the content folder.
std::string WpsSpreadsheetQuestionPage::_project_question_image(const Value& record) const
{
    return first_prompt_image(record);
}

// The pointer form of dynamic_cast gives null for any other exception type, so an unrelated error
// simply goes on to the base class's notice.
PageNotice WpsSpreadsheetQuestionPage::score_failure_notice(const std::exception& error) const
{
    // Only the WPS pages know questions without rules; the Excel pages report every error alike.
    if (m_constants.session_kind == OfficeSessionKind::wps_spreadsheet &&
        dynamic_cast<const wps_spreadsheet_scoring::RuleConfigurationError*>(&error) != nullptr) {
        return {PageNotice::Kind::error, "暂不能评分",
                "WPS表格自动评分规则尚未配置，当前版本仅提供题目、素材和参考答案，暂不能自动评分。"};
    }
    return WpsOfficeOperationQuestionPage::score_failure_notice(error);
}

OfficePageConstants WpsOfficeLevel2SpreadsheetQuestionPage::CONSTANTS()
{
    // Starts from the WPS spreadsheet set, whose divisor is 10, so the 300 units below stand for
    // 30 points. The totals must be set after this call because the set it starts from carries 20
    // questions and 200 units.
    OfficePageConstants constants = office_constants_for_section(WpsSpreadsheetQuestionPage::CONSTANTS(), "wps_office_level2_spreadsheet");
    constants.total_questions = 15;
    constants.total_score_units = 300;
    constants.prompt_max_lines = 500;
    return constants;
}

WpsOfficeLevel2SpreadsheetQuestionPage* WpsOfficeLevel2SpreadsheetQuestionPage::create(OfficePageArgs args)
{
    return initialized(new WpsOfficeLevel2SpreadsheetQuestionPage(std::move(args), CONSTANTS()));
}

// Replaces the inherited version, which only throws: the level-2 bank can be read from the
// application folder without a runtime.
Value WpsOfficeLevel2SpreadsheetQuestionPage::load_bank() const
{
    return level2_bank(m_settings.app_dir, "spreadsheet");
}

// --- Microsoft Excel ------------------------------------------------------------------------------------------

OfficePageConstants MsSpreadsheetQuestionPage::CONSTANTS()
{
    // Units are hundredths of a point here: 2000 with divisor 100 make 20 points, the same total
    // as the WPS page reaches with 200 and 10.
    OfficePageConstants constants =
        sheet_constants("ms_spreadsheet", "电子表格", "candidate_workbook", "考生工作簿", "excel", 28, 2000, 100);
    constants.analysis = "按Microsoft Excel工作簿中的工作表、单元格、公式、图表和页面设置逐项评分。";
    constants.session_kind = OfficeSessionKind::ms_spreadsheet;
    constants.desktop_tool = "Microsoft Excel";
    constants.reference_score_grid = true;
    constants.score_failure_text = "暂时无法完成电子表格评分，请先抽取资源并确认考生工作簿未损坏。";
    return constants;
}

// The property is set once the base constructor has filled m_subject, and before create() hands
// the page to initialized(). Being a dynamic Qt property, it can be read from a plain QWidget
// without knowing this class.
MsSpreadsheetQuestionPage::MsSpreadsheetQuestionPage(OfficePageArgs args, OfficePageConstants constants)
    : WpsSpreadsheetQuestionPage(std::move(args), std::move(constants))
{
    if (m_subject.code == "15")
        setProperty(shell::OPERATION_PAGE_SINGLE_FRAME_PROPERTY, true);
}

MsSpreadsheetQuestionPage* MsSpreadsheetQuestionPage::create(OfficePageArgs args)
{
    return initialized(new MsSpreadsheetQuestionPage(std::move(args), CONSTANTS()));
}

// Takes the place of the inherited version that throws, so this page can load its bank from a file
// in the application folder.
Value MsSpreadsheetQuestionPage::load_bank() const
{
    return subjects::load_ms_spreadsheet_bank(m_settings.app_dir / "ms_spreadsheet_bank.json", false);
}

// An empty path is returned untouched and not resolved, so a record without an image does not end
// up naming the content folder.
std::string MsSpreadsheetQuestionPage::_project_question_image(const Value& record) const
{
    const std::string path = first_prompt_image(record);
    return path.empty() ? path : base::path_utf8(shell::_root_path(page_content_root(), path));
}

OfficePageConstants MsOfficeLevel2SpreadsheetQuestionPage::CONSTANTS()
{
    // Only the section is switched. Unlike the WPS level-2 page, no question count or score total
    // is set here.
    return office_constants_for_section(MsSpreadsheetQuestionPage::CONSTANTS(), "ms_office_level2_spreadsheet");
}

MsOfficeLevel2SpreadsheetQuestionPage* MsOfficeLevel2SpreadsheetQuestionPage::create(OfficePageArgs args)
{
    return initialized(new MsOfficeLevel2SpreadsheetQuestionPage(std::move(args), CONSTANTS()));
}

// --- WPS Presentation -----------------------------------------------------------------------------------------

OfficePageConstants WpsPresentationQuestionPage::CONSTANTS()
{
    // 150 units with divisor 10 make 15 points.
    OfficePageConstants constants = sheet_constants("wps_presentation", "WPS演示", "candidate_presentation",
                                                    "候选演示文稿", "wpp", 20, 150, 10);
    constants.analysis = "按WPS演示的幻灯片、版式、文字、图片、动画、切换和放映设置逐项评分。";
    constants.session_kind = OfficeSessionKind::wps_presentation;
    constants.score_failure_text = "暂时无法完成WPS演示评分，请先抽取资源并确认候选演示文稿未损坏。";
    return constants;
}

// The folder is worked out in the body because it needs m_constants and m_settings, which the base
// constructor fills; the parameters have been moved from by then. The PowerPoint pages pass
// through here too and get their session root the same way, under their own workspace name.
WpsPresentationQuestionPage::WpsPresentationQuestionPage(OfficePageArgs args, OfficePageConstants constants)
    : WpsOfficeOperationQuestionPage(std::move(args), std::move(constants), m_presentation_sessions)
{
    // Presentation sessions refuse a work root inside the application's assets: they work in a per-user folder.
    m_session_root = shell::external_writable_workspace(m_constants.workspace_name, m_settings.app_dir,
                                                        m_settings.env);
}

WpsPresentationQuestionPage* WpsPresentationQuestionPage::create(OfficePageArgs args)
{
    return initialized(new WpsPresentationQuestionPage(std::move(args), CONSTANTS()));
}

std::optional<KnowledgePointTexts> WpsPresentationQuestionPage::knowledge_point_texts() const
{
    if (m_subject.code == "15")
        return std::nullopt;
    return WPS_PRESENTATION_KNOWLEDGE_POINT_TEXTS;
}

// The loader is given the application folder and finds the bank in it, while the other loaders in
// these pages are given the path of a file.
Value WpsPresentationQuestionPage::load_bank() const
{
    return wps_presentation_scoring::load_wps_presentation_bank(m_settings.app_dir);
}

// For subject "14" the source text and exam sessions are set before the steps are looked at, so a
// record without practice steps still gets them. For other subjects the base question is returned
// unchanged.
Value WpsPresentationQuestionPage::_question_from_record(std::size_t index, const Value& record) const
{
    Value question = WpsOfficeOperationQuestionPage::_question_from_record(index, record);
    if (m_subject.code != "14")
        return question;
    question.as_map()["source_text"] = base::member_text(record, "source_session");
    question.as_map()["exam_sessions"] = Value::tuple(office_record_source_sessions(record).items());
    const Value* steps = record.get("practice_steps");
    if (!steps || !steps->is_sequence())
        return question;
    // A step's label is its knowledge point ("切换效果"); the panel shows what its rules ask for instead.
    Value shown = record;
    // Works on a copy, so the caller's record keeps its knowledge point labels.
    for (Value& step : shown.as_map()["practice_steps"].items()) {
        if (!step.is_map())
            continue;
        // The requirement is looked up in the untouched record by the step's id, so labels already
        // replaced in the copy have no influence. A step without a requirement text keeps its
        // knowledge point as label.
        const std::string text = office_step_requirement_text(record, base::member_text(step, "id"));
        if (!text.empty())
            step.as_map()["label"] = text;
    }
    question.as_map()[m_constants.record_key] = shown;
    return question;
}

// The record's own question image comes first; the first prompt image is used only when that is
// empty. Either path is returned as written.
std::string WpsPresentationQuestionPage::_project_question_image(const Value& record) const
{
    const std::string image = base::member_text(record, "question_image");
    return image.empty() ? first_prompt_image(record) : image;
}

OfficePageConstants WpsOfficeLevel2PresentationQuestionPage::CONSTANTS()
{
    // With the divisor of 10 from the WPS presentation set, the 200 units below stand for 20
    // points.
    OfficePageConstants constants = office_constants_for_section(WpsPresentationQuestionPage::CONSTANTS(), "wps_office_level2_presentation");
    constants.total_questions = 15;
    constants.total_score_units = 200;
    constants.prompt_max_lines = 500;
    return constants;
}

WpsOfficeLevel2PresentationQuestionPage* WpsOfficeLevel2PresentationQuestionPage::create(OfficePageArgs args)
{
    return initialized(new WpsOfficeLevel2PresentationQuestionPage(std::move(args), CONSTANTS()));
}

Value WpsOfficeLevel2PresentationQuestionPage::load_bank() const
{
    return level2_bank(m_settings.app_dir, "presentation");
}

// --- Microsoft PowerPoint -------------------------------------------------------------------------------------

OfficePageConstants MsPresentationQuestionPage::CONSTANTS()
{
    // 1500 units with divisor 100 make 15 points. That 15 and the question count 32 are written
    // again in _question_kind_config, so a change here has to be made there as well.
    OfficePageConstants constants = sheet_constants("ms_presentation", "演示文稿", "candidate_presentation",
                                                    "考生演示文稿", "powerpnt", 32, 1500, 100);
    constants.analysis = "按Microsoft PowerPoint演示文稿中的幻灯片、版式、文本、图片、动画、切换和放映设置逐项评分。";
    constants.ready_hint = "素材已准备，请使用工具箱打开PowerPoint演示文稿做题。";
    constants.session_kind = OfficeSessionKind::ms_presentation;
    constants.desktop_tool = "Microsoft PowerPoint";
    constants.reference_score_grid = true;
    constants.score_failure_text = "暂时无法完成演示文稿评分，请先抽取资源并确认考生演示文稿未损坏。";
    return constants;
}

// Goes through the WPS presentation constructor first, which also chooses the session root outside
// the application folder.
MsPresentationQuestionPage::MsPresentationQuestionPage(OfficePageArgs args, OfficePageConstants constants)
    : WpsPresentationQuestionPage(std::move(args), std::move(constants))
{
    if (m_subject.code == "15")
        setProperty(shell::OPERATION_PAGE_SINGLE_FRAME_PROPERTY, true);
}

MsPresentationQuestionPage* MsPresentationQuestionPage::create(OfficePageArgs args)
{
    return initialized(new MsPresentationQuestionPage(std::move(args), CONSTANTS()));
}

Value MsPresentationQuestionPage::load_bank() const
{
    return subjects::load_ms_presentation_bank(m_settings.app_dir / "ms_presentation_bank.json", false);
}

// Takes the base configuration and overwrites the entries that differ for PowerPoint; keys not
// named here keep the base's values.
Value MsPresentationQuestionPage::_question_kind_config(const std::string& question_kind) const
{
    Value config = WpsOfficeOperationQuestionPage::_question_kind_config(question_kind);
    auto& map = config.as_map();
    map["page_title"] = "演示文稿";
    map["bank_key"] = "ms_presentation_questions";
    // When the page is limited to a selection of questions, the total is the size of that
    // selection: ten chosen indices give 10, and no selection gives 32.
    map["total"] = static_cast<std::int64_t>(m_question_indices ? m_question_indices->size() : 32);
    map["score"] = static_cast<std::int64_t>(15);
    map["internal_base"] = static_cast<std::int64_t>(24381);
    map["candidate_file"] = "yswg.pptx";
    map["asset_dir"] = "ms_presentation";
    Value sessions = Value::list();
    // Counts down with both ends included, so the list holds the 16 numbers from 75 to 60, the
    // highest first.
    for (std::int64_t session = 75; session >= 60; --session)
        sessions.append(Value(session));
    map["sessions"] = sessions;
    map["placeholder_title"] = "演示文稿操作题";
    map["placeholder_analysis"] = "按Microsoft PowerPoint演示文稿的最终结构逐项评分。";
    return config;
}

// Calls the base page directly and so skips the WPS presentation override: the step labels are not
// replaced by requirement texts here, whatever the subject.
Value MsPresentationQuestionPage::_question_from_record(std::size_t index, const Value& record) const
{
    Value question = WpsOfficeOperationQuestionPage::_question_from_record(index, record);
    auto& map = question.as_map();
    const fs::path root = page_content_root();
    for (Value& segment : map["prompt_segments"].items()) {
        // Only image segments that carry a path are rewritten to a path under the content root;
        // text segments pass through unchanged.
        if (segment.is_map() && base::member_text(segment, "type") == "image" && segment.get("path"))
            segment.as_map()["path"] = base::path_utf8(shell::_root_path(root, base::text_of(segment.get("path"))));
    }
    // Reads the image from the question and not from the record, so it resolves whatever the base
    // class has settled on.
    const std::string image = base::member_text(question, "question_image");
    if (!image.empty())
        map["question_image"] = base::path_utf8(shell::_root_path(root, image));
    // Sessions the base class has already found are kept. Only an empty list is filled from the
    // record, together with the source text they are parsed from.
    if (map["exam_sessions"].size() == 0) {
        map["source_text"] = base::strip(base::member_text(record, "source_session"));
        const Value parsed = office_record_source_sessions(record);
        map["exam_sessions"] = Value::tuple(parsed.items());
    }
    return question;
}

// Opens the candidate file when it exists and otherwise starts PowerPoint empty. The tool
// requirement comes first, before the file is looked at or a program started.
void MsPresentationQuestionPage::_launch_tool(const std::string& tool_id, const fs::path& candidate)
{
    require_desktop_tool(tool_id);
    std::error_code error;
    // The overload with an error code returns false instead of throwing, so a missing file or
    // folder leads to the start without a document.
    if (fs::is_regular_file(candidate, error)) {
        open_candidate_document(candidate);
        return;
    }
    // The student has not saved the presentation yet: the program starts without a document.
    const std::string program = platform::discover_wps_executable("powerpoint", m_settings.env);
    // An empty result means that no program was found, and the exception stops the launch before
    // an empty command could be started.
    if (program.empty())
        throw base::FileSystemError("Microsoft PowerPoint is unavailable");
    // When this callback is set it replaces the process start altogether. It receives only the
    // program path and no working folder.
    if (m_settings.start_program) {
        m_settings.start_program({program});
        return;
    }
    platform::ProcessOptions options;
    options.arguments = {program};
    // The program starts in the folder where the candidate file belongs. That folder has to exist,
    // which _open_toolbox below ensures by extracting the resources when it is missing.
    options.working_folder = candidate.parent_path();
    platform::start_detached(options);
}

// Decides between two flows. If the candidate file is among the question's materials, the base
// class handles everything. If not, the student has to create it, and the action at the end opens
// the tool without expecting the file. That action refers to the local `record`, so it must run
// before this method returns.
void MsPresentationQuestionPage::_open_toolbox()
{
    const Value record = current_record();
    const std::string candidate_name = base::strip(base::member_text(record, m_constants.candidate_field));
    const Value* materials = record.get("material_files");
    // Materials that are missing or not a sequence are replaced by an empty list, so the loop is
    // skipped and the question counts as one where the student creates the file.
    for (const Value& entry : materials && materials->is_sequence() ? materials->items() : Value::Items{}) {
        // The match is exact, including case and any folder in the path. An empty candidate name
        // never matches, even against an entry whose path is empty.
        if (!candidate_name.empty() && base::member_text(entry, "path") == candidate_name) {
            WpsOfficeOperationQuestionPage::_open_toolbox();
            return;
        }
    }
    // A question that makes the student create the presentation: no readiness check.
    toolbox_action([this, &record](fs::path& candidate) {
        OperationQuestionSession& session = _current_wps_session();
        // `candidate` belongs to the caller of this action. It is set before the steps that can
        // fail, so the path is already known there if one of them throws.
        candidate = _candidate_path(session, record);
        // Resources are extracted only while the folder is missing, so opening the toolbox again
        // does not extract over work the student has saved there.
        if (!fs::exists(session.candidate_folder()))
            session.extract_resources();
        // Marked before the launch, so the session counts the candidate as opened even when
        // starting the program then throws.
        session.mark_candidate_opened();
        _launch_tool(m_constants.tool_id, candidate);
    });
}

OfficePageConstants MsOfficeLevel2PresentationQuestionPage::CONSTANTS()
{
    // As with the Excel level-2 page, only the section is switched, and no totals are set here.
    return office_constants_for_section(MsPresentationQuestionPage::CONSTANTS(), "ms_office_level2_presentation");
}

MsOfficeLevel2PresentationQuestionPage* MsOfficeLevel2PresentationQuestionPage::create(OfficePageArgs args)
{
    return initialized(new MsOfficeLevel2PresentationQuestionPage(std::move(args), CONSTANTS()));
}

} // namespace zedo::pages
