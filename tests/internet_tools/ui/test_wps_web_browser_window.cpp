/*
 * Drives the browser window through addresses, commands, side bars and dialogs, and checks the
 * result in the window, in the session and in the files saved. Answers to the window's questions
 * are queued in prompts before the command that needs them, and child dialogs and tool windows are
 * looked up as Qt children of the browser. The last tests go beyond the browser: one draws the
 * four tool windows to pictures, the other runs the menu tables without any session.
 */
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/classic_menus.h"
#include "internet_tools/ui/wps_address_book_window.h"
#include "internet_tools/ui/wps_compose_window.h"
#include "internet_tools/ui/wps_outlook_window.h"
#include "internet_tools/ui/wps_web_browser_window.h"
#include "session_fixture.h"
#include "support/screenshot.h"

namespace zedo::internet_tools {
namespace {

namespace fs = std::filesystem;
using base::Value;
using namespace testing;

class BrowserWindow : public SessionTest<2> {
protected:
    std::unique_ptr<WpsWebBrowserWindow> window;

    void SetUp() override
    {
        SessionTest::SetUp();
        window = std::make_unique<WpsWebBrowserWindow>(nullptr, session, &prompts);
    }

    // Text windows pile up as children of the browser, so the last one found is taken as the
    // newest. Null means that none has been opened.
    ClassicTextWindow* last_text_window() const
    {
        const auto windows = window->findChildren<ClassicTextWindow*>();
        return windows.isEmpty() ? nullptr : windows.back();
    }
};

TEST_F(BrowserWindow, OpensAtHomeAndFollowsLinks)
{
    EXPECT_EQ(window->windowTitle(), "Internet Explorer");
    EXPECT_EQ(window->address_text(), "http://localhost/");
    EXPECT_EQ(window->status_text(), "完成");
    ASSERT_EQ(window->page_links().size(), 1u);
    emit window->page_links()[0]->linkActivated("localhost/news");
    EXPECT_EQ(window->address_text(), "http://localhost/news");
    WpsWebSession reopened(dir / "web", web_record(2, 202));
    EXPECT_EQ(reopened.browser().current_url(), "http://localhost/news");

    window->execute_command("back");
    EXPECT_EQ(window->address_text(), "http://localhost/");
    window->execute_command("forward");
    EXPECT_EQ(window->address_text(), "http://localhost/news");
}

TEST_F(BrowserWindow, RefusedAddressesLeaveTheHistoryAlone)
{
    // Both a foreign host and an unknown local page must leave the history at this length.
    const std::size_t before = session->browser().history().size();
    window->navigate_to("http://example.com/");
    EXPECT_EQ(prompts.last().text, "无法显示该网页。");
    EXPECT_EQ(window->status_text(), "找不到服务器或 DNS 错误");
    window->navigate_to("localhost/missing");
    EXPECT_EQ(session->browser().history().size(), before);
}

TEST_F(BrowserWindow, SavingAddsTheKindsExtensionAndStaysInTheFolder)
{
    window->navigate_to("localhost/news");
    const fs::path folder = session->candidate_folder();
    // Two answers are used in order: the kind of file first, then its path. The kind "text" turns
    // "notes" into "notes.txt".
    prompts.texts.push_back(std::string("text"));
    prompts.files.push_back(folder / "notes");
    window->execute_command("save_as");
    // The last box is still the file question with its suggested name, built from the page title
    // and the extension. Success is told in the status line instead of a further box.
    EXPECT_EQ(prompts.boxes[prompts.boxes.size() - 1].text, "新闻 & 公告.txt");
    EXPECT_TRUE(fs::is_regular_file(folder / "notes.txt"));
    EXPECT_NE(session->saved_files().find("notes.txt"), nullptr);
    EXPECT_EQ(window->status_text(), "已保存：notes.txt");

    // The image kind wants exactly ".jpg", so "pic.jpeg" is not accepted as it stands and becomes
    // "pic.jpeg.jpg".
    prompts.files.push_back(folder / "pic.jpeg");
    window->save_current("image");
    EXPECT_TRUE(fs::is_regular_file(folder / "pic.jpeg.jpg"));

    prompts.files.push_back(dir / "outside.html");
    window->execute_command("save");
    EXPECT_EQ(prompts.last().kind, "error");
    EXPECT_EQ(prompts.last().text.rfind("文件必须保存到当前题考生文件夹。\n\n", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "outside.html"));
    // Only notes.txt and pic.jpeg.jpg were recorded; the refused save adds no entry.
    EXPECT_EQ(session->saved_files().size(), 2u);

    window->navigate_to("localhost/");
    // The home page has no picture, so the command ends with a message and needs no queued path.
    window->save_current("image");
    EXPECT_EQ(prompts.last().text, "当前网页没有可保存的图片。");
}

TEST_F(BrowserWindow, SideBarsToggleAndSwitch)
{
    window->execute_command("explorer_history");
    EXPECT_EQ(window->sidebar_kind(), "history");
    EXPECT_EQ(window->sidebar_lines().size(), 1u);
    // The command of the bar already open closes it, while another bar's command, as further down,
    // replaces it without closing first.
    window->execute_command("explorer_history");
    EXPECT_EQ(window->sidebar_kind(), "");
    window->execute_command("explorer_history");
    window->execute_command("explorer_search");
    EXPECT_EQ(window->sidebar_kind(), "search");
    // The word occurs in the news page's title, which gives one result line, and clicking that
    // line loads the page.
    window->sidebar_search_entry()->setText("公告");
    emit window->sidebar_search_entry()->returnPressed();
    ASSERT_EQ(window->sidebar_lines().size(), 1u);
    window->sidebar_lines()[0]->click();
    EXPECT_EQ(window->address_text(), "http://localhost/news");
    window->execute_command("related_links");
    EXPECT_EQ(window->sidebar_kind(), "");
    EXPECT_EQ(window->status_text(), "相关链接：可搜索“新闻 & 公告”");
}

TEST_F(BrowserWindow, ViewSwitchesAndDialogsAreStored)
{
    // A child widget of a hidden window always reports itself as not visible. Without show() the
    // toolbar check below would pass even if the toggle did nothing.
    window->show();
    window->execute_command("toggle_toolbar");
    EXPECT_FALSE(window->tool_bar()->isVisible());
    EXPECT_FALSE(session->browser().view().get("tool_bar")->as_bool());
    window->execute_command("lock_toolbar");
    EXPECT_EQ(window->status_text(), "工具栏已锁定");

    window->execute_command("page_setup");
    auto* setup = window->findChild<ClassicPageSetupDialog*>();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->entry("margin")->text(), "19.05");
    setup->apply();
    // The options are read back through a second session on the same folder, so apply() must have
    // stored them and not just changed the open window.
    WpsWebSession reopened(dir / "web", web_record(2, 202));
    EXPECT_EQ(reopened.browser().options().get("page_setup")->get("paper")->as_text(), "A4");

    window->execute_command("find_page");
    auto* find = window->findChild<ClassicFindDialog*>();
    ASSERT_NE(find, nullptr);
    find->entry()->setText("首页");
    find->find_next();
    EXPECT_EQ(window->status_text(), "找到 1 处匹配内容");
    // With the entry empty there is nothing to match, and the search ends with its closing message
    // instead of a count.
    find->entry()->clear();
    find->find_next();
    EXPECT_EQ(prompts.last().text, "已完成文档搜索。");

    // An unknown command is not dropped silently: it opens a text window that starts with the
    // command's name.
    window->execute_command("no_such_command");
    ASSERT_NE(last_text_window(), nullptr);
    EXPECT_EQ(last_text_window()->text_area()->toPlainText().toStdString().rfind("命令：no_such_command", 0), 0u);
    window->execute_command("encoding_utf8");
    EXPECT_EQ(window->status_text(), "编码已设置：UTF8");
}

TEST_F(BrowserWindow, MailCommandsOpenTheToolWindowsOnTheSession)
{
    window->navigate_to("localhost/news");
    window->execute_command("send_page");
    auto* compose = window->findChild<WpsComposeWindow*>();
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->subject_field()->text(), "网页：新闻 & 公告");
    EXPECT_TRUE(compose->body()->toPlainText().endsWith("\n\nhttp://localhost/news"));
    // The compose window works on the browser's session, so the message sent from it appears in
    // that session's sent folder.
    compose->set_to("friend@x.cn");
    compose->execute_command("send");
    EXPECT_EQ(session->mail().folder("sent")->items().size(), 1u);
    window->execute_command("read_mail");
    EXPECT_NE(window->findChild<WpsOutlookWindow*>(), nullptr);
    window->execute_command("new_contact");
    EXPECT_NE(window->findChild<WpsAddressBookWindow*>(), nullptr);
}

TEST_F(BrowserWindow, EveryToolWindowRendersToAPicture)
{
    // The browser belongs to the fixture. The other three are created with it as parent, so Qt
    // deletes them together with it and no delete is needed here.
    std::vector<std::pair<std::string, QWidget*>> windows = {
        {"browser", window.get()},
        {"outlook", new WpsOutlookWindow(window.get(), session, &prompts)},
        {"compose", new WpsComposeWindow(window.get(), session, ComposeOptions{})},
        {"address_book", new WpsAddressBookWindow(window.get(), session, &prompts)},
    };
    for (const auto& [name, shown] : windows) {
        shown->show();
        // Pending show, layout and paint events are handled first, so that the picture and the
        // geometry read below are settled.
        QApplication::processEvents();
        const QImage picture = zedo::testing::grab_screenshot(*shown, "internet_" + name + ".png");
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_EQ(picture.size(), shown->size()) << name;
        // Each tool window draws its classic menu bar along its top edge.
        auto* menus = shown->findChild<QMenuBar*>();
        ASSERT_NE(menus, nullptr) << name;
        // The bar's rectangle is needed in the shown window's coordinates, because those are also
        // the coordinates of the picture's pixels.
        const QRect bar = zedo::testing::rect_in(*shown, *menus);
        EXPECT_LE(bar.top(), 30) << name;
        // A bar with only its background and perhaps a border line has one or two colours; drawn
        // titles bring in more.
        EXPECT_GT(zedo::testing::colours_in(picture, bar), 2) << name << ": the menu bar is blank";
        ASSERT_FALSE(menus->actions().isEmpty()) << name;
        // actionGeometry() is relative to the menu bar. With the bar at (0, 25), a title at (4, 2)
        // lies at (4, 27) in the picture.
        const QRect first = menus->actionGeometry(menus->actions().first()).translated(bar.topLeft());
        EXPECT_GT(zedo::testing::colours_in(picture, first), 1) << name << ": the first menu title is not drawn";
    }
}

// Chooses every command entry of the menus, cascades included, in menu order.
void choose_every_entry(const QList<QAction*>& actions)
{
    for (QAction* action : actions) {
        // An entry with a submenu is only a way to its children, so it is entered and not
        // triggered itself. Separators carry no command and are skipped.
        if (action->menu() != nullptr) {
            choose_every_entry(action->menu()->actions());
        } else if (!action->isSeparator()) {
            action->trigger();
        }
    }
}

// Each entry of the three menu tables becomes a menu action that runs exactly its own command.
TEST(BrowserMenus, EveryEntryRunsItsOwnCommand)
{
    for (const std::vector<MenuDef>* schema : {&IE_MENU_SCHEMA(), &OUTLOOK_MENU_SCHEMA(), &COMPOSE_MENU_SCHEMA()}) {
        QMenuBar bar;
        std::vector<std::string> ran;
        build_menu_bar(&bar, *schema, [&ran](const std::string& command) { ran.push_back(command); });
        // The sizes must agree before the loop uses the schema's indexes on the actions.
        ASSERT_EQ(bar.actions().size(), static_cast<qsizetype>(schema->size()));
        for (std::size_t i = 0; i < schema->size(); ++i) {
            EXPECT_EQ(bar.actions()[static_cast<qsizetype>(i)]->text().toStdString(), (*schema)[i].label);
        }
        choose_every_entry(bar.actions());
        EXPECT_FALSE(ran.empty());
        // Comparing whole lists catches a missing, repeated or misplaced command as well as an
        // entry wired to another one's command.
        EXPECT_EQ(ran, schema_commands(*schema));
    }
}

} // namespace
} // namespace zedo::internet_tools
