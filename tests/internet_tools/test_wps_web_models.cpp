/*
 * Tests the in-memory state behind the simulated browser, mail program and address book, without a
 * session or files. Addresses are normalised on entry, and comparisons, lookups and duplicate
 * checks then rely on that form. Calls within a test build on each other, above all where ids are
 * freed and handed out again, so their order cannot be changed freely. Several tests finish by
 * turning the state into its stored form and back.
 */
#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "base/errors.h"
#include "internet_tools/wps_web_models.h"

namespace zedo::internet_tools {
namespace {

using base::Map;
using base::Value;
using namespace testing;

BrowserState site()
{
    // Copied into a local value so that the pointers taken from it on the next line stay valid
    // until the browser is built.
    const Value website = web_record(1, 1).get("website") ? *web_record(1, 1).get("website") : Value();
    return BrowserState(*website.get("home_url"), *website.get("pages"));
}

TEST(WebAddresses, NormaliseLocalAddressesAndRefuseOthers)
{
    struct Case {
        const char* input;
        const char* expected; // null: refused
    };
    // Scheme and host are lowercased but the path keeps its case. The fragment, the user part, an
    // empty query and port 0 are dropped, while a real query and port 8080 stay. A missing scheme
    // becomes http; https, another host or a port that is no number is refused.
    const Case cases[] = {
        {" localhost ", "http://localhost/"},
        {"HTTP://LocalHost/News?q=1#top", "http://localhost/News?q=1"},
        {"http://user:pw@localhost:8080/a", "http://localhost:8080/a"},
        {"localhost:0/a", "http://localhost/a"},
        {"localhost/a?", "http://localhost/a"},
        {"https://localhost/", nullptr},
        {"example.com/x", nullptr},
        {"localhost:abc/", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        if (c.expected) {
            EXPECT_EQ(normalize_url(Value(c.input)), c.expected) << c.input;
        } else {
            EXPECT_THROW(normalize_url(Value(c.input)), base::ValueError) << c.input;
        }
    }
    EXPECT_EQ(message_of([] { normalize_url(Value("ftp://localhost/")); }), "only local simulated pages are available");
    // Mail addresses are trimmed and lowercased, and null becomes an empty text instead of an
    // error.
    EXPECT_EQ(normalize_email(Value("  A.B@Example.COM\t")), "a.b@example.com");
    EXPECT_EQ(normalize_email(Value()), "");
}

TEST(BrowserState, HistoryDropsForwardEntriesAfterBack)
{
    BrowserState browser = site();
    EXPECT_EQ(browser.current_url(), "");
    EXPECT_TRUE(browser.current_page().is_null());
    // The history is now home, news. Going back stops at home, and the next navigation cuts off
    // news, so it no longer counts as visited and forward() has nowhere to go. Navigating also
    // clears the stopped state.
    browser.navigate(Value("localhost"));
    browser.navigate(Value("http://localhost/news"));
    EXPECT_EQ(browser.back().get("key")->as_text(), "home");
    EXPECT_EQ(browser.back().get("key")->as_text(), "home"); // never past the start
    browser.stop();
    browser.navigate(Value("localhost/"));
    EXPECT_FALSE(browser.stopped());
    EXPECT_FALSE(browser.has_visited(Value("localhost/news")));
    EXPECT_EQ(browser.forward().get("key")->as_text(), "home");
    // The message repeats the address as typed, not its normalised form.
    EXPECT_EQ(message_of([&] { browser.navigate(Value("localhost/none")); }), "unknown local page: localhost/none");

    // home() follows the option, not the home address given to the constructor.
    browser.set_option("general", "home_page", Value("localhost/news"));
    EXPECT_EQ(browser.home().get("key")->as_text(), "news");
}

TEST(BrowserState, FavoritesSearchAndStoredForm)
{
    BrowserState browser = site();
    browser.add_favorite(Value("localhost/news"), "旧标题");
    // Both spellings normalise to the same address, so the second call replaces the first
    // favorite. Its empty title falls back to the page title, and its folder is trimmed and listed
    // without being created beforehand.
    const Value later = browser.add_favorite(Value("http://localhost/news"), "", " 收藏夹 ");
    ASSERT_EQ(browser.favorites().items().size(), 1u);
    EXPECT_EQ(later.get("title")->as_text(), "新闻 & 公告");
    EXPECT_EQ(browser.favorite_folders(), std::vector<std::string>{"收藏夹"});
    EXPECT_EQ(message_of([&] { browser.create_favorite_folder("  "); }), "favorite folder name is required");
    // A trailing slash makes a different address, so nothing is removed; a host in capitals is
    // still the same address.
    browser.remove_favorite(Value("localhost/news/"));
    EXPECT_EQ(browser.favorites().items().size(), 1u);
    browser.remove_favorite(Value("LOCALHOST/news"));
    EXPECT_TRUE(browser.favorites().items().empty());

    const Value hits = browser.search_pages(" 新闻图片 ");
    ASSERT_EQ(hits.items().size(), 1u);
    EXPECT_EQ(hits.items()[0].get("url")->as_text(), "http://localhost/news");
    EXPECT_EQ(browser.search_pages("LOCALHOST/NEWS").items().size(), 1u); // link addresses count
    // A blank search finds nothing, not every page.
    EXPECT_TRUE(browser.search_pages("   ").items().empty());
    EXPECT_EQ(browser.url_by_key("news"), "http://localhost/news");
    EXPECT_TRUE(browser.page_by_key("none").is_null());

    browser.navigate(Value("localhost/news"));
    Value stored = browser.to_dict();
    // The history holds one page, so the stored index 7 is brought down to 0 on loading.
    stored.as_map().set("history_index", Value(7));
    const BrowserState back = BrowserState::from_dict(stored);
    EXPECT_EQ(back.history_index(), 0);
    EXPECT_TRUE(back.view().get("tool_bar")->as_bool());
    EXPECT_EQ(back.options().get("general")->get("home_page")->as_text(), "http://localhost/");
    // Stored addresses pass the same check as typed ones, so a state naming another host cannot be
    // loaded.
    stored.as_map().set("history", parse(R"(["http://example.com/"])"));
    EXPECT_THROW(BrowserState::from_dict(stored), base::ValueError);
}

// Builds the smallest message the mail tests need; the recipients are given as a JSON list.
Value outgoing(const char* to)
{
    return Value(Map{{"to", parse(to)}, {"subject", Value("s")}});
}

TEST(MailState, IdsAreSmallestFreeAcrossAllFolders)
{
    MailState mail;
    // Removing sent-001 only moves it to the deleted folder, where it still holds its id, so the
    // third message becomes sent-003. Emptying that folder frees the number, and the fourth
    // message gets sent-001 again.
    EXPECT_EQ(mail.send(outgoing(R"(["A@x.cn"])")).get("id")->as_text(), "sent-001");
    EXPECT_EQ(mail.send(outgoing(R"(["b@x.cn", " "])")).get("to")->items().size(), 1u);
    mail.remove("sent-001");
    EXPECT_EQ(mail.send(outgoing(R"(["c@x.cn"])")).get("id")->as_text(), "sent-003");
    EXPECT_EQ(mail.empty_deleted(), 1u);
    EXPECT_EQ(mail.send(outgoing(R"(["d@x.cn"])")).get("id")->as_text(), "sent-001");
    // Blank recipients are dropped first, so a list of blanks counts as empty. The refused message
    // is not stored: three remain in sent.
    EXPECT_EQ(message_of([&] { mail.send(outgoing(R"(["  "])")); }), "recipient is required");
    EXPECT_EQ(mail.folder("sent")->items().size(), 3u);

    const Value sent = *mail.find_message("sent-001");
    // Sending fills in what the caller left out: a sender, a priority and the read mark.
    EXPECT_EQ(sent.get("from")->as_text(), "zedo");
    EXPECT_EQ(sent.get("priority")->as_text(), "normal");
    EXPECT_TRUE(sent.get("read")->as_bool());
    EXPECT_EQ(mail.queue(outgoing(R"(["e@x.cn"])")).get("id")->as_text(), "outbox-001");
}

TEST(MailState, DeliveryHappensOnceAndDeletingTwiceRemovesForGood)
{
    MailState mail(*web_record(1, 1).get("initial_messages"));
    EXPECT_EQ(mail.receive(), 1u);
    const Value delivered = *mail.find_message("m1");
    EXPECT_EQ(delivered.get("from")->as_text(), "teacher@example.com");
    EXPECT_FALSE(delivered.get("read")->as_bool());
    // The first removal moves the message to the deleted folder and notes where it came from; the
    // second takes it from there for good.
    EXPECT_EQ(mail.remove("m1").get("deleted_from")->as_text(), "inbox");
    EXPECT_FALSE(mail.remove("m1").get("deleted_from") == nullptr);
    EXPECT_EQ(mail.find_message("m1"), nullptr);
    // Delivery is remembered apart from the folders, so a message that has been removed does not
    // arrive again.
    EXPECT_EQ(mail.receive(), 0u);
    EXPECT_THROW(mail.remove("m1"), base::KeyError);
    EXPECT_THROW(mail.mark_read("nope"), base::KeyError);
}

TEST(MailState, FoldersRenameMoveCopyAndRules)
{
    MailState mail(*web_record(1, 1).get("initial_messages"));
    mail.receive();
    EXPECT_EQ(mail.create_folder(" 作业 "), "作业");
    mail.create_folder("其他");
    // A built-in folder, a name already in use and a blank name are refused alike.
    for (const char* bad : {"inbox", "其他", "  "}) {
        EXPECT_EQ(message_of([&] { mail.rename_folder("作业", bad); }), "invalid folder rename") << bad;
    }
    EXPECT_EQ(message_of([&] { mail.create_folder("sent"); }), "invalid folder name");
    mail.move("m1", "作业");
    mail.remove("m1");
    // Renaming also updates the origin noted on deleted messages, which would otherwise name a
    // folder that is gone. Moving a message out of the deleted folder clears the note.
    mail.rename_folder("作业", "课程");
    EXPECT_EQ(mail.find_message("m1")->get("deleted_from")->as_text(), "课程");
    mail.move("m1", "inbox");
    EXPECT_EQ(mail.find_message("m1")->get("deleted_from"), nullptr);
    EXPECT_THROW(mail.move("m1", "missing"), base::KeyError);
    EXPECT_EQ(mail.copy("m1", "课程").get("id")->as_text(), "copy-001");

    // Rules act on the inbox alone; the copy in 课程 is untouched. The first flags m1 ignoring case
    // and the third moves it to 其他, giving 2. The disabled rule and the one naming a missing
    // folder add nothing.
    mail.rules() = parse(R"([{"contains": "TEACHER", "action": "flag"},
                             {"contains": "", "action": "mark_read", "enabled": false},
                             {"field": "subject", "contains": "作业", "folder": "其他"},
                             {"contains": "x", "folder": "missing"}])");
    EXPECT_EQ(mail.apply_rules(), 2u);
    EXPECT_TRUE(mail.find_message("m1")->get("flagged")->as_bool());
    EXPECT_EQ(mail.folder("其他")->items().size(), 1u);
    // The deleted folder cannot serve as the origin any more, so its message is noted as coming
    // from the inbox.
    mail.delete_folder("其他");
    EXPECT_EQ(mail.find_message("m1")->get("deleted_from")->as_text(), "inbox");

    const MailState back = MailState::from_dict(mail.to_dict());
    // The position of the key is checked because the order of the stored keys is part of the
    // format.
    EXPECT_EQ(back.to_dict().as_map().entries()[6].key.as_text(), "received");
    EXPECT_TRUE(base::strict_equal(back.to_dict(), mail.to_dict()));
}

TEST(MailState, DraftsReplaceHeldMessagesOrGetNewIds)
{
    MailState mail;
    // A message without an id gets a new one and loses its blank recipients. Saving it again with
    // the id it now has replaces the held draft.
    const Value draft = mail.save_draft(Value(Map{{"to", parse(R"(["A@x.cn", ""])")}}));
    EXPECT_EQ(draft.get("id")->as_text(), "draft-001");
    EXPECT_EQ(draft.get("to")->items().size(), 1u);
    Value edited = draft;
    edited.as_map().set("subject", Value("改过"));
    mail.save_draft(edited);
    ASSERT_EQ(mail.folder("drafts")->items().size(), 1u);
    EXPECT_EQ(mail.folder("drafts")->items()[0].get("subject")->as_text(), "改过");
    mail.queue(outgoing(R"(["q@x.cn"])"));
    // Copied first, because saving takes the original out of the outbox; the message ends up in
    // drafts only.
    Value moved = *mail.find_message("outbox-001");
    mail.save_draft(moved);
    EXPECT_TRUE(mail.folder("outbox")->items().empty());
    EXPECT_EQ(mail.folder("drafts")->items().size(), 2u);
}

TEST(MailSettingsState, FirstAccountBecomesDefault)
{
    MailSettingsState settings;
    // The first account becomes the default without asking. The second does not displace it, and
    // the third does because it passes true.
    settings.add_account("甲", " A@X.cn ");
    settings.add_account("乙", "b@x.cn", false, "", "smtp");
    EXPECT_EQ(settings.default_account().get("name")->as_text(), "甲");
    settings.add_account("丙", "c@x.cn", true);
    EXPECT_EQ(settings.default_account().get("name")->as_text(), "丙");
    // An empty incoming server is stored as localhost.
    EXPECT_EQ(settings.accounts().items()[1].get("incoming")->as_text(), "localhost");
    EXPECT_TRUE(settings.default_signature().is_null());
    // Senders are normalised before they are compared, so both spellings make one entry.
    settings.block_sender(" Spam@X.cn");
    settings.block_sender("spam@x.cn");
    EXPECT_EQ(settings.blocked_senders().size(), 1u);
    EXPECT_FALSE(settings.options().get("send")->get("save_sent_copy") == nullptr);
}

TEST(AddressBookState, ContactsAreKeyedByAddressAndIdsAreReused)
{
    AddressBookState book;
    const std::string first = book.add_contact(" 张三 ", "zhang@x.cn");
    EXPECT_EQ(first, "contact-001");
    EXPECT_EQ(book.add_contact("李四", "li@x.cn"), "contact-002");
    // The address decides identity: the same address in other case renames the existing contact
    // and returns its id, after which the old name is not found.
    EXPECT_EQ(book.add_contact("张三丰", "  ZHANG@x.cn "), "contact-001");
    EXPECT_EQ(book.contact_by_id("contact-001")->get("name")->as_text(), "张三丰");
    EXPECT_TRUE(book.find_contact("张三", "zhang@x.cn").is_null());

    const std::string group = book.add_group(" 同学 ");
    // Adding a group that exists returns its id instead of making a second one.
    EXPECT_EQ(book.add_group("同学"), group);
    book.add_group_member("同学", "contact-001");
    book.add_group_member("同学", "contact-001");
    EXPECT_THROW(book.add_group_member("同学", "contact-009"), base::KeyError);
    EXPECT_THROW(book.add_group_member("老师", "contact-002"), base::KeyError);
    // Deleting a contact must also take it out of its groups. The freed contact-001 goes to the
    // next new contact, who would otherwise inherit the membership.
    book.delete_contact("contact-001");
    EXPECT_FALSE(book.group_contains("同学", "contact-001"));
    EXPECT_EQ(book.add_contact("王五", "wang@x.cn"), "contact-001");
    EXPECT_FALSE(book.group_contains("同学", "contact-001"));
    // Addresses come back in the order asked for, and unknown ids are skipped.
    EXPECT_EQ(book.recipient_addresses({"contact-002", "contact-404", "contact-001"}),
              (std::vector<std::string>{"li@x.cn", "wang@x.cn"}));
    EXPECT_EQ(message_of([&] { book.rename_group("同学", " "); }), "group name is required");
    // A renamed group keeps its id. Groups can be deleted by id, and deleting one that is gone
    // returns false, not an error.
    EXPECT_EQ(book.rename_group("同学", "好友"), group);
    EXPECT_TRUE(book.delete_group(group));
    EXPECT_FALSE(book.delete_group("好友"));
}

TEST(AddressBookState, CsvAndJsonRoundTrips)
{
    AddressBookState book;
    // The comma, the quotes and the line feed need CSV quoting, so a reader that splits at commas
    // or lines would break this contact.
    book.add_contact("赵, \"六\"", "zhao@x.cn", Map{{"notes", Value("第一行\n第二行")}});
    const std::string csv = book.export_csv();
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "name,email,home_phone,business_phone,fax,postcode,company,notes,address,department,job_title,mobile,"
              "nickname,website");
    AddressBookState copy;
    // The added row has no mail address and is skipped, so only one contact is counted.
    EXPECT_EQ(copy.import_csv(csv + "无地址,,\n"), 1u);
    EXPECT_EQ(copy.contacts().items()[0].get("name")->as_text(), "赵, \"六\"");
    EXPECT_EQ(copy.contacts().items()[0].get("notes")->as_text(), "第一行\n第二行");
    // Columns are found by their header, not their position, and CRLF line ends are accepted. The
    // address is already known, so the contact is updated yet still counted.
    EXPECT_EQ(copy.import_csv("email,name\r\nZHAO@x.cn,赵六\r\n"), 1u);
    EXPECT_EQ(copy.contacts().items().size(), 1u);

    AddressBookState imported;
    // The contact in the text carries no id, so the member contact-001 cannot be tied to it and is
    // dropped while the group itself is kept.
    EXPECT_EQ(imported.import_json(R"({"contacts": [{"name": "甲", "email": "j@x.cn"}],
                                       "groups": [{"name": "组", "members": ["contact-001"]}]})"), 1u);
    EXPECT_TRUE(imported.groups().items()[0].get("members")->items().empty());
    // Empty text imports nothing and raises no error, and the contact imported before stays.
    EXPECT_EQ(imported.import_json(""), 0u);
    // Chinese text is exported as it is, not as escape sequences.
    EXPECT_NE(imported.export_json().find("\"甲\""), std::string::npos);
}

} // namespace
} // namespace zedo::internet_tools
