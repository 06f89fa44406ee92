/*
 * Covers the question typography settings: loading, normalising, saving and locating their JSON
 * file, reading the settings form, and building the list of fonts. Font size is capped at 36 on
 * every route, and text is trimmed. Loading replaces what it cannot use with defaults and leaves
 * the file alone, whereas a failed save raises FileSystemError. A bad colour is dropped silently
 * when loaded but raises ValueError when it comes from the form.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "base/paths.h"
#include "shell/system_settings.h"
#include "support/temp_dir.h"

namespace zedo::shell {
namespace {

// Binary mode lets tests compare exact bytes, line ends included. A file that cannot be opened
// reads as an empty string.
std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(SystemSettings, LoadNormalisesWhatTheFileHolds)
{
    testing::TempDir dir;
    const auto path = dir / "system_settings.json";
    struct Case {
        const char* text;
        ui_kit::QuestionTypographySettings expected;
    };
    // Expected values are family, size, spacing and colour, in that order. Numbers out of range
    // are clamped, 50 to 36 and -3 to 0, and 20.9 is cut to 20. Values of the wrong kind take the
    // default: "abc" gives 17, and true gives 7 instead of counting as 1. A list, broken JSON or
    // an empty file gives the defaults throughout.
    const Case cases[] = {
        {R"({"font_size_px": 50, "paragraph_spacing_px": -3})", {"", 36, 0, ""}},
        {R"({"font_family": "  KaiTi ", "font_color": "#a1b2c3", "font_size_px": 20.9})", {"KaiTi", 20, 7, "#A1B2C3"}},
        {R"({"font_color": "red", "font_size_px": "abc", "paragraph_spacing_px": true})", {"", 17, 7, ""}},
        {R"([1, 2, 3])", {"", 17, 7, ""}},
        {R"({"font_size_px": )", {"", 17, 7, ""}},
        {"", {"", 17, 7, ""}},
    };
    for (const Case& item : cases) {
        write_all(path, item.text);
        EXPECT_EQ(load_system_settings(path), item.expected) << item.text;
        EXPECT_EQ(read_all(path), item.text) << "loading never rewrites the file";
    }
    EXPECT_EQ(load_system_settings(dir / "missing.json"), ui_kit::QUESTION_TYPOGRAPHY_DEFAULTS());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.json"));
    EXPECT_EQ(load_system_settings(dir.path()), ui_kit::QUESTION_TYPOGRAPHY_DEFAULTS()); // a folder, not a file
}

TEST(SystemSettings, SaveWritesTheNormalisedRecordAndSurvivesARestart)
{
    testing::TempDir dir;
    // Neither folder exists yet, so the save has to create both.
    const auto path = dir / "nested" / "KarvoZEDO" / "system_settings.json";
    const auto written = save_system_settings({" 楷体 ", 99, 12, "#00ff00"}, path);
    EXPECT_EQ(written, (ui_kit::QuestionTypographySettings{"楷体", 36, 12, "#00FF00"}));
    // The whole text is pinned: key order, two-space indent, unescaped Chinese characters and a
    // final newline.
    EXPECT_EQ(read_all(path), "{\n  \"font_family\": \"楷体\",\n  \"font_size_px\": 36,\n"
                              "  \"paragraph_spacing_px\": 12,\n  \"font_color\": \"#00FF00\"\n}\n");
    EXPECT_EQ(load_system_settings(path), written);
    // Saving over a longer file shows that nothing of the old text is left behind.
    save_system_settings({"", 17, 7, ""}, path);
    EXPECT_EQ(read_all(path), "{\n  \"font_family\": \"\",\n  \"font_size_px\": 17,\n"
                              "  \"paragraph_spacing_px\": 7,\n  \"font_color\": \"\"\n}\n");
}

TEST(SystemSettings, AFailedSaveKeepsThePreviousFile)
{
    testing::TempDir dir;
    const auto path = dir / "system_settings.json";
    save_system_settings({"", 20, 7, ""}, path);
    const std::string before = read_all(path);
    // An ordinary file stands where a parent folder is needed, so the folder cannot be created.
    write_all(dir / "blocker", "a file where a folder must go");
    EXPECT_THROW(save_system_settings({"", 30, 7, ""}, dir / "blocker" / "system_settings.json"),
                 base::FileSystemError);
    // This time the target itself is a folder, which the save cannot replace with a file.
    std::filesystem::create_directory(dir / "taken");
    EXPECT_THROW(save_system_settings({"", 30, 7, ""}, dir / "taken"), base::FileSystemError);
    EXPECT_EQ(read_all(path), before);
}

TEST(SystemSettings, PathFollowsTheApplicationDataVariables)
{
    testing::TempDir dir;
    auto env_of = [&](std::map<std::string, std::string> values) {
        // The map is captured by value because the returned function outlives the call that made
        // it.
        return [values](const std::string& name) -> std::optional<std::string> {
            const auto found = values.find(name);
            return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    };
    const auto local = (dir / "local").string();
    const auto roaming = (dir / "roaming").string();
    EXPECT_EQ(system_settings_path(env_of({{"LOCALAPPDATA", local}, {"APPDATA", roaming}})),
              dir / "local" / "KarvoZEDO" / "system_settings.json");
    // A variable holding only spaces counts as unset, so APPDATA is used next.
    EXPECT_EQ(system_settings_path(env_of({{"LOCALAPPDATA", "  "}, {"APPDATA", roaming}})),
              dir / "roaming" / "KarvoZEDO" / "system_settings.json");
}

// A Windows user folder named in Chinese: the settings file is written and read back under the folder's real
// name, not one spelled from the narrow code page.
TEST(SystemSettings, AUserFolderNamedInChineseHoldsTheFileUnderItsRealName)
{
    testing::TempDir dir;
    const std::filesystem::path local = dir / base::utf8_path("张三 的数据");
    const auto env = [&](const std::string& name) -> std::optional<std::string> {
        return name == "LOCALAPPDATA" ? std::optional<std::string>(base::path_utf8(local)) : std::nullopt;
    };
    const std::filesystem::path path = system_settings_path(env);
    EXPECT_EQ(path, local / "KarvoZEDO" / "system_settings.json");
    const auto written = save_system_settings({"楷体", 20, 8, "#112233"}, path);
    EXPECT_EQ(load_system_settings(path), written);
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    // Reading the file back is not enough, since a wrongly decoded name would be wrong both ways.
    // Listing the folder shows the one name that was really created.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(base::path_utf8(entry.path().filename()));
    }
    EXPECT_EQ(names, std::vector<std::string>{"张三 的数据"});
}

TEST(SystemSettings, FormReadingAndFontChoices)
{
    // Both display labels stand for "no choice" and become empty strings. The numbers are clamped
    // too, 40 to 36 and 31 to 30.
    EXPECT_EQ(read_settings_form("自动（跟随系统）", "原有配色", 40, 31),
              (ui_kit::QuestionTypographySettings{"", 36, 30, ""}));
    EXPECT_EQ(read_settings_form(" SimSun ", " #abcdef ", 12, 0),
              (ui_kit::QuestionTypographySettings{"SimSun", 12, 0, "#ABCDEF"}));
    // One digit short, no leading hash, letters beyond F, and a colour name: each must raise the
    // message shown to the user.
    for (const char* bad : {"#12345", "abcdef", "#GGGGGG", "red"}) {
        try {
            read_settings_form("", bad, 17, 7);
            ADD_FAILURE() << bad;
        } catch (const base::ValueError& error) {
            EXPECT_STREQ(error.what(), "请输入 #RRGGBB 格式的颜色值，或点击“选择颜色”。");
        }
    }
    // A fixed block comes first whether or not its fonts are installed, and KaiTi is not repeated.
    // Arial belongs to that block, which is why it precedes alpha. The remaining names are sorted
    // without regard to case, and the empty one is dropped.
    const auto choices = settings_font_choices({"zeta", "Arial", "", "alpha", "Noto Sans CJK SC", "KaiTi"});
    const std::vector<std::string> expected = {"自动（跟随系统）", "Microsoft YaHei UI", "Microsoft YaHei", "SimSun",
                                               "SimHei", "KaiTi", "FangSong", "Segoe UI", "Arial", "alpha",
                                               "Noto Sans CJK SC", "zeta"};
    EXPECT_EQ(choices, expected);
}

} // namespace
} // namespace zedo::shell
