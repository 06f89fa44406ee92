// The office pages opened from the real homes on the demo content and worked through to their score reports: the
// application's own start-up (loaders, pages and home configurations registered as the program does) on a copy
// of content/demo, a click on the subject in the selector, the page button of the home, "抽取资源", the
// candidate file replaced by a prepared answer, "总评分" and the report window.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/app_startup.h"
#include "app/office_pages_start.h"
#include "base/record_text.h"
#include "pages/office/ui/reference_score_window.h"
#include "pages/office/ui/score_window.h"
#include "pages/office/ui/sheet_pages.h"
#include "pages/office/ui/word_pages.h"
#include "pages/operation/ui/dialogs.h"
#include "shell/signed_in_state.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/control_events.h"
#include "support/modal_answers.h"
#include "support/started_selector.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/pill_button.h"
#include "wps_spreadsheet_scoring/session/operation_question_session.h"

namespace zedo::app {
namespace {

namespace fs = std::filesystem;

const fs::path DEMO = ZEDO_CONTENT_DEMO;

template <class Window> Window* open_window()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

/// One selector for the whole suite, started as the program starts it over a copy of the demo content, with a
/// signed-in account and no content update (the homes open the content root itself).
class OfficePagesFromTheHome : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work = new zedo::testing::TempDir();
        fs::copy(DEMO, work->path() / "root", fs::copy_options::recursive);
        setenv("KARVO_ZEDO_CONTENT_ROOT", (work->path() / "root").c_str(), 1);
        for (const char* name : {"LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            setenv(name, (work->path() / "user").c_str(), 1);
        selector = zedo::testing::start_selector("演示").release();
    }

    static void TearDownTestSuite()
    {
        delete selector;
        delete work;
    }

    /// Clicks the subject in the selector and returns its home once it is shown.
    shell::SubjectHomeShell* open_home(const std::string& code)
    {
        home = zedo::testing::open_home(*selector, code);
        return home.data();
    }

    /// Opens the home's "全真题库" button, moves to question `index`, extracts its materials, copies `answer` of
    /// the content over the candidate file and asks for the total score; returns the page and its report.
    std::pair<pages::WpsOfficeOperationQuestionPage*, QWidget*>
    score_answer(const std::string& button, int index, const std::string& internal_id, const fs::path& answer)
    {
        QTest::mouseClick(home->feature_button("全真题库", button), Qt::LeftButton);
        auto* page = open_window<pages::WpsOfficeOperationQuestionPage>();
        if (page == nullptr)
            return {};
        EXPECT_FALSE(home->isVisible());
        for (int i = 0; i < index; ++i)
            page->_next_question();
        EXPECT_EQ(base::member_text(page->_current_question(), "internal_id"), internal_id);
        zedo::testing::ModalAnswers boxes;
        QTest::mouseClick(page->toolbar_button("side:抽取资源"), Qt::LeftButton);
        EXPECT_TRUE(boxes.wait_for_boxes(1));
        EXPECT_TRUE(boxes.last_box().starts_with("抽取资源|抽取资源成功")) << boxes.last_box();
        const fs::path candidate = page->_current_wps_session().candidate_file_path();
        EXPECT_TRUE(fs::is_regular_file(candidate)) << candidate;
        zedo::testing::copy_over(work->path() / "root" / answer, candidate);
        QTest::mouseClick(page->toolbar_button("side:总评分"), Qt::LeftButton);
        QWidget* report = open_window<pages::OfficeScoreWindow>();
        return {page, report != nullptr ? report : open_window<pages::OfficeReferenceScoreWindow>()};
    }

    void TearDown() override
    {
        std::vector<QPointer<QWidget>> closed;
        if (auto* report = open_window<pages::OfficeScoreWindow>())
            closed.emplace_back(report)->close();
        if (auto* report = open_window<pages::OfficeReferenceScoreWindow>())
            closed.emplace_back(report)->close();
        if (auto* page = open_window<pages::WpsOfficeOperationQuestionPage>())
            closed.emplace_back(page)->close();
        EXPECT_TRUE(zedo::testing::wait_until([&] {
            return std::all_of(closed.begin(), closed.end(),
                               [](const QPointer<QWidget>& window) { return window.isNull(); });
        })) << "the closed windows delete themselves";
        if (home.isNull())
            return;
        EXPECT_TRUE(home->isVisible()) << "closing the page brings its home back";
        home->_return_to_selector();
        EXPECT_TRUE(zedo::testing::wait_until([this] { return home.isNull(); }));
    }

    static inline zedo::testing::TempDir* work = nullptr;
    static inline shell::SubjectSelectorApp* selector = nullptr;
    QPointer<shell::SubjectHomeShell> home;
};

TEST_F(OfficePagesFromTheHome, AWpsWordAnswerMissingOneStepLosesItsPoints)
{
    ASSERT_NE(open_home("14"), nullptr);
    // The student's saved document: title text, font and alignment done, the bold face forgotten.
    const auto [page, window] = score_answer("WPS文字", 2, "7225", "assets/wps_word/Q003/step1_answer/WPS.docx");
    auto* report = qobject_cast<pages::OfficeScoreWindow*>(window);
    ASSERT_NE(report, nullptr);
    EXPECT_NE(qobject_cast<pages::WpsWordQuestionPage*>(page), nullptr);
    ASSERT_EQ(page->question_bank().size(), 20u);
    EXPECT_EQ(report->ring_texts(), (std::pair<std::string, std::string>{"15", "/ 25 分"}));
    EXPECT_EQ(report->filter_texts(), (std::vector<std::string>{"全部 4", "正确 3", "错误 1", "未完成 0"}));
    EXPECT_EQ(page->question_states()[2], "wrong");
    QTest::mouseClick(report->filter_button("wrong"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(report->active_filter(), "wrong");
    // The row keeps its number in the whole report when a filter shows it alone.
    EXPECT_EQ(report->detail_title()->text().toStdString(), "第4项 · 标题加粗");
}

// The full-score answer that ships with each question scores its whole total on the page that the home opens:
// in the "评分" report of the WPS pages, in the reference grid of the MS pages.
struct FullAnswerCase {
    const char* subject;
    const char* button;
    const char* internal_id;
    const char* answer;
    const char* page_class;
    std::pair<std::string, std::string> ring; ///< empty for the reference grid
    const char* heading;                      ///< the reference grid's heading
};

TEST_F(OfficePagesFromTheHome, FullAnswersScoreTheirTotal)
{
    const FullAnswerCase cases[] = {
        {"14", "WPS演示", "14301", "assets/wps_presentation/Q001/full_answer/WPP.pptx",
         "zedo::pages::WpsPresentationQuestionPage", {"15", "/ 15 分"}, ""},
        {"14", "WPS表格", "90001", "assets/wps_spreadsheet/Q001/full_answer/ET.xlsx",
         "zedo::pages::WpsSpreadsheetQuestionPage", {"20", "/ 20 分"}, ""},
        {"15", "字处理", "15101", "assets/ms_word/Q001/answer/WORD.docx", "zedo::pages::MsWordQuestionPage", {},
         "评分结束。本题满分25.0分，考生得分25分"},
    };
    for (const FullAnswerCase& c : cases) {
        SCOPED_TRACE(std::string(c.subject) + " " + c.button);
        ASSERT_NE(open_home(c.subject), nullptr);
        const auto [page, window] = score_answer(c.button, 0, c.internal_id, c.answer);
        ASSERT_NE(window, nullptr);
        EXPECT_STREQ(page->metaObject()->className(), c.page_class);
        EXPECT_EQ(page->question_states()[0], "correct");
        if (auto* report = qobject_cast<pages::OfficeScoreWindow*>(window)) {
            EXPECT_EQ(report->ring_texts(), c.ring);
            const std::vector<std::string> filters = report->filter_texts();
            ASSERT_EQ(filters.size(), 4u);
            EXPECT_EQ(filters[2], "错误 0");
            EXPECT_EQ(filters[3], "未完成 0");
        } else {
            auto* grid = qobject_cast<pages::OfficeReferenceScoreWindow*>(window);
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->heading()->text().toStdString(), c.heading);
        }
        TearDown();
    }
}

TEST_F(OfficePagesFromTheHome, TheMsWordPageOfSubject15FiltersItsBankBySession)
{
    ASSERT_NE(open_home("15"), nullptr);
    QTest::mouseClick(home->feature_button("全真题库", "字处理"), Qt::LeftButton);
    auto* page = open_window<pages::MsWordQuestionPage>();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->toolbar_button("题库"), Qt::LeftButton);
    auto* filter = open_window<pages::OperationBankFilter>();
    ASSERT_NE(filter, nullptr);
    // The sessions offered, newest first; only session 77 holds the demo's MS Word questions.
    ASSERT_FALSE(filter->session_boxes().empty());
    EXPECT_EQ(filter->session_boxes().front()->text(), QStringLiteral("第77次（2026年3月）"));
    filter->tick(77);
    EXPECT_TRUE(filter->confirm());
    EXPECT_EQ(page->question_bank().size(), 28u);
}

// The demo run's scoring meets a question it cannot score (a link planted in its candidate folder): it says which
// question and why, and throws nothing out of the event loop's callback.
TEST_F(OfficePagesFromTheHome, TheDemoScoringOfAQuestionThatCannotBeScoredSaysWhy)
{
    ASSERT_NE(open_home("14"), nullptr);
    QTest::mouseClick(home->feature_button("全真题库", "WPS表格"), Qt::LeftButton);
    auto* page = open_window<pages::WpsSpreadsheetQuestionPage>();
    ASSERT_NE(page, nullptr);
    const fs::path folder = page->_current_wps_session().candidate_file_path().parent_path();
    fs::create_directories(folder);
    ZEDO_REQUIRE_SYMLINKS();
    zedo::testing::make_symlink(work->path(), folder / "evil");
    DemoScore score;
    EXPECT_NO_THROW(score = score_office_page_for_demo(page));
    EXPECT_EQ(score.report, nullptr);
    EXPECT_TRUE(score.failure.starts_with("question 90001: ")) << score.failure;
    EXPECT_NE(score.failure.find("evil"), std::string::npos) << score.failure;
    EXPECT_EQ(open_window<pages::OfficeScoreWindow>(), nullptr);
    fs::remove(folder / "evil");

    // The same page with nothing planted scores to its report.
    score = score_office_page_for_demo(page);
    EXPECT_TRUE(score.failure.empty()) << score.failure;
    EXPECT_NE(score.report, nullptr);
}

} // namespace
} // namespace zedo::app
