/*
 * Drives whole internet sessions against a temporary work root: extracting files, browsing, mail,
 * saving, scoring and reloading state. A test builds a session from a synthetic question with its
 * own scoring rules, performs the actions a candidate would, and compares the score or the files
 * on disk. Sessions made on the same root and question share one state file, so a later one can
 * pick up what an earlier one stored. Failures are checked by message text or exception type.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "bank_fixture.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "formats/zip_reader.h"
#include "internet_tools/web_files.h"
#include "internet_tools/wps_web_session.h"
#include "support/temp_dir.h"

namespace zedo::internet_tools {
namespace {

namespace fs = std::filesystem;
using base::Map;
using base::Value;
using namespace testing;

// Text files are written with the platform's line ends, so on Windows "a\nb" is expected as
// "a\r\nb". Binary content such as the picture must be compared without this helper.
std::string expected_text(const std::string& text)
{
#if defined(_WIN32)
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
#else
    return text;
#endif
}

// Takes the decimal score through its text form to a double, which is exact for the whole-number
// scores compared here. Tests that care about the digits themselves read the decimal directly.
double score_of(WpsWebSession& session)
{
    return std::stod(session.score().get("score")->as_decimal().to_sci_string());
}

class WebSession : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;

    // The folder and the question are the same on each call, so two sessions made in one test meet
    // in the same place on disk. Only the rules differ.
    WpsWebSession make(const std::string& rules_json)
    {
        return WpsWebSession(dir / "web", web_record(3, 303, rules_json));
    }
};

TEST_F(WebSession, ExtractWritesInitialFilesByExtensionAndPersists)
{
    WpsWebSession session = make("[]");
    const fs::path folder = session.extract_resources();
    // The ordinal 3 is padded to three digits in the folder name, giving question_003.
    EXPECT_EQ(folder, fs::absolute(dir.path()) / "web" / "question_003" / fs::path(u8"考生文件夹"));
    EXPECT_EQ(read_text(folder / fs::path(u8"资料") / fs::path(u8"说明.txt")), expected_text("行一\n行二"));
    EXPECT_EQ(read_text(folder / "pic.JPG"), std::string(tiny_jpeg_bytes()));

    // Reading the document back through the ZIP reader proves it is a real archive. Members must
    // come in the order of _docx_parts, and method 8 is deflate in the ZIP format.
    const formats::ZipArchive docx = formats::ZipArchive::open(folder / fs::path(u8"报告.docx"), {});
    ASSERT_EQ(docx.members().size(), 3u);
    const auto parts = _docx_parts("报告正文");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(docx.members()[i].name, parts[i].first);
        EXPECT_EQ(docx.read_all(docx.members()[i]), parts[i].second);
        EXPECT_EQ(docx.members()[i].method, 8);
    }
    EXPECT_NE(parts[2].second.find(R"(<w:t xml:space="preserve">报告正文</w:t>)"), std::string::npos);
    // Markup characters in the body text must be escaped, or the document's XML would no longer
    // parse.
    EXPECT_NE(_docx_parts("a<b&c>").at(2).second.find("a&lt;b&amp;c&gt;"), std::string::npos);

    const Value state = base::json::parse(read_text(session.state_path()));
    std::vector<std::string> keys;
    for (const base::MapEntry& entry : state.as_map()) {
        keys.push_back(entry.key.as_text());
    }
    // Comparing vectors checks the order of the keys in the state file as well as their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"browser", "mail", "mail_settings", "address_book", "saved_files",
                                              "saved_attachments"}));
    EXPECT_EQ(read_text(session.state_path()).find("\\u"), std::string::npos);
}

TEST_F(WebSession, SavedFileRulesCheckKindPageContentAndTheFile)
{
    WpsWebSession session = make(R"([
        {"kind": "saved_file", "path": "out\\news.htm", "save_kind": "html", "page_key": "news",
         "content_contains": ["第一条"], "points": 5},
        {"kind": "saved_file", "path": "news.txt", "save_kind": "text", "page_key": "news", "points": 5}
    ])");
    session.extract_resources();
    // The path fits the first rule but the kind is text instead of html; the second save has the
    // right kind but comes from the wrong page. Neither rule is earned, so the score is 0.
    session.save_browser_file("out/news.htm", "text", "news");
    session.save_browser_file("news.txt", "text", "home");
    EXPECT_EQ(score_of(session), 0.0);
    // Doubled separators, the "." step and letter case are ignored when paths are compared. This
    // save therefore replaces the entry for out/news.htm, and the rule written as out\news.htm now
    // holds.
    session.save_browser_file("OUT\\\\.\\NEWS.htm", "html", "news");
    // The candidate's own text replaces the page text. The second rule names no required content,
    // so it still earns its 5 points, and the two saves to this path leave one entry.
    session.save_browser_file("news.txt", "text", "news", std::string("自己的文字"));
    EXPECT_EQ(session.saved_files().size(), 2u);
    EXPECT_EQ(score_of(session), 10.0);
    // The file is read under the spelling of the latest save, which matters on file systems that
    // distinguish case.
    const std::string html = read_text(session.candidate_folder() / "OUT" / "NEWS.htm");
    EXPECT_EQ(html, expected_text("<html><head><meta charset=\"utf-8\"><title>新闻 &amp; 公告</title></head>"
                                  "<body>第一条 &lt;b&gt;新闻&lt;/b&gt;\n第二条</body></html>"));
    // The saved record alone is not enough: once the file is gone its rule drops out, and 10
    // becomes 5.
    fs::remove(session.candidate_folder() / "news.txt");
    EXPECT_EQ(score_of(session), 5.0);

    EXPECT_EQ(message_of([&] { session.save_browser_file("x.txt", "text", "nope"); }), "unknown page key: nope");
    EXPECT_EQ(message_of([&] { session.save_browser_file("x.bin", "pdf", "news"); }), "unsupported save kind: pdf");
    // A step to the parent folder is refused by the relative path check, whereas a leading
    // separator is reported as leaving the candidate folder.
    EXPECT_EQ(message_of([&] { session.save_browser_file("..\\x.txt", "text", "news"); }),
              "unsafe relative path: '..\\\\x.txt'");
    EXPECT_EQ(message_of([&] { session.save_browser_file("\\x.txt", "text", "news"); }), "path escaped candidate folder");
}

TEST_F(WebSession, SentMessageRulesCompareNormalisedFields)
{
    struct Case {
        const char* rule;
        bool holds;
    };
    // Addresses and attachment names ignore case, and whitespace inside the body is dropped, but a
    // space in the subject counts. A rule without cc or subject does not compare that field. A
    // rule without attachments, however, demands that none were sent, which is why the last row
    // fails against a message carrying Plan.TXT.
    const Case cases[] = {
        {R"({"to": ["boss@x.cn"], "cc": [], "subject": "周报", "body": "本周 完成\n"})", false},
        {R"({"to": ["BOSS@x.cn "], "subject": "周报", "body": "本周完成",
             "attachments": ["plan.txt"]})", true},
        {R"({"to": ["boss@x.cn"], "cc": ["Copy@x.cn"], "body": " 本周\t完成 ", "attachments": ["PLAN.TXT"]})", true},
        {R"({"to": ["boss@x.cn"], "subject": "周 报", "body": "本周完成", "attachments": ["plan.txt"]})", false},
        {R"({"body": "本周完成", "attachments": ["plan.txt"], "reply_to": "m1"})", true},
        {R"({"body": "本周完成", "attachments": ["plan.txt"], "reply_to": "m2"})", false},
        {R"({"to": ["boss@x.cn"], "body": "本周完成"})", false},
    };
    for (const Case& c : cases) {
        Value rule = parse(c.rule);
        // The kind and points are added here so the rows hold only the compared fields. With a
        // single rule of 10 points the score is either 10 or 0.
        rule.as_map().set("kind", Value("sent_message"));
        rule.as_map().set("points", Value(10));
        WpsWebSession session = make(base::concat("[", base::json::dumps_canonical(rule), "]"));
        session.extract_resources();
        // The attachment is given as a full Windows path, yet rules name just plan.txt: only the
        // last part of the path is compared.
        session.mail().send(parse(R"({"to": ["boss@x.cn"], "cc": ["copy@x.cn"], "subject": "周报",
            "body": "本周完成", "attachments": ["D:\\work\\Plan.TXT"], "reply_to": "m1"})"));
        EXPECT_EQ(score_of(session), c.holds ? 10.0 : 0.0) << c.rule;
    }
}

TEST_F(WebSession, MailRulesFollowTheInboxAndSavedAttachments)
{
    WpsWebSession session = make(R"([
        {"kind": "received_read", "from": "teacher@example.com", "points": 4},
        {"kind": "saved_attachment", "path": "plan.txt", "message_id": "m1", "attachment": "plan.txt", "points": 3},
        {"kind": "sent_field", "field": "subject", "value": "回复：作业", "points": 3}
    ])");
    session.extract_resources();
    // Before any mail was received the attachment can already be saved from the question's mail.
    session.save_attachment("m1", "PLAN.txt", "plan.txt");
    EXPECT_EQ(read_text(session.candidate_folder() / "plan.txt"), expected_text("计划\n内容"));
    // The record keeps the spelling the caller used; scoring still matches it with the rule's
    // plan.txt.
    EXPECT_EQ(session.saved_attachments().find("plan.txt")->get("attachment")->as_text(), "PLAN.txt");
    EXPECT_THROW(session.save_attachment("m9", "plan.txt", "a.txt"), base::KeyError);
    EXPECT_THROW(session.save_attachment("m1", "other.txt", "a.txt"), base::KeyError);
    session.mail().receive();
    session.mail().mark_read("m1");
    session.mail().send(parse(R"({"to": ["teacher@example.com"], "subject": "回复：作业"})"));
    EXPECT_EQ(score_of(session), 10.0);
    session.mail().create_folder("归档");
    // The read rule looks for the message in the inbox, so moving it away costs 4 points and
    // leaves 6. The saved attachment and the sent subject, 3 points each, are unaffected.
    session.mail().move("m1", "归档");
    EXPECT_EQ(score_of(session), 6.0);
}

TEST_F(WebSession, FullScoreReplayEarnsEveryRule)
{
    WpsWebSession session = make(R"([
        {"kind": "visited_page", "url": "localhost/", "points": 1},
        {"kind": "saved_file", "path": "新闻.docx", "save_kind": "docx", "page_key": "news",
         "content_contains": ["第一条", "第二条"], "points": 1},
        {"kind": "saved_file", "path": "p.jpg", "save_kind": "image", "page_key": "news", "points": 1},
        {"kind": "received_read", "from": "TEACHER@example.com", "points": 1},
        {"kind": "saved_attachment", "path": "附件\\plan.txt", "message_id": "m1", "attachment": "plan.txt",
         "points": 1},
        {"kind": "sent_message", "to": ["a@x.cn"], "cc": [], "subject": "s", "body": "b", "reply_to": "m1",
         "points": 1},
        {"kind": "sent_field", "field": "to", "value": ["f@x.cn"], "points": 1},
        {"kind": "sent_field", "field": "subject", "value": "主题", "points": 1},
        {"kind": "contact", "name": "张三", "email": "z@x.cn", "points": 1},
        {"kind": "group", "name": "同学", "member_name": "李四", "member_email": "l@x.cn", "points": 1}
    ])");
    // No extraction comes before this call, so the replay has to manage on an untouched folder. It
    // performs real actions on the session, whose traces are checked below.
    session.apply_full_score_answer();
    const Value result = session.score();
    // Ten rules of one point each add up to a plain "10"; whole-number points bring no decimal
    // places with them.
    EXPECT_EQ(result.get("score")->as_decimal().to_sci_string(), "10");
    EXPECT_EQ(result.get("rows")->items()[0].get("knowledge_point")->as_text(), "上网操作");
    // The two sent_field rules went out as one message.
    EXPECT_EQ(session.mail().folder("sent")->items().size(), 2u);
    // The only visited_page rule asks for localhost/, so this visit comes from the replay opening
    // the news page in order to save it.
    EXPECT_TRUE(session.browser().has_visited(Value("localhost/news")));

    // A second session on the same folder continues from the state file.
    WpsWebSession reopened(dir / "web", web_record(3, 303, "[]"));
    EXPECT_EQ(reopened.mail().folder("sent")->items().size(), 2u);
    EXPECT_EQ(reopened.saved_files().size(), 2u);

    // The subject rule needs a message, but no rule supplies an address to send it to. The replay
    // passes on the mail model's refusal instead of inventing a recipient.
    WpsWebSession no_recipient = make(R"([{"kind": "sent_field", "field": "subject", "value": "x", "points": 10}])");
    no_recipient.extract_resources();
    EXPECT_EQ(message_of([&] { no_recipient.apply_full_score_answer(); }), "recipient is required");
}

TEST_F(WebSession, ScoringErrorsAndDecimalPoints)
{
    // An unknown kind stops the scoring altogether rather than counting as an unearned rule. In
    // the same way the contact rule below, which lacks its email, raises a KeyError.
    WpsWebSession unknown = make(R"([{"kind": "visited_page", "url": "localhost/", "points": 2.5},
                                     {"kind": "teleport", "points": 7.5}])");
    EXPECT_EQ(message_of([&] { unknown.score(); }), "unknown scoring rule: teleport");
    WpsWebSession missing = make(R"([{"kind": "contact", "name": "x", "points": 10}])");
    EXPECT_THROW(missing.score(), base::KeyError);

    // Points are added as decimals that keep their places: 2.5 + 7.5 gives "10.0", not "10". The
    // page that was not visited contributes "0".
    WpsWebSession halves = make(R"([{"kind": "visited_page", "url": "localhost/", "points": 2.5},
                                    {"kind": "visited_page", "url": "localhost/news", "points": 7.5}])");
    halves.browser().navigate(Value("localhost/"));
    const Value result = halves.score();
    EXPECT_EQ(result.get("score")->as_decimal().to_sci_string(), "2.5");
    EXPECT_EQ(result.get("max_score")->as_decimal().to_sci_string(), "10.0");
    EXPECT_EQ(result.get("rows")->items()[1].get("points")->as_decimal().to_sci_string(), "0");
}

TEST_F(WebSession, UnusableStateFilesGiveFreshModels)
{
    WpsWebSession session = make("[]");
    session.extract_resources();
    session.browser().navigate(Value("localhost/news"));
    session.persist();
    Value state = base::json::parse(read_text(session.state_path()));
    // A single history address outside the simulated site makes the stored state unacceptable,
    // although the JSON itself is well formed.
    state.as_map().find("browser")->as_map().set("history", parse(R"(["http://evil.example/"])"));
    const std::string foreign_text = base::json::dumps_canonical(state);
    write_text(session.state_path(), foreign_text);
    WpsWebSession foreign(dir / "web", web_record(3, 303, "[]"));
    EXPECT_TRUE(foreign.browser().history().empty());
    // The contents are compared as a multiset because the names of the set-aside files cannot be
    // predicted, and a text kept twice or lost would show.
    std::multiset<std::string> unusable = {foreign_text};
    // The texts stand for three kinds of damage: broken syntax, a missing address book, and mail
    // stored as a list instead of a map.
    for (const char* text : {"{broken", R"({"browser": {"home_url": "localhost/"}, "mail": {}})",
                             R"({"browser": {"home_url": "localhost/"}, "mail": [], "address_book": {}})"}) {
        write_text(session.state_path(), text);
        WpsWebSession fresh(dir / "web", web_record(3, 303, "[]"));
        EXPECT_TRUE(fresh.browser().history().empty()) << text;
        // Persisting writes a valid state file again, which the next round overwrites with its own
        // bad text.
        fresh.persist();
        unusable.insert(text);
    }
    // Every unusable file was set aside whole before the fresh models were persisted in its place.
    std::multiset<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(session.state_path().parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("session_state.json.corrupt-")) {
            // The part after the prefix is 32 characters long.
            EXPECT_EQ(name.size(), std::string("session_state.json.corrupt-").size() + 32) << name;
            kept.insert(read_text(entry.path()));
        }
    }
    EXPECT_EQ(kept, unusable);
    // With the state file gone the session starts fresh, and the browser itself refuses an address
    // outside the simulated site.
    std::filesystem::remove(session.state_path());
    EXPECT_THROW(WpsWebSession(dir / "web", web_record(3, 303, "[]")).browser().navigate(Value("example.com")),
                 base::ValueError);

    // The question's own home address is checked as well, and already during construction: the
    // https form is refused even though the host is localhost.
    Value foreign_site = web_record(4, 304, "[]");
    foreign_site.as_map().find("website")->as_map().set("home_url", Value("https://localhost/"));
    EXPECT_THROW(WpsWebSession(dir / "web", foreign_site), base::ValueError);
}

TEST_F(WebSession, OriginalEntriesAndRestores)
{
    WpsWebSession session = make("[]");
    const fs::path folder = session.extract_resources();
    const Value entries = session.original_entries();
    ASSERT_EQ(entries.items().size(), 4u);
    EXPECT_EQ(entries.items()[3].get("path")->as_text(), "m1.data");
    // One original is deleted together with its folder and another is overwritten, so the copy has
    // to recreate the folder and replace the changed content.
    fs::remove_all(folder / fs::path(u8"资料"));
    write_text(folder / "pic.JPG", "changed");
    // Four names are asked for but only two files are written. The folder name and m1.data, though
    // the latter is a listed entry, produce no file. Names match regardless of case, and the
    // restored file gets its original spelling.
    const std::vector<std::string> written =
        session.copy_original_entries({"资料\\说明.TXT", "PIC.jpg", "资料", "m1.data"});
    EXPECT_EQ(written.size(), 2u);
    EXPECT_TRUE(fs::exists(folder / fs::path(u8"资料") / fs::path(u8"说明.txt")));
    EXPECT_EQ(read_text(folder / "pic.JPG"), std::string(tiny_jpeg_bytes()));
    EXPECT_TRUE(session.copy_original_entries({"资料"}).empty());
}

TEST(TinyJpeg, HasTheJfifLayout)
{
    // A JPEG opens with the two-byte start marker and closes with the end marker. The JFIF
    // identifier begins at offset 6, after the start marker, the segment marker and the segment
    // length, two bytes each. Its length of 5 is passed explicitly because the identifier ends in
    // a null byte, which would otherwise be cut off.
    const std::string_view jpeg = tiny_jpeg_bytes();
    EXPECT_EQ(jpeg.size(), 517u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(6, 5), std::string_view("JFIF\0", 5));
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
}

} // namespace
} // namespace zedo::internet_tools
