/*
 * Drives the mail window through its command names and checks both what the window shows and what
 * the session's mail store holds. The window asks its questions through a scripted prompts object,
 * so a test queues answers in prompts.texts or prompts.files before the command that uses them and
 * reads the latest message with prompts.last(). Some steps change the store directly, and the
 * window shows those changes once a folder is chosen or refresh() is called.
 */
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "internet_tools/ui/classic_dialogs.h"
#include "internet_tools/ui/wps_compose_window.h"
#include "internet_tools/ui/wps_outlook_window.h"
#include "session_fixture.h"

namespace zedo::internet_tools {
namespace {

namespace fs = std::filesystem;
using base::Value;
using namespace testing;

class OutlookWindow : public SessionTest<7> {
protected:
    std::unique_ptr<WpsOutlookWindow> window;

    void SetUp() override
    {
        SessionTest::SetUp();
        // The window borrows the prompts object by address. As a member of the derived fixture it
        // is destroyed before the members of the base.
        window = std::make_unique<WpsOutlookWindow>(nullptr, session, &prompts);
    }
};

TEST_F(OutlookWindow, ReceivesOnceAndMarksInboxMessagesRead)
{
    EXPECT_EQ(window->folder_label("inbox"), "收件箱");
    window->execute_command("send_receive_all");
    EXPECT_EQ(prompts.last().text, "共接收新邮件 1 封。");
    // The first receive brought in the only waiting message, so a second one must report 0 and
    // leave the list with a single row.
    window->execute_command("receive_all");
    EXPECT_EQ(prompts.last().text, "共接收新邮件 0 封。");
    EXPECT_EQ(window->folder_label("inbox"), "收件箱(1)");
    EXPECT_EQ(window->cell(0, 0), "√");
    EXPECT_EQ(window->status_text(), "1 封邮件，1 封未读");
    window->select_message("m1");
    EXPECT_EQ(window->cell(0, 0), "");
    EXPECT_TRUE(window->preview_text().endsWith("附件：Plan.TXT"));
    // A second session on the same folder sees only what was stored, so selecting the message must
    // already have saved its read flag.
    WpsWebSession reopened(dir / "web", web_record(7, 707));
    EXPECT_TRUE(reopened.mail().find_message("m1")->get("read")->as_bool());
}

TEST_F(OutlookWindow, CustomFoldersKeepMessagesUnreadAndRefuseBadRenames)
{
    window->execute_command("receive_all");
    // The padding must be trimmed: the folder is then found as "作业" without the spaces.
    prompts.texts.push_back(std::string("  作业  "));
    window->execute_command("new_folder");
    EXPECT_EQ(window->folder_label("作业"), "作业");
    prompts.texts.push_back(std::string("其他"));
    window->execute_command("new_folder");
    window->select_message("m1");
    // Selecting m1 in the inbox marked it read, so the flag is set back before the move. In the
    // user's own folder, selecting it again must leave it unread.
    session->mail().mark_unread("m1");
    prompts.texts.push_back(std::string("作业"));
    window->execute_command("move_to");
    window->choose_folder("作业");
    ASSERT_EQ(window->listed_ids(), std::vector<std::string>{"m1"});
    window->select_message("m1");
    EXPECT_EQ(window->cell(0, 0), "√");
    EXPECT_FALSE(session->mail().find_message("m1")->get("read")->as_bool());

    // "其他" already exists, so the rename is refused and the current folder keeps its name.
    prompts.texts.push_back(std::string("其他"));
    window->execute_command("rename_folder");
    EXPECT_EQ(prompts.last().text, "invalid folder rename");
    EXPECT_EQ(window->current_folder(), "作业");

    window->choose_folder("inbox");
    window->execute_command("rename_folder");
    EXPECT_EQ(prompts.last().text, "只能重命名用户创建的文件夹。");
}

TEST_F(OutlookWindow, MovingToDeletedKeepsNoOriginAndDeletingThereIsFinal)
{
    window->execute_command("receive_all");
    window->select_message("m1");
    prompts.texts.push_back(std::string("deleted"));
    window->execute_command("move_to");
    // A move by hand records no folder of origin: get() gives null for the absent key.
    EXPECT_EQ(session->mail().find_message("m1")->get("deleted_from"), nullptr);
    window->choose_folder("deleted");
    window->select_message("m1");
    window->execute_command("delete");
    EXPECT_EQ(session->mail().find_message("m1"), nullptr);
}

TEST_F(OutlookWindow, SentFolderListsRecipientsAndAttachmentsStayInside)
{
    session->mail().send(parse(R"({"to": ["a@x.cn", "b@x.cn"], "subject": "s"})"));
    window->choose_folder("sent");
    EXPECT_EQ(window->cell(0, 1), "a@x.cn; b@x.cn");

    window->choose_folder("inbox");
    window->execute_command("receive_all");
    window->select_message("m1");
    prompts.files.push_back(dir / "outside.txt");
    window->execute_command("save_attachments");
    // Comparing rfind from position 0 with 0 is a prefix test, so the message may go on after this
    // sentence.
    EXPECT_EQ(prompts.last().text.rfind("附件必须保存到当前题考生文件夹。", 0), 0u);
    EXPECT_TRUE(session->saved_attachments().empty());
    prompts.files.push_back(session->candidate_folder() / "sub" / "plan.txt");
    window->execute_command("save_attachments");
    // The saved file is recorded by its path relative to the candidate folder, with a backslash as
    // separator.
    EXPECT_NE(session->saved_attachments().find("sub\\plan.txt"), nullptr);

    window->execute_command("reply_all");
    auto* compose = window->findChild<WpsComposeWindow*>();
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->send_payload().get("reply_to")->as_text(), "m1");
}

TEST_F(OutlookWindow, ExportImportAndRules)
{
    window->execute_command("receive_all");
    const fs::path file = session->candidate_folder() / "box.json";
    prompts.files.push_back(file);
    window->execute_command("export");
    session->mail().remove("m1");
    prompts.files.push_back(file);
    window->execute_command("import");
    EXPECT_NE(session->mail().find_message("m1"), nullptr);
    // Neither remove() nor the import may leave a copy in the deleted folder.
    EXPECT_EQ(session->mail().folder("deleted")->items().size(), 0u);

    session->mail().create_folder("老师");
    session->mail().rules() = parse(R"([{"contains": "teacher", "folder": "老师"}])");
    EXPECT_EQ(session->mail().apply_rules(), 1u);
    // The rule moved m1 in the store behind the window's back, so the list is rebuilt before it is
    // read.
    window->refresh();
    EXPECT_TRUE(window->listed_ids().empty());
    window->execute_command("text_size");
    const auto texts = window->findChildren<ClassicTextWindow*>();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.back()->text_area()->toPlainText().startsWith("命令：text_size\n\n"));
}

} // namespace
} // namespace zedo::internet_tools
