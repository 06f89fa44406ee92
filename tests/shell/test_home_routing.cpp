/*
 * Checks which page or action a home button leads to, given the subject code, the group caption
 * and the button caption. Small helpers build the expected HomeRoute values, a table pairs them
 * with inputs, and one loop resolves each row and compares it field by field. The remaining tests
 * cover the texts shown when a page has no content yet or fails to open. A change to routing
 * therefore usually means changing a table row and not the loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/home_routing.h"

namespace zedo::shell {
namespace {

// One input triple with the route it must give. Rows are aggregate-initialised, so the order of
// these fields is the order of the columns in the table.
struct RouteCase {
    std::string code;
    std::string group;
    std::string button;
    HomeRoute expected;
};

HomeRoute settings() { return {RouteKind::system_settings, {}, {}, MockAction::none, {}}; }
// Relies on the default values of HomeRoute being the placeholder route. Changing those defaults
// changes what each placeholder row expects.
HomeRoute placeholder() { return {}; }
// Arguments come before the title because direct pages mostly have no title; the two are swapped
// in the braces to match the field order of HomeRoute.
HomeRoute direct(std::string page, std::map<std::string, std::string> args = {}, std::string title = {})
{
    return {RouteKind::direct_page, std::move(page), std::move(title), MockAction::none, std::move(args)};
}
// Here the title is required and comes before the arguments, the reverse of direct. In the table
// it repeats the button caption.
HomeRoute op(std::string page, std::string title, std::map<std::string, std::string> args = {})
{
    return {RouteKind::operation_page, std::move(page), std::move(title), MockAction::none, std::move(args)};
}
HomeRoute mock(MockAction action) { return {RouteKind::mock_exam, {}, {}, action, {}}; }
// The chapter name is expected under both keys, and the arguments are compared as a whole map, so
// leaving out either one fails the row.
HomeRoute chapter(const std::string& name)
{
    return direct("ChoiceQuestionPage", {{"chapter", name}, {"source_chapter", name}});
}

// In this group an office button opens the page of its own kind without arguments: for subject 14,
// WPS文字 gives WpsWordQuestionPage. Subjects 65 and 67 have separate page classes for the same
// captions.
const char* BANK = "全真题库";
// In this group the office buttons of 14 and 15 share one page per subject and differ by
// section_code, for example wps_word for WPS文字. For 65 and 67 they are placeholders. 公共基础 opens a
// chapter for 65 and 66 but not for 67.
const char* CHAP = "章节练习";
// 随机选题 starts an exam for 14, 15 and 66, while 35 starts one through 模拟考试 and treats 随机选题 as a
// placeholder. 指定选题 gives wps_custom for 14 and 15 but python_custom for 66, where it also works
// from the full-bank group. For 18, 65 and 67 the listed mock-exam buttons are placeholders.
const char* MOCK = "模拟考试";
// 系统设置 leads to the settings for each code listed, even the unknown 99. The row for 16 has an
// empty group, so the button decides and not the group.
const char* OTHER = "其它功能";

// Every button of the shipped home configurations, plus the cases where the order of rows or the group decides.
const std::vector<RouteCase>& cases()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Some rows pin how loosely captions and codes match: for 35, 选择题（40题） still opens the choice
    // page but 选择 does not, and " 66 " is read as 66. With an empty group, subject 14 still routes
    // 选择题, while WPS文字 becomes a placeholder because its page depends on the group.
    static const std::vector<RouteCase> table = {
        // Subject 14.
        {"14", BANK, "选择题", direct("ChoiceQuestionPage")},
        {"14", CHAP, "选择题", direct("ChoiceQuestionPage")},
        {"14", BANK, "单选题", direct("ChoiceQuestionPage")},
        {"14", BANK, "基本操作题", direct("WpsBasicOperationPage")},
        {"14", BANK, "上网", direct("WpsWebQuestionPage")},
        {"14", BANK, "WPS文字", op("WpsWordQuestionPage", "WPS文字")},
        {"14", BANK, "WPS表格", op("WpsSpreadsheetQuestionPage", "WPS表格")},
        {"14", BANK, "WPS演示", op("WpsPresentationQuestionPage", "WPS演示")},
        {"14", CHAP, "WPS文字", op("WpsChapterOfficeQuestionPage", "WPS文字", {{"section_code", "wps_word"}})},
        {"14", CHAP, "WPS表格", op("WpsChapterOfficeQuestionPage", "WPS表格", {{"section_code", "wps_spreadsheet"}})},
        {"14", CHAP, "WPS演示", op("WpsChapterOfficeQuestionPage", "WPS演示", {{"section_code", "wps_presentation"}})},
        {"14", MOCK, "随机选题", mock(MockAction::new_exam)},
        {"14", MOCK, "指定选题", mock(MockAction::wps_custom)},
        {"14", MOCK, "继续考试", mock(MockAction::wps_resume)},
        {"14", BANK, "随机选题", placeholder()},
        {"14", MOCK, "选择题", direct("ChoiceQuestionPage")},
        {"14", CHAP, "基本操作题", placeholder()},
        {"14", OTHER, "系统设置", settings()},
        // Subject 15.
        {"15", BANK, "选择题", direct("ChoiceQuestionPage")},
        {"15", CHAP, "选择题", direct("ChoiceQuestionPage")},
        {"15", BANK, "基本操作题", direct("MsOfficeBasicOperationPage")},
        {"15", BANK, "上网", direct("MsOfficeWebQuestionPage")},
        {"15", BANK, "字处理", op("MsWordQuestionPage", "字处理")},
        {"15", BANK, "电子表格", op("MsSpreadsheetQuestionPage", "电子表格")},
        {"15", BANK, "演示文稿", op("MsPresentationQuestionPage", "演示文稿")},
        {"15", CHAP, "字处理", op("MsChapterOfficeQuestionPage", "字处理", {{"section_code", "ms_word"}})},
        {"15", CHAP, "电子表格", op("MsChapterOfficeQuestionPage", "电子表格", {{"section_code", "ms_spreadsheet"}})},
        {"15", CHAP, "演示文稿", op("MsChapterOfficeQuestionPage", "演示文稿", {{"section_code", "ms_presentation"}})},
        {"15", MOCK, "随机选题", mock(MockAction::new_exam)},
        {"15", MOCK, "指定选题", mock(MockAction::wps_custom)},
        {"15", MOCK, "继续考试", mock(MockAction::wps_resume)},
        {"15", OTHER, "系统设置", settings()},
        // Subject 18.
        {"18", BANK, "单项选择题", direct("ChoiceQuestionPage")},
        {"18", BANK, "多项选择题", direct("AiMultipleChoicePage")},
        {"18", BANK, "综合填空题", direct("AiComprehensiveFillPage")},
        {"18", MOCK, "随机选题", placeholder()},
        {"18", MOCK, "指定选题", placeholder()},
        {"18", MOCK, "继续考试", placeholder()},
        {"18", CHAP, "单项选择题", placeholder()},
        {"18", OTHER, "系统设置", settings()},
        // Subject 35.
        {"35", BANK, "选择题", direct("ChoiceQuestionPage")},
        {"35", CHAP, "选择题", direct("ChoiceQuestionPage")},
        {"35", BANK, "选择题（40题）", direct("ChoiceQuestionPage")},
        {"35", BANK, "选择", placeholder()},
        {"35", BANK, "综合题", direct("FillBlankQuestionPage", {{"bank_key", "basic_operation_questions"}}, "综合题")},
        {"35", BANK, "应用题",
         direct("FillBlankQuestionPage", {{"bank_key", "network_application_questions"}}, "应用题")},
        {"35", MOCK, "模拟考试", mock(MockAction::new_exam)},
        {"35", MOCK, "随机选题", placeholder()},
        {"35", OTHER, "系统设置", settings()},
        // Subject 65.
        {"65", BANK, "选择题", direct("MsOfficeLevel2ChoiceQuestionPage")},
        {"65", BANK, "单选题", direct("MsOfficeLevel2ChoiceQuestionPage")},
        {"65", CHAP, "选择题", placeholder()},
        {"65", CHAP, "公共基础", chapter("公共基础")},
        {"65", BANK, "字处理", op("MsOfficeLevel2WordQuestionPage", "字处理")},
        {"65", BANK, "电子表格", op("MsOfficeLevel2SpreadsheetQuestionPage", "电子表格")},
        {"65", BANK, "演示文稿", op("MsOfficeLevel2PresentationQuestionPage", "演示文稿")},
        {"65", CHAP, "字处理", placeholder()},
        {"65", CHAP, "电子表格", placeholder()},
        {"65", CHAP, "演示文稿", placeholder()},
        {"65", MOCK, "随机选题", placeholder()},
        {"65", MOCK, "指定选题", placeholder()},
        {"65", MOCK, "继续考试", placeholder()},
        {"65", OTHER, "系统设置", settings()},
        // Subject 66.
        {"66", BANK, "选择题", direct("ChoiceQuestionPage")},
        {"66", BANK, "基本操作题", direct("PythonBasicOperationPage", {{"question_kind", "basic_operation"}})},
        {"66", BANK, "简单应用题", direct("PythonBasicOperationPage", {{"question_kind", "simple_application"}})},
        {"66", BANK, "综合应用题",
         direct("PythonBasicOperationPage", {{"question_kind", "comprehensive_application"}})},
        {"66", CHAP, "公共基础", chapter("公共基础")},
        {"66", CHAP, "Python语言", chapter("Python语言")},
        {"66", BANK, "公共基础", placeholder()},
        {"66", MOCK, "模拟考试", mock(MockAction::new_exam)},
        {"66", MOCK, "随机选题", mock(MockAction::new_exam)},
        {"66", MOCK, "指定选题", mock(MockAction::python_custom)},
        {"66", BANK, "指定选题", mock(MockAction::python_custom)},
        {"66", MOCK, "继续考试", mock(MockAction::python_resume)},
        {"66", OTHER, "系统设置", settings()},
        // Subject 67.
        {"67", BANK, "选择题", direct("WpsOfficeLevel2ChoiceQuestionPage")},
        {"67", BANK, "WPS文字", op("WpsOfficeLevel2WordQuestionPage", "WPS文字")},
        {"67", BANK, "WPS表格", op("WpsOfficeLevel2SpreadsheetQuestionPage", "WPS表格")},
        {"67", BANK, "WPS演示", op("WpsOfficeLevel2PresentationQuestionPage", "WPS演示")},
        {"67", CHAP, "公共基础", placeholder()},
        {"67", CHAP, "WPS文字", placeholder()},
        {"67", CHAP, "WPS表格", placeholder()},
        {"67", CHAP, "WPS演示", placeholder()},
        {"67", MOCK, "随机选题", placeholder()},
        {"67", MOCK, "指定选题", placeholder()},
        {"67", MOCK, "继续考试", placeholder()},
        {"67", OTHER, "系统设置", settings()},
        // Subjects without content, unknown codes, codes with spaces.
        {"24", OTHER, "系统设置", settings()},
        {"24", BANK, "选择题", placeholder()},
        {"16", "", "系统设置", settings()},
        {"99", BANK, "选择题", placeholder()},
        {"99", OTHER, "系统设置", settings()},
        {" 66 ", BANK, "选择题", direct("ChoiceQuestionPage")},
        {"14", "", "选择题", direct("ChoiceQuestionPage")},
        {"14", "", "WPS文字", placeholder()},
    };
    return table;
}

TEST(HomeRouting, EveryButtonOfEverySubjectRoutesAsTheTableSays)
{
    // EXPECT checks are used throughout, so one wrong row does not hide the rows after it. The
    // trace names the row, which a failure message would otherwise lack.
    for (const RouteCase& c : cases()) {
        SCOPED_TRACE(c.code + " / " + c.group + " / " + c.button);
        const HomeRoute route = resolve_home_route(c.code, c.group, c.button);
        // Scoped enums have no readable output of their own, so both sides are cast to numbers
        // that a failure can print.
        EXPECT_EQ(static_cast<int>(route.kind), static_cast<int>(c.expected.kind));
        EXPECT_EQ(route.page_class, c.expected.page_class);
        EXPECT_EQ(route.page_title, c.expected.page_title);
        EXPECT_EQ(static_cast<int>(route.mock_action), static_cast<int>(c.expected.mock_action));
        // Whole maps are compared, so a surplus argument fails the row just as a missing one does.
        EXPECT_EQ(route.arguments, c.expected.arguments);
    }
}

TEST(HomeRouting, MessagesOfPlaceholderAndFailedPage)
{
    EXPECT_EQ(placeholder_message("字处理"), "字处理 功能将在后续接入题库逻辑。");
    EXPECT_EQ(page_open_error_title("WPS文字"), "WPS文字页面打开失败");
    EXPECT_EQ(page_open_error_message("WPS文字", "缺少题库"), "无法打开WPS文字页面。\n原因：缺少题库");
}

TEST(HomeRouting, FailureReasonIsOneLineOfAtMost160Characters)
{
    // Outer whitespace is dropped, and each inner run, be it a newline with a tab or three spaces,
    // shrinks to one space.
    EXPECT_EQ(wps_page_failure_reason("  第一行\n\t第二行   第三行 \n", "ValueError"), "第一行 第二行 第三行");
    // U+3000 is the ideographic space and counts as whitespace too. Nothing is left of the text,
    // so the error's type name takes its place.
    EXPECT_EQ(wps_page_failure_reason(" \n\t\u3000", "FileSystemError"), "FileSystemError");
    EXPECT_EQ(wps_page_failure_reason("", "ValueError"), "ValueError");
    std::string long_text;
    for (int i = 0; i < 200; ++i) {
        long_text += "错";
    }
    const std::string reason = wps_page_failure_reason(long_text, "ValueError");
    // The limit counts characters, not bytes: 200 characters of input are 600 bytes, and 160 of
    // them leave 480. A cut at 160 bytes would fall inside the 54th character, since 53 characters
    // take 159.
    EXPECT_EQ(reason.size(), 160u * 3u); // 160 characters of three bytes each
}

} // namespace
} // namespace zedo::shell
