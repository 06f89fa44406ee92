/*
 * Follows a message from the compose window into the session's mail model. Tests fill in the
 * fields, run commands by name and then read the sent or drafts folder, with scripted prompts
 * supplying files, numbers and decisions. The window keeps state between commands, such as its
 * draft id and its hidden bcc text, so the order of commands within a test matters.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "internet_tools/ui/wps_compose_window.h"
#include "session_fixture.h"

namespace zedo::internet_tools {
namespace {

namespace fs = std::filesystem;
using base::Value;
using namespace testing;

class ComposeWindow : public SessionTest<5> {
protected:
    int sent_calls = 0;

    // The prompts and the sent callback are set here and replace whatever the caller put in the
    // options; the other options pass through.
    WpsComposeWindow* open(ComposeOptions options = {})
    {
        options.prompts = &prompts;
        options.on_sent = [this] { ++sent_calls; };
        auto* window = new WpsComposeWindow(nullptr, session, options);
        // The tests hold the window in a unique_ptr. If closing also deleted it, it would be freed
        // twice, and checks made after closing would touch a dead object.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }

    const Value::Items& sent() { return session->mail().folder("sent")->items(); }
};

TEST_F(ComposeWindow, SendsNormalisedRecipientsAndTheHiddenBcc)
{
    std::unique_ptr<WpsComposeWindow> window(open());
    // Semicolons and commas both separate addresses, and the empty pieces between them are
    // dropped. Two recipients remain, in lower case.
    window->set_to(" Boss@X.cn ;; ,Team@x.cn ");
    window->execute_command("show_all_headers");
    window->bcc_field()->setText("Secret@x.cn");
    // The same command shows and hides the extra headers. Hiding the bcc field does not discard
    // its text, so the message still carries that recipient.
    window->execute_command("show_all_headers");
    EXPECT_FALSE(window->bcc_shown());
    window->set_subject("周报");
    window->set_body("本周完成");
    window->execute_command("priority_high");
    window->execute_command("send");
    ASSERT_EQ(sent().size(), 1u);
    const Value& message = sent()[0];
    EXPECT_EQ(message.get("to")->items().size(), 2u);
    EXPECT_EQ(message.get("to")->items()[0].as_text(), "boss@x.cn");
    EXPECT_EQ(message.get("bcc")->items()[0].as_text(), "secret@x.cn");
    EXPECT_EQ(message.get("priority")->as_text(), "high");
    EXPECT_EQ(message.get("from")->as_text(), "zedo");
    EXPECT_EQ(sent_calls, 1);
    EXPECT_EQ(prompts.last().text, "邮件已发送。");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ComposeWindow, MissingRecipientKeepsTheWindowAndSendingADraftRemovesIt)
{
    std::unique_ptr<WpsComposeWindow> window(open());
    window->show();
    window->set_subject("草稿");
    // The model's refusal is shown as an error and the window stays open, so what was typed is not
    // lost.
    window->execute_command("send");
    EXPECT_EQ(prompts.last().kind, "error");
    EXPECT_EQ(prompts.last().text, "recipient is required");
    EXPECT_TRUE(window->isVisible());
    window->execute_command("save");
    // The window remembers this id. Sending later uses it to remove the draft, so the message does
    // not stay in both folders.
    EXPECT_EQ(window->draft_id(), "draft-001");
    EXPECT_EQ(session->mail().folder("drafts")->items().size(), 1u);
    window->set_to("a@x.cn");
    window->execute_command("send");
    EXPECT_TRUE(session->mail().folder("drafts")->items().empty());
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(ComposeWindow, RepliesPresetFieldsAndCarryTheAnsweredId)
{
    session->mail().receive();
    // The message is copied out of the model, so the options do not depend on the pointer that
    // find_message returned.
    const Value answered = *session->mail().find_message("m1");
    ComposeOptions options;
    options.reply_to = answered;
    options.reply_all = true;
    std::unique_ptr<WpsComposeWindow> window(open(options));
    EXPECT_EQ(window->to_field()->text(), "teacher@example.com");
    EXPECT_EQ(window->cc_field()->text(), "me@example.com");
    EXPECT_EQ(window->subject_field()->text(), "Re: 作业");
    // The id of the answered message travels in the payload; scoring rules with a reply_to field
    // compare it.
    EXPECT_EQ(window->send_payload().get("reply_to")->as_text(), "m1");
}

TEST_F(ComposeWindow, ContactPicksIgnoreNumbersOutsideTheList)
{
    session->address_book().add_contact("甲", "a@x.cn");
    session->address_book().add_contact("乙", "b@x.cn");
    std::unique_ptr<WpsComposeWindow> window(open());
    window->set_to("b@x.cn");
    // With two contacts only 1 and 2 are valid, so 0, -1 and 3 are skipped. Number 2 is already in
    // the field and is not repeated; number 1 is appended after it. Full-width commas and
    // semicolons separate numbers as well as the ASCII comma.
    prompts.texts.push_back(std::string("0, -1, 3，2；1"));
    window->execute_command("contact");
    EXPECT_EQ(window->to_field()->text(), "b@x.cn; a@x.cn");
}

TEST_F(ComposeWindow, ClosingAsksOnlyWhenSomethingWasTyped)
{
    std::unique_ptr<WpsComposeWindow> untouched(open());
    untouched->show();
    untouched->close();
    EXPECT_TRUE(prompts.boxes.empty());

    std::unique_ptr<WpsComposeWindow> typed(open());
    typed->show();
    typed->set_body("  内容 ");
    // No answer is queued, so the prompt returns null.
    EXPECT_FALSE(typed->close()); // cancel keeps the window
    // A "yes" saves the text as a draft and lets the window close.
    prompts.yes_no.push_back(true);
    EXPECT_TRUE(typed->close());
    EXPECT_EQ(session->mail().folder("drafts")->items().size(), 1u);
}

TEST_F(ComposeWindow, AttachmentsComeFromTheCandidateFolderOnly)
{
    std::unique_ptr<WpsComposeWindow> window(open());
    const fs::path folder = session->candidate_folder();
    prompts.files.push_back(folder / "pic.JPG");
    window->execute_command("attachment");
    // The same file is chosen a second time, now as a picture. The attachment line lists it once,
    // while the body gains a placeholder for it.
    prompts.files.push_back(folder / "pic.JPG");
    window->execute_command("insert_picture");
    EXPECT_EQ(window->attachment_line(), "附件：pic.JPG");
    EXPECT_EQ(window->body()->toPlainText(), "[图片：pic.JPG]");
    // The choice is refused because of where the path lies; it sits beside the work folder instead
    // of inside the candidate folder.
    prompts.files.push_back(dir / "outside.txt");
    window->execute_command("attachment");
    EXPECT_EQ(prompts.last().text, "只能添加当前题考生文件夹中的文件。");

    prompts.texts.push_back(std::string("张三"));
    // The signature goes to the end of the body after a "-- " separator line and is also stored in
    // the mail settings as the default.
    window->execute_command("signature");
    EXPECT_TRUE(window->body()->toPlainText().endsWith("\n-- \n张三"));
    EXPECT_EQ(session->mail_settings().default_signature().get("name")->as_text(), "默认签名");
}

} // namespace
} // namespace zedo::internet_tools
