/*
 * Checks how home page configurations are built from a start catalogue's Python home and then
 * adapted for one subject. build_home_configs gives a table of named entries;
 * home_config_for_subject picks one by subject code and applies the system settings step, which a
 * separate test also runs alone. Most results are flattened by layout into one line, so order and
 * grouping are compared together. One test replaces the process-wide table, which stays replaced
 * afterwards.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "shell/home_configs.h"

using zedo::base::Value;
using zedo::base::json::dumps_canonical;
using zedo::base::json::parse;
using namespace zedo::shell;

namespace {

const Value PYTHON_HOME = parse(R"({"qr_image": "assets/home/qr.png", "carousel_images": ["assets/home/c1.png"],
    "feature_groups": [{"title": "全真题库", "icon": "question_bank", "icon_image": "", "buttons": ["选择题"]},
                       {"title": "模拟考试", "icon": "mock_exam", "icon_image": "", "buttons": ["模拟考试", "指定选题"]}]})");

// "title: button, button | title: ..." for a configuration's groups.
std::string layout(const Value& config) {
    std::string text;
    for (const auto& group : config.get("feature_groups")->items()) {
        // The separator is added once some text exists, so the first group has none. A group
        // without buttons leaves just its title and colon.
        text += (text.empty() ? "" : " | ") + group.get("title")->as_text() + ":";
        for (const auto& button : group.get("buttons")->items()) {
            text += " " + button.as_text();
        }
    }
    return text;
}

} // namespace

TEST(HomeConfigs, BuiltInEntriesTakeTheStartCataloguesPythonHome) {
    const Value configs = build_home_configs(PYTHON_HOME);
    EXPECT_EQ(configs.get("wps_level1")->get("qr_image")->as_text(), "assets/home/qr.png");
    // The QR image comes from the Python home, but this entry has its own carousel; ai_level1
    // below takes the Python home's carousel instead.
    EXPECT_EQ(dumps_canonical(*configs.get("wps_level1")->get("carousel_images")),
              R"(["assets/carousel/wps_home_1.png","assets/carousel/wps_home_2.png"])");
    EXPECT_EQ(dumps_canonical(*configs.get("ai_level1")->get("carousel_images")), R"(["assets/home/c1.png"])");
    // The table still holds the old buttons 题库版本 and 查找题目. They give way to 系统设置 when the entry is
    // fetched for a subject, as the next test shows for 35.
    EXPECT_EQ(layout(*configs.get("network_level3")), "全真题库: 选择题 综合题 应用题 | 章节练习: 选择题 | "
                                                       "模拟考试: 模拟考试 | 其它功能: 题库版本 查找题目");
    EXPECT_EQ(configs.get("ms_level2")->get("feature_groups")->items()[1].get("icon")->as_text(), "chapter");
    EXPECT_EQ(layout(*configs.get("python_level2")), "全真题库: 选择题 | 模拟考试: 模拟考试 指定选题");
    EXPECT_EQ(dumps_canonical(*configs.get("unavailable")), R"({"carousel_images":[],"feature_groups":[],"qr_image":""})");
}

TEST(HomeConfigs, EffectiveConfigurationPerSubject) {
    const Value configs = build_home_configs(PYTHON_HOME);
    EXPECT_EQ(layout(home_config_for_subject("14", configs)),
              "全真题库: 选择题 基本操作题 上网 WPS文字 WPS表格 WPS演示 | 章节练习: 选择题 WPS文字 WPS表格 WPS演示 | "
              "模拟考试: 随机选题 指定选题 继续考试 | 其它功能: 系统设置");
    EXPECT_EQ(layout(home_config_for_subject("35", configs)),
              "全真题库: 选择题 综合题 应用题 | 章节练习: 选择题 | 模拟考试: 模拟考试 | 其它功能: 系统设置");
    // Subject 66's home takes the template's full-bank titles and gains the resume button.
    EXPECT_EQ(layout(home_config_for_subject("66", configs)),
              "全真题库: 选择题 基本操作题 简单应用题 综合应用题 | 模拟考试: 模拟考试 指定选题 继续考试 | 其它功能: 系统设置");
    // A subject without groups and an unknown code both end up with the settings group alone, so
    // the settings stay reachable.
    EXPECT_EQ(layout(home_config_for_subject("16", configs)), "其它功能: 系统设置");
    EXPECT_EQ(layout(home_config_for_subject("99", configs)), "其它功能: 系统设置");

    // A subject-66 home without a mock-exam group gains nothing.
    const Value without_mock = build_home_configs(parse(R"({"feature_groups": [{"title": "章节练习", "buttons": []}]})"));
    EXPECT_EQ(layout(home_config_for_subject("66", without_mock)), "章节练习: | 其它功能: 系统设置");
}

TEST(HomeConfigs, SystemSettingsReplaceTheOldButtonsInTheFirstGroupOnly) {
    const Value config = parse(R"({"feature_groups": [
        {"title": "其它功能", "buttons": ["设置题库版本", "题库版本", "关于", "查找题目", "默认窗口大小"]},
        {"title": "其它功能", "buttons": ["查找题目"]}]})");
    const Value result = _home_config_with_system_settings(config);
    // Four old buttons leave the first group, 关于 stays and 系统设置 is appended. The second group has
    // the same title but keeps its 查找题目.
    EXPECT_EQ(layout(result), "其它功能: 关于 系统设置 | 其它功能: 查找题目");
    // The input must stay as it was, because the step works on a copy; running it on its own
    // result must not add a second settings button.
    EXPECT_EQ(layout(config), "其它功能: 设置题库版本 题库版本 关于 查找题目 默认窗口大小 | 其它功能: 查找题目");
    EXPECT_EQ(layout(_home_config_with_system_settings(result)), layout(result));
    // A null Value counts as a configuration without groups and gains a complete settings group.
    const Value added = _home_config_with_system_settings(Value());
    EXPECT_EQ(dumps_canonical(*added.get("feature_groups")),
              R"([{"buttons":["系统设置"],"icon":"settings","icon_image":"","title":"其它功能"}])");
}

TEST(HomeConfigs, ProcessTableFollowsTheInstalledStartCatalogue) {
    // The table must be usable before a start catalogue is installed, so this check has to come
    // before the install call.
    EXPECT_TRUE(home_configs().get("python_level2")->is_map());
    install_home_configs(parse(R"({"python_home": {"qr_image": "assets/start/qr.png"}})"));
    EXPECT_EQ(home_configs().get("ms_level1")->get("qr_image")->as_text(), "assets/start/qr.png");
    EXPECT_EQ(layout(home_config_for_subject("18")),
              "全真题库: 单项选择题 多项选择题 综合填空题 | 模拟考试: 随机选题 指定选题 继续考试 | 其它功能: 系统设置");
}

TEST(HomeConfigs, MockExamCaptions) {
    EXPECT_EQ(resolve_wps_mock_action("随机选题"), "random");
    EXPECT_EQ(resolve_wps_mock_action("指定选题"), "custom");
    EXPECT_EQ(resolve_wps_mock_action("继续考试"), "resume");
    // 模拟考试 is a real button on other homes but has no action here, so the result is empty and not
    // a default.
    EXPECT_EQ(resolve_wps_mock_action("模拟考试"), std::nullopt);
}
