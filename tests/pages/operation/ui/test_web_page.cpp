/*
 * Exercises the WPS web-question page over two synthetic records: its texts, the toolbox windows,
 * the session kept on disk and the bank filter. Calling open_web loads the bank and shows a new
 * page over the same app_dir, so a test can delete the page and call it again to act out a
 * restart. What the student did must then come back from the state file and the candidate folder,
 * not from memory.
 */
#include <QLabel>
#include <QMenu>
#include <QTextEdit>

#include "internet_tools/bank_fixture.h"
#include "internet_tools/wps_web_session.h"
#include "page_fixture.h"
#include "pages/operation/basic_questions.h"
#include "pages/operation/ui/dialogs.h"
#include "pages/operation/ui/web_page.h"
#include "support/account_test_helpers.h"
#include "support/modal_answers.h"

namespace zedo::pages::testing {
namespace {

class WebQuestionPageTest : public OperationPageTest {
protected:
    WpsWebQuestionPage* open_web()
    {
        base::Value records = base::Value::list();
        for (int i = 1; i <= 2; ++i) {
            base::Value record = internet_tools::testing::web_record(i, 200 + i);
            // Only the second record loses its source text, so one bank covers both a question's
            // own source and the fallback.
            if (i == 2)
                record.as_map().set("source_text", base::Value(""));
            records.append(record);
        }
        use_wps_bank("web", records);
        web = WpsWebQuestionPage::create(&home, &home, home.runtime.subject, settings);
        // The fixture deletes the page through this pointer. After a test does so itself, the raw
        // pointer is stale until open_web runs again.
        page = web;
        web->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(web));
        return web;
    }

    WpsWebQuestionPage* web = nullptr;
};

TEST_F(WebQuestionPageTest, ShowsTheTasksAndInstallsTheSession)
{
    open_web();
    EXPECT_EQ(web->prompt_text()->toPlainText().toStdString(),
              "请根据题目要求，完成下列操作：\n\n1. 浏览新闻页并保存\n\n2. 回复邮件");
    EXPECT_EQ(web->hint_text_label()->text().toStdString(), WEB_QUESTION_HINT);
    EXPECT_EQ(web->source_text_label()->text().toStdString(), "合成题目");
    // The u8 prefix has the path read as UTF-8, whatever the platform's narrow encoding is.
    EXPECT_TRUE(fs::exists(web->current_web_session()->candidate_folder() / u8"资料" / u8"说明.txt"));
    EXPECT_TRUE(web->current_web_session()->candidate_folder().string().starts_with(
        (settings.app_dir / "workspace" / "wps_web").string()));
    web->_next_question(); // an empty source text falls back to session 77
    EXPECT_EQ(web->source_text_label()->text().toStdString(), "本题为第77次考试真题；最近一次考试时间为2026年3月。");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // the side panel lays the longer line out
    EXPECT_TRUE(zedo::testing::save_screenshot(web, "wps_web_question_page.png"));
}

TEST_F(WebQuestionPageTest, ToolboxOpensTheImitationWindowsOverOneSession)
{
    open_web();
    web->_open_toolbox_menu(web->toolbar_button("side:工具箱"));
    ASSERT_NE(web->toolbox_menu(), nullptr);
    const QList<QAction*> actions = web->toolbox_menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text().toStdString(), "Outlook Express");
    EXPECT_EQ(actions[1]->text().toStdString(), "Internet Explorer");
    web->toolbox_menu()->close();
    // Kept for comparison: two browsers are separate windows, yet opening them must not replace
    // the session they share.
    const auto session = web->current_web_session();
    QWidget* first = web->_open_browser();
    QWidget* second = web->_open_browser();
    EXPECT_NE(first, second);
    EXPECT_EQ(web->current_web_session(), session);
    EXPECT_NE(web->_open_outlook(), nullptr);
}

TEST_F(WebQuestionPageTest, TheRecordedStateOutlivesShowingsAndPagesAndAnUnreadableOneIsSetAside)
{
    open_web();
    // Gives the history one entry, which persist writes out. The reopened page is later expected
    // to find exactly that entry.
    web->current_web_session()->browser().navigate(base::Value("localhost/news"));
    web->current_web_session()->persist();
    // Both paths are copied out now, because they are still needed after the page that supplied
    // them is deleted.
    const fs::path state = web->current_web_session()->state_path();
    const fs::path saved = web->current_web_session()->candidate_folder() / "mine.txt";
    zedo::testing::write_file_text(saved, "work");
    const std::string recorded = zedo::testing::file_bytes(state);
    web->_next_question();
    web->_previous_question();
    // Moving away and back leaves the state byte for byte the same, unlike the basic-operation
    // page, which reinstalls its question.
    EXPECT_EQ(zedo::testing::file_bytes(state), recorded);

    // A new page over the same workspace continues the question where the student stopped.
    delete page.data();
    open_web();
    EXPECT_EQ(web->current_web_session()->browser().history().size(), 1u);
    EXPECT_EQ(zedo::testing::file_bytes(state), recorded);
    EXPECT_TRUE(fs::exists(saved));

    // A state that does not read is kept beside the question, which then starts over.
    delete page.data();
    // Cut off in the middle of an object, so it cannot be parsed.
    zedo::testing::write_file_text(state, "{\"browser\": ");
    open_web();
    EXPECT_TRUE(web->current_web_session()->browser().history().empty());
    // Starting over also clears the student's files from the candidate folder.
    EXPECT_FALSE(fs::exists(saved));
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(state.parent_path())) {
        // Matched by its beginning only, as the rest of the name is not fixed here.
        if (entry.path().filename().string().starts_with("session_state.json.corrupt-"))
            kept.push_back(zedo::testing::file_bytes(entry.path()));
    }
    // Exactly one copy is kept, with the unreadable bytes unchanged.
    EXPECT_EQ(kept, std::vector<std::string>{"{\"browser\": "});
    EXPECT_NE(zedo::testing::file_bytes(state), "{\"browser\": ");
}

TEST_F(WebQuestionPageTest, SessionFilterFindsNoInternetQuestion)
{
    open_web();
    web->_open_question_bank_filter();
    auto* filter = qobject_cast<OperationBankFilter*>(web->bank_filter_window());
    ASSERT_NE(filter, nullptr);
    filter->set_mode(BankFilterMode::recent1);
    // The second question displays session 77 as its fallback source, but that text does not count
    // as a session for the filter.
    EXPECT_FALSE(filter->confirm()); // the questions carry no exam sessions: the list stays
    EXPECT_EQ(web->question_bank().size(), 2u);
}

} // namespace
} // namespace zedo::pages::testing
