/*
 * Maps a press of a home button to a HomeRoute value and builds the message texts for routes that
 * lead nowhere or fail to open. A request passes through fixed stages: the settings button, the
 * subject's route family, the mock-exam buttons of subjects 14 and 15, then that subject's table,
 * where the first matching row wins. A request that gets through all stages unmatched ends as the
 * default route, a placeholder. The tables are built once, never change afterwards, and are handed
 * out by reference, while the chosen route is returned as a copy.
 */
#include "shell/home_routing.h"

#include <initializer_list>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "shell/home_configs.h"
#include "shell/subject_isolation.h"

namespace zedo::shell {

namespace {

constexpr std::string_view FULL_BANK = "全真题库";
constexpr std::string_view CHAPTERS = "章节练习";
constexpr std::string_view MOCK_GROUP = "模拟考试";
constexpr std::string_view ANY_GROUP = "";
constexpr std::size_t FAILURE_REASON_LIMIT = 160;

using Arguments = std::map<std::string, std::string>;

/// One row of a subject's table: the group it applies to (empty: any), the button texts it accepts, an
/// optional prefix that also matches, and the route.
struct RouteRow {
    std::string_view group;
    std::vector<std::string_view> buttons;
    std::string_view prefix;
    HomeRoute route;
};

// The title comes last because only the two fill-in rows of the network table pass one; other
// direct pages leave it empty.
HomeRoute direct(std::string page_class, Arguments arguments = {}, std::string title = {})
{
    return {RouteKind::direct_page, std::move(page_class), std::move(title), MockAction::none, std::move(arguments)};
}

// Title and arguments stand in the opposite order to direct(), since every operation page needs a
// title but only the chapter rows need arguments.
HomeRoute operation(std::string page_class, std::string title, Arguments arguments = {})
{
    return {RouteKind::operation_page, std::move(page_class), std::move(title), MockAction::none,
            std::move(arguments)};
}

HomeRoute mock(MockAction action)
{
    return {RouteKind::mock_exam, {}, {}, action, {}};
}

// The chapter name is stored under both keys, so a page opened this way finds the same text
// whichever one it reads.
HomeRoute chapter_choice(const std::string& chapter)
{
    return direct("ChoiceQuestionPage", {{"chapter", chapter}, {"source_chapter", chapter}});
}

// Returns a reference to a static table, valid for the rest of the run. Row order matters wherever
// two rows could accept the same group and button, because the caller stops at the first match.
const std::vector<RouteRow>& rows_for(std::string_view code)
{
    static const std::vector<RouteRow> ai = {
        {FULL_BANK, {"单项选择题"}, {}, direct("ChoiceQuestionPage")},
        {FULL_BANK, {"多项选择题"}, {}, direct("AiMultipleChoicePage")},
        {FULL_BANK, {"综合填空题"}, {}, direct("AiComprehensiveFillPage")},
    };
    // Office buttons appear twice and the group decides between them: "WPS文字" under CHAPTERS opens
    // the shared chapter page with section_code "wps_word", while under FULL_BANK it opens its own
    // page without arguments. In a third group neither row matches and the result is a
    // placeholder.
    static const std::vector<RouteRow> wps1 = {
        {ANY_GROUP, {"选择题", "单选题"}, {}, direct("ChoiceQuestionPage")},
        {FULL_BANK, {"基本操作题"}, {}, direct("WpsBasicOperationPage")},
        {FULL_BANK, {"上网"}, {}, direct("WpsWebQuestionPage")},
        {CHAPTERS, {"WPS文字"}, {}, operation("WpsChapterOfficeQuestionPage", "WPS文字", {{"section_code", "wps_word"}})},
        {FULL_BANK, {"WPS文字"}, {}, operation("WpsWordQuestionPage", "WPS文字")},
        {CHAPTERS, {"WPS表格"}, {},
         operation("WpsChapterOfficeQuestionPage", "WPS表格", {{"section_code", "wps_spreadsheet"}})},
        {FULL_BANK, {"WPS表格"}, {}, operation("WpsSpreadsheetQuestionPage", "WPS表格")},
        {CHAPTERS, {"WPS演示"}, {},
         operation("WpsChapterOfficeQuestionPage", "WPS演示", {{"section_code", "wps_presentation"}})},
        {FULL_BANK, {"WPS演示"}, {}, operation("WpsPresentationQuestionPage", "WPS演示")},
    };
    static const std::vector<RouteRow> ms1 = {
        {CHAPTERS, {"字处理"}, {}, operation("MsChapterOfficeQuestionPage", "字处理", {{"section_code", "ms_word"}})},
        {CHAPTERS, {"电子表格"}, {},
         operation("MsChapterOfficeQuestionPage", "电子表格", {{"section_code", "ms_spreadsheet"}})},
        {CHAPTERS, {"演示文稿"}, {},
         operation("MsChapterOfficeQuestionPage", "演示文稿", {{"section_code", "ms_presentation"}})},
        {ANY_GROUP, {"选择题", "单选题"}, {}, direct("ChoiceQuestionPage")},
        {FULL_BANK, {"基本操作题"}, {}, direct("MsOfficeBasicOperationPage")},
        {FULL_BANK, {"上网"}, {}, direct("MsOfficeWebQuestionPage")},
        {FULL_BANK, {"字处理"}, {}, operation("MsWordQuestionPage", "字处理")},
        {FULL_BANK, {"电子表格"}, {}, operation("MsSpreadsheetQuestionPage", "电子表格")},
        {FULL_BANK, {"演示文稿"}, {}, operation("MsPresentationQuestionPage", "演示文稿")},
    };
    // Unlike in the tables for 14 and 15, the choice button here is bound to FULL_BANK, so "选择题"
    // under CHAPTERS finds no row.
    static const std::vector<RouteRow> ms2 = {
        {FULL_BANK, {"选择题", "单选题"}, {}, direct("MsOfficeLevel2ChoiceQuestionPage")},
        {CHAPTERS, {"公共基础"}, {}, chapter_choice("公共基础")},
        {FULL_BANK, {"字处理"}, {}, operation("MsOfficeLevel2WordQuestionPage", "字处理")},
        {FULL_BANK, {"电子表格"}, {}, operation("MsOfficeLevel2SpreadsheetQuestionPage", "电子表格")},
        {FULL_BANK, {"演示文稿"}, {}, operation("MsOfficeLevel2PresentationQuestionPage", "演示文稿")},
    };
    // The prefix ends in a full-width bracket, so "选择题（一）" matches while "选择题(1)" with an ASCII
    // bracket does not. The two fill-in rows share one page class and differ only in bank_key and
    // title.
    static const std::vector<RouteRow> network = {
        {ANY_GROUP, {"选择题", "单选题"}, "选择题（", direct("ChoiceQuestionPage")},
        {ANY_GROUP, {"综合题"}, {},
         direct("FillBlankQuestionPage", {{"bank_key", "basic_operation_questions"}}, "综合题")},
        {ANY_GROUP, {"应用题"}, {},
         direct("FillBlankQuestionPage", {{"bank_key", "network_application_questions"}}, "应用题")},
        {ANY_GROUP, {"模拟考试"}, {}, mock(MockAction::new_exam)},
    };
    // Three practical buttons open the same page class and are told apart only by question_kind.
    // "随机选题" and "模拟考试" both start a new exam.
    static const std::vector<RouteRow> python = {
        {ANY_GROUP, {"随机选题"}, {}, mock(MockAction::new_exam)},
        {ANY_GROUP, {"继续考试"}, {}, mock(MockAction::python_resume)},
        {ANY_GROUP, {"指定选题"}, {}, mock(MockAction::python_custom)},
        {ANY_GROUP, {"选择题", "单选题"}, {}, direct("ChoiceQuestionPage")},
        {ANY_GROUP, {"基本操作题"}, {}, direct("PythonBasicOperationPage", {{"question_kind", "basic_operation"}})},
        {ANY_GROUP, {"简单应用题"}, {},
         direct("PythonBasicOperationPage", {{"question_kind", "simple_application"}})},
        {ANY_GROUP, {"综合应用题"}, {},
         direct("PythonBasicOperationPage", {{"question_kind", "comprehensive_application"}})},
        {CHAPTERS, {"公共基础"}, {}, chapter_choice("公共基础")},
        {CHAPTERS, {"Python语言"}, {}, chapter_choice("Python语言")},
        {ANY_GROUP, {"模拟考试"}, {}, mock(MockAction::new_exam)},
    };
    static const std::vector<RouteRow> wps2 = {
        {FULL_BANK, {"选择题", "单选题"}, {}, direct("WpsOfficeLevel2ChoiceQuestionPage")},
        {FULL_BANK, {"WPS文字"}, {}, operation("WpsOfficeLevel2WordQuestionPage", "WPS文字")},
        {FULL_BANK, {"WPS表格"}, {}, operation("WpsOfficeLevel2SpreadsheetQuestionPage", "WPS表格")},
        {FULL_BANK, {"WPS演示"}, {}, operation("WpsOfficeLevel2PresentationQuestionPage", "WPS演示")},
    };
    // An unknown code needs a real empty table to refer to, since a temporary would be gone once
    // the function returned.
    static const std::vector<RouteRow> none;
    // Holds pointers to the tables above, so it has to be declared after them. A new subject needs
    // an entry here and its family in family_has_routes(); with only one of the two, its table
    // buttons stay placeholders.
    static const std::map<std::string_view, const std::vector<RouteRow>*> tables = {
        {"14", &wps1}, {"15", &ms1}, {"18", &ai}, {"35", &network}, {"65", &ms2}, {"66", &python}, {"67", &wps2}};
    const auto found = tables.find(code);
    return found == tables.end() ? none : *found->second;
}

bool row_matches(const RouteRow& row, std::string_view group, std::string_view button)
{
    // An empty group in the row skips this test, which lets the row apply in every group.
    if (!row.group.empty() && row.group != group) {
        return false;
    }
    for (const std::string_view text : row.buttons) {
        if (text == button) {
            return true;
        }
    }
    // The emptiness test is essential: an empty prefix equals the first zero bytes of any text, so
    // every button would match. A button shorter than the prefix is harmless, because substr
    // clamps: "选择" yields 6 bytes, which differ from the 12 of "选择题（".
    return !row.prefix.empty() && button.substr(0, row.prefix.size()) == row.prefix;
}

/// The office mock-exam buttons of subjects 14 and 15, recognised only in the mock-exam group; any other text
/// there falls through to the subject's table.
std::optional<HomeRoute> office_mock_route(std::string_view group, std::string_view button)
{
    if (group != MOCK_GROUP) {
        return std::nullopt;
    }
    const std::optional<std::string> action = resolve_wps_mock_action(button);
    if (!action) {
        return std::nullopt;
    }
    if (*action == "random") {
        return mock(MockAction::new_exam);
    }
    // Whatever action is neither "random" nor "custom" becomes a resume, so a new action name
    // would need its own branch before this line.
    return mock(*action == "custom" ? MockAction::wps_custom : MockAction::wps_resume);
}

bool family_has_routes(const std::string& family)
{
    for (const char* known :
         {"wps_level1", "ms_level1", "ai_level1", "network_level3", "ms_level2", "python_level2", "wps_level2"}) {
        if (family == known) {
            return true;
        }
    }
    return false;
}

} // namespace

HomeRoute resolve_home_route(std::string_view subject_code, std::string_view group_title,
                             std::string_view button_text)
{
    // Tested before the subject lookup, so the settings open whatever the subject code or group
    // is.
    if (button_text == SYSTEM_SETTINGS_BUTTON) {
        return {RouteKind::system_settings, {}, {}, MockAction::none, {}};
    }
    // From here on the profile's code, not the caller's text, selects the mock-exam handling and
    // the table.
    const SubjectProfile profile = subject_profile_for(subject_code);
    if (!family_has_routes(profile.route_family)) {
        // A default HomeRoute has the kind placeholder, so empty braces are the "no route" answer
        // here and at the end.
        return {};
    }
    if (profile.code == "14" || profile.code == "15") {
        if (auto route = office_mock_route(group_title, button_text)) {
            return *route;
        }
    }
    for (const RouteRow& row : rows_for(profile.code)) {
        if (row_matches(row, group_title, button_text)) {
            return row.route;
        }
    }
    return {};
}

std::string placeholder_message(std::string_view button_text)
{
    return std::string(button_text) + " 功能将在后续接入题库逻辑。";
}

std::string page_open_error_title(std::string_view page_title)
{
    return std::string(page_title) + "页面打开失败";
}

std::string page_open_error_message(std::string_view page_title, std::string_view reason)
{
    return "无法打开" + std::string(page_title) + "页面。\n原因：" + std::string(reason);
}

std::string wps_page_failure_reason(std::string_view error_text, std::string_view error_type_name)
{
    std::string joined;
    for (const std::string& word : base::split_whitespace(error_text)) {
        // The space goes in only between words, so "  a \n b " becomes "a b" with no blank at
        // either end.
        joined += joined.empty() ? word : " " + word;
    }
    // Covers both an empty text and one of white space alone. The type name is returned whole,
    // without the length limit.
    if (joined.empty()) {
        return std::string(error_type_name);
    }
    if (!base::is_valid_utf8(joined)) {
        return joined.substr(0, FAILURE_REASON_LIMIT); // not text: the limit counts bytes
    }
    // Cutting by code points keeps a multi-byte character from being split: 200 Chinese characters
    // of 3 bytes each shrink to 160, or 480 bytes, whereas a cut at 160 bytes would end inside the
    // 54th.
    std::u32string points = base::utf8_to_u32(joined);
    if (points.size() > FAILURE_REASON_LIMIT) {
        points.resize(FAILURE_REASON_LIMIT);
    }
    return base::u32_to_utf8(points);
}

} // namespace zedo::shell
