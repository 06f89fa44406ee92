/*
 * Drives the browser and mail command controllers on top of one extracted web session, then checks
 * both their return values and what reached the disk. The controllers hold no separate copy of the
 * state: tests change the session's browser or mail directly and the controller works on the
 * result. Persisted effects are read back from the session's state file. The last test covers the
 * free helpers that prepare a message for composing.
 */
#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "base/errors.h"
#include "base/json.h"
#include "internet_tools/browser_commands.h"
#include "internet_tools/outlook_commands.h"
#include "internet_tools/web_files.h"
#include "internet_tools/wps_web_session.h"
#include "support/temp_dir.h"

namespace zedo::internet_tools {
namespace {

namespace fs = std::filesystem;
using base::Value;
using namespace testing;

// The order of the members matters: session is built from a path inside dir, so dir must be
// declared first, and it is then destroyed last.
class WebCommands : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    WpsWebSession session{dir / "web", web_record(1, 101)};

    // Tests of this fixture start on localhost/news, which explains the titles and addresses they
    // expect without navigating first.
    void SetUp() override
    {
        session.extract_resources();
        session.browser().navigate(Value("localhost/news"));
    }

    // Reads the state file afresh, so a test sees only what was persisted. The result is returned
    // by value because get() points into a parsed document that is gone after this statement.
    Value stored_browser() { return *base::json::parse(read_text(session.state_path())).get("browser"); }
};

TEST_F(WebCommands, FindAndSourceOfTheCurrentPage)
{
    BrowserCommandController controller(session);
    EXPECT_EQ(controller.find_on_page("新闻"), 2u);          // once in the title, once in the body
    EXPECT_EQ(controller.find_on_page("公告\n第一条"), 1u);   // a match across the title's line feed
    EXPECT_EQ(controller.find_on_page("B"), 2u);              // "<b>" and "</b>", ignoring case
    // An empty search text counts as no match instead of matching at every position.
    EXPECT_EQ(controller.find_on_page(""), 0u);
    session.browser().navigate(Value("localhost/"));
    // The link inside the markup keeps the short form localhost/news, while the address property
    // of a page is the normalised form with its scheme.
    EXPECT_EQ(controller.page_source(),
              "<html><head><meta charset=\"utf-8\"><title>首页</title></head><body><h1>首页</h1><p>欢迎访问示例站点</p>"
              "<p><a href=\"localhost/news\">新闻</a></p></body></html>");
    EXPECT_EQ(controller.properties().get("address")->as_text(), "http://localhost/");
}

TEST_F(WebCommands, SwitchesFavoritesAndSynchronisationArePersisted)
{
    BrowserCommandController controller(session);
    // A toggle returns the new state: links_bar starts on and becomes false, browser_bar starts
    // off and becomes true.
    EXPECT_FALSE(controller.toggle_view("links_bar"));
    EXPECT_TRUE(controller.toggle_view("browser_bar"));
    EXPECT_TRUE(controller.toggle_offline());
    controller.stop();
    // With no title passed, the favorite takes the title of the current page.
    EXPECT_EQ(controller.add_current_favorite(std::nullopt, "站点").get("title")->as_text(), "新闻 & 公告");
    const std::string when = controller.synchronize();
    // The text depends on the clock, so only its length is fixed here; the stored last_run must
    // later equal exactly what was returned.
    EXPECT_EQ(when.size(), 19u);
    const Value stored = stored_browser();
    EXPECT_FALSE(stored.get("view")->get("links_bar")->as_bool());
    EXPECT_TRUE(stored.get("offline")->as_bool());
    EXPECT_TRUE(stored.get("stopped")->as_bool());
    EXPECT_EQ(stored.get("favorites")->items().size(), 1u);
    EXPECT_EQ(stored.get("options")->get("synchronization")->get("last_run")->as_text(), when);
}

TEST_F(WebCommands, ShortcutsExportAndImportStayInTheCandidateFolder)
{
    BrowserCommandController controller(session);
    // A blank name falls back to a default file name. The .url ending is added when absent and
    // kept as typed when present in another case, as "站点.URL" shows.
    const fs::path shortcut = controller.create_shortcut("  ");
    EXPECT_EQ(shortcut.filename(), fs::path(u8"Internet 快捷方式.url"));
    EXPECT_EQ(controller.create_shortcut("站点.URL").filename(), fs::path(u8"站点.URL"));
    EXPECT_NE(read_text(shortcut).find("URL=http://localhost/news"), std::string::npos);
    // A name that climbs out of the folder is refused, not trimmed to its last part.
    EXPECT_THROW(controller.create_shortcut("..\\out"), base::ValueError);

    controller.add_current_favorite(std::string("我的"));
    session.browser().set_option("general", "home_page", Value("localhost/news"));
    controller.export_browser_data("备份/ie.json");
    session.browser().remove_favorite(Value("localhost/news"));
    session.browser().set_option("general", "home_page", Value("localhost/"));
    session.browser().set_option("page_setup", "paper", Value("A3"));
    EXPECT_TRUE(controller.import_browser_data("备份\\ie.json"));
    EXPECT_EQ(session.browser().favorites().items().size(), 1u);
    EXPECT_EQ(session.browser().options().get("general")->get("home_page")->as_text(), "localhost/news");
    EXPECT_EQ(session.browser().options().get("page_setup")->get("paper")->as_text(), "A3");
    // Valid JSON of the wrong shape is refused too, and the refused import leaves the present
    // favorites in place.
    write_text(session.candidate_folder() / "bad.json", "[1]");
    EXPECT_THROW(controller.import_browser_data("bad.json"), base::ValueError);
    EXPECT_EQ(session.browser().favorites().items().size(), 1u);
}

TEST_F(WebCommands, SaveNamesGetTheKindsExtension)
{
    struct Case {
        const char* name;
        const char* kind;
        const char* expected;
    };
    // The name is trimmed, then the kind's extension is added unless the name already ends in it,
    // ignoring case. Near relatives do not count: "pic.jpeg" becomes "pic.jpeg.jpg" and "a.htm"
    // becomes "a.htm.html".
    const Case cases[] = {
        {" 新闻 ", "text", "新闻.txt"}, {"pic.jpeg", "image", "pic.jpeg.jpg"}, {"PIC.JPG", "image", "PIC.JPG"},
        {"a.HTML", "html", "a.HTML"},   {"a.htm", "html", "a.htm.html"},     {"r", "docx", "r.docx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_save_name(c.name, c.kind), c.expected) << c.name;
    }
}

TEST_F(WebCommands, OutlookSavesMessagesAndSendsTheOutbox)
{
    OutlookCommandController controller(session);
    // Message m1 can be found only after delivery, so receive() has to come before save_message().
    session.mail().receive();
    const fs::path saved = controller.save_message("m1", "mail/m1.eml");
    EXPECT_EQ(read_text(saved),
              platform_text("From: teacher@example.com\nTo: me@example.com\nCc: \nSubject: 作业\n\n请查收"));
    EXPECT_THROW(controller.save_message("none", "x.eml"), base::KeyError);

    session.mail().queue(parse(R"({"to": ["a@x.cn"], "subject": "one"})"));
    session.mail().queue(parse(R"({"to": ["b@x.cn"], "subject": "two"})"));
    // Sending moves both queued messages and gives them new ids from the sent series; the second
    // becomes sent-002. The state file is written as part of the command.
    EXPECT_EQ(controller.send_outbox(), 2u);
    EXPECT_TRUE(session.mail().folder("outbox")->items().empty());
    EXPECT_EQ(session.mail().folder("sent")->items()[1].get("id")->as_text(), "sent-002");
    EXPECT_EQ(base::json::parse(read_text(session.state_path())).get("mail")->get("sent")->items().size(), 2u);
}

TEST(ComposeHelpers, AddressesPicksAndPresets)
{
    // Both ; and , separate addresses. Empty pieces are dropped and the rest trimmed and
    // lowercased, but duplicates stay.
    EXPECT_EQ(split_addresses(" A@X.cn ;; b@x.cn, a@x.cn,"), (std::vector<std::string>{"a@x.cn", "b@x.cn", "a@x.cn"}));
    // Picks are typed from 1 and returned from 0. With three items, 2 gives 1 and 3 gives 2; 0,
    // -1, 5 and x are ignored, and full-width separators work as well.
    EXPECT_EQ(picked_positions("2，0；-1, 5;3 , x", 3), (std::vector<std::size_t>{1, 2}));
    const Value answered = parse(R"({"from": "t@x.cn", "to": ["me@x.cn", "you@x.cn"], "cc": ["c@x.cn"],
                                      "subject": "作业", "body": "原文"})");
    // Reply to all addresses the sender and puts the other recipients, followed by the old cc
    // list, into cc. A forwarded message starts with no recipient and quotes the body below a
    // divider.
    const ComposePreset all = compose_preset(answered, Value(), true);
    EXPECT_EQ(all.to, "t@x.cn");
    EXPECT_EQ(all.cc, "me@x.cn; you@x.cn; c@x.cn");
    EXPECT_EQ(all.subject, "Re: 作业");
    const ComposePreset forwarded = compose_preset(Value(), answered, false);
    EXPECT_EQ(forwarded.subject, "转发: 作业");
    EXPECT_EQ(forwarded.body, "\n\n---------- 转发邮件 ----------\n原文");
    EXPECT_EQ(forwarded.to, "");
}

} // namespace
} // namespace zedo::internet_tools
