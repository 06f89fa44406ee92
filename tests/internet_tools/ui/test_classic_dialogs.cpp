/*
 * Exercises the small classic dialogs without showing them: the tests fill in fields, call the
 * same apply or search methods that the buttons stand for, and look at what the callbacks
 * received. Results leave a dialog only through its callback, so the tests capture them in local
 * variables.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "base/json.h"
#include "internet_tools/ui/classic_dialogs.h"

namespace zedo::internet_tools {
namespace {

using base::Value;

TEST(ClassicDialogs, PageSetupHandsBackAllFourFieldsWithDefaults)
{
    QWidget owner;
    Value applied;
    // An empty value stands for settings that were not stored yet, so the fields start with the
    // defaults.
    auto* dialog = new ClassicPageSetupDialog(&owner, Value(), [&applied](const Value& values) { applied = values; });
    EXPECT_EQ(dialog->entry("header")->text(), "&w&b页码 &p / &P");
    dialog->entry("paper")->setText("B5");
    dialog->apply();
    ASSERT_TRUE(applied.is_map());
    // Only the paper size was edited, yet all four fields come back.
    EXPECT_EQ(applied.as_map().size(), 4u);
    EXPECT_EQ(applied.get("paper")->as_text(), "B5");
    EXPECT_EQ(applied.get("footer")->as_text(), "&u&b&d");
    EXPECT_EQ(applied.get("margin")->as_text(), "19.05");
}

TEST(ClassicDialogs, FindPassesEmptyTextAndSettingsRunTheirCallback)
{
    QWidget owner;
    std::vector<std::string> searched;
    auto* find = new ClassicFindDialog(&owner, [&searched](const std::string& text) { searched.push_back(text); });
    // An empty search is passed on rather than swallowed, and the Return key takes the same path
    // as the method.
    find->find_next();
    find->entry()->setText("abc");
    emit find->entry()->returnPressed();
    EXPECT_EQ(searched, (std::vector<std::string>{"", "abc"}));

    bool applied = false;
    auto* settings = new ClassicSettingsDialog(&owner, "选项", {{"常规", {"一", "二"}}}, [&applied] { applied = true; });
    settings->apply();
    EXPECT_TRUE(applied);

    std::string home;
    auto* options = new InternetOptionsDialog(&owner, base::json::parse(R"({"general": {"home_page": "localhost/a"}})"),
        [&home](const std::string& section, const std::string& key, const std::string& value) {
            // Each call overwrites the variable, so the comparison sees the last setting reported.
            home = section + "." + key + "=" + value;
        });
    EXPECT_EQ(options->home_page_entry()->text(), "localhost/a");
    options->home_page_entry()->setText("localhost/b");
    options->apply();
    EXPECT_EQ(home, "general.home_page=localhost/b");

    auto* text = new ClassicTextWindow(&owner, "t", "只读");
    EXPECT_TRUE(text->text_area()->isReadOnly());
}

} // namespace
} // namespace zedo::internet_tools
