// The WPS Writer page opened from a subject-14 home over the demo's Word bank, worked through to its score
// report: the path a student takes from the home to a scored document.

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/office_pages_start.h"
#include "base/json.h"
#include "base/record_text.h"
#include "ui_kit/ui/pill_button.h"
#include "pages/ui/office_score_window.h"
#include "pages/ui/office_word_pages.h"
#include "shell/home_configs.h"
#include "shell/subject_bank_loaders.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/modal_answers.h"
#include "support/offline_selector.h"
#include "support/temp_dir.h"
#include "wps_spreadsheet_scoring/operation_question_session.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;
using base::Value;

const fs::path DEMO = ZEDO_CONTENT_DEMO;

/// The subject-14 resources of the demo: its choice bank and Word bank through their real loaders. The
/// spreadsheet, presentation and chapter banks of subject 14 are not part of the demo content yet, so they stay
/// empty here instead of failing the whole load.
Value subject14_resources()
{
    const shell::SubjectBankLayout* layout = shell::subject_bank_layout("14");
    Value banks = Value::map();
    for (const shell::BankSource& source : layout->operations) {
        if (source.key == "word")
            banks.as_map()["word"] = shell::load_bank(source, "14", DEMO, Value::map(), true);
    }
    base::Map resources;
    resources.set("content_root", DEMO.string());
    resources.set("choice_bank", shell::load_bank(layout->choice, "14", DEMO, Value::map(), false));
    resources.set("operation_banks", banks);
    resources.set("chapter_banks", Value::map());
    return Value(std::move(resources));
}

template <class Window> Window* open_window()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

TEST(OfficePagesStartTest, AWordAnswerOfTheDemoIsScoredFromTheHome)
{
    testing::TempDir dir;
    register_office_pages(dir.path());
    shell::SubjectSelectorApp selector(zedo::testing::offline_selector_setup(dir.path()));

    shell::SubjectRuntimeContext runtime;
    runtime.code = "14";
    runtime.subject = {"14", "一级WPS", "一级", false, ""};
    runtime.profile = shell::subject_profile_for("14");
    runtime.home_config = shell::home_config_for_subject("14");
    runtime.resources = subject14_resources();
    shell::SubjectHomeShell* home = shell::create_subject_home(&selector, std::move(runtime));
    home->show();
    QTest::mouseClick(home->feature_button("全真题库", "WPS文字"), Qt::LeftButton);
    auto* page = open_window<pages::WpsWordQuestionPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(home->isVisible());
    ASSERT_EQ(page->question_bank().size(), 20u);

    page->_next_question();
    page->_next_question();
    EXPECT_EQ(base::member_text(page->_current_question(), "internal_id"), "7225");
    zedo::testing::ModalAnswers boxes;
    QTest::mouseClick(page->toolbar_button("side:抽取资源"), Qt::LeftButton);
    QTest::qWait(60);
    EXPECT_TRUE(boxes.last_box().starts_with("抽取资源|抽取资源成功")) << boxes.last_box();

    // The student's saved document: title text, font and alignment done, the bold face forgotten.
    const fs::path candidate = page->_current_wps_session().candidate_file_path();
    fs::copy_file(DEMO / "assets/wps_word/Q003/step1_answer/WPS.docx", candidate,
                  fs::copy_options::overwrite_existing);
    QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
    auto* report = open_window<pages::OfficeScoreWindow>();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->ring_texts(), (std::pair<std::string, std::string>{"15", "/ 25 分"}));
    EXPECT_EQ(report->filter_texts(), (std::vector<std::string>{"全部 4", "正确 3", "错误 1", "未完成 0"}));
    EXPECT_EQ(page->question_states()[2], "wrong");
    QTest::mouseClick(report->filter_button("wrong"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(report->active_filter(), "wrong");
    EXPECT_EQ(report->filter_texts(), (std::vector<std::string>{"全部 4", "正确 3", "错误 1", "未完成 0"}));
    EXPECT_EQ(report->detail_title()->text().toStdString(), "第—项 · 标题加粗");
    report->close();
    page->close();
    QTest::qWait(60);
    EXPECT_TRUE(home->isVisible());
    delete home;
}

} // namespace
} // namespace zedo::app
