// The choice section offscreen on a catalogue exam bound by the real start: answers and marks by pointer,
// navigation by the bands, the end of the section handing control back, and the deadline handing the exam in
// (retried 30 s later when the hand-in fails).

#include <QApplication>
#include <QMessageBox>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python_bank_fixture.h"
#include "mock_exam/python_paper.h"
#include "mock_exam/ui/choice_page.h"
#include "support/box_catcher.h"
#include "support/temp_dir.h"
#include "support/timer_wait.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

class ChoicePage : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    double clock = wall_clock_seconds();
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"phone", "13700000000"}, {"nickname", "小红"}}};
    const Value subject{base::Map{{"code", "30"}, {"name", "模拟科目"}}};
    Value config;

    void SetUp() override
    {
        config = python_exam_config(Value());
        config.as_map().set("_subject_runtime_catalog", testing::python_catalog());
        config.as_map().set("_mock_exam_candidate_root", (dir / "candidates").string());
        ensure_exam_deadline(config, clock);
        ExamStartContext context;
        context.repository = &repo;
        context.user = user;
        context.subject_code = "30";
        context.now = [this] { return clock; };
        context.random = seeded_random(3);
        bind_exam_start(config, context);
    }

    ChoiceExamPage* open(ChoiceExamPage::Callbacks callbacks)
    {
        auto* page = new ChoiceExamPage(nullptr, user, subject, config, repo, std::move(callbacks),
                                        [this] { return clock; });
        page->show();
        page->resize(1280, 720);
        QApplication::processEvents();
        page->redraw();
        return page;
    }

    static void click(ChoiceExamPage& page, double x, double y)
    {
        QTest::mouseClick(page.canvas(), Qt::LeftButton, {}, page.design_to_canvas(x, y));
    }

    static void choose(ChoiceExamPage& page, const std::string& key)
    {
        const auto point = page.option_point(key);
        ASSERT_TRUE(point) << key;
        QTest::mouseClick(page.question_canvas(), Qt::LeftButton, {}, *point);
    }

    static bool has_text(const ui_kit::Canvas& canvas, const std::string& text)
    {
        for (const auto& item : canvas.items())
            if (item.kind == ui_kit::ItemKind::Text && item.options.text == text)
                return true;
        return false;
    }
};

TEST_F(ChoicePage, AnswerMarkNavigateAndFinish)
{
    bool finished = false;
    QPointer<ChoiceExamPage> page = open({[&] { finished = true; }, {}, {}, [](std::int64_t unanswered) {
                                              EXPECT_EQ(unanswered, 38);
                                              return true;
                                          }, {}});
    const std::string id = page->session().attempt_id();
    choose(*page, "C");
    EXPECT_FALSE(page->question_canvas()->find_withtag("chosen").empty());
    click(*page, 1560, 20); // mark
    EXPECT_TRUE(has_text(*page->canvas(), "取消标记"));
    click(*page, 150, 60); // next in the navigation band
    EXPECT_EQ(page->session().current_index(), 1);
    choose(*page, "A");
    click(*page, 5 * 36 + 10, 1055); // number 6 in the strip
    EXPECT_EQ(page->session().current_index(), 5);
    click(*page, 1455, 1055); // index 40 is beyond the 40 questions: nothing
    EXPECT_EQ(page->session().current_index(), 5);
    click(*page, 1750, 1055); // previous in the bottom band
    EXPECT_EQ(page->session().current_index(), 4);
    EXPECT_TRUE(has_text(*page->canvas(), "考生：小红   准考证号：1163386350592016"));

    const Value answers = repo.load_answers(id);
    EXPECT_EQ(answers.as_map().size(), 2u);
    EXPECT_EQ(repo.load_marks(id).size(), 1u);
    EXPECT_EQ(repo.load_attempt(id)->get("current_index")->as_int64(), 4);

    click(*page, 1850, 20); // hand in the choice section
    EXPECT_TRUE(finished);
    const auto attempt = repo.load_attempt(id);
    EXPECT_EQ(mock_exam::member_text(*attempt, "choice_status"), "submitted");
    EXPECT_EQ(mock_exam::member_text(*attempt, "stage"), "operation");
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
}

TEST_F(ChoicePage, DeadlineHandsInAndRetriesAFailedHandIn)
{
    int asked = 0;
    bool home = false;
    bool outcome = false;
    QPointer<ChoiceExamPage> page = open({{}, [&] {
                                              ++asked;
                                              return outcome;
                                          },
                                          [&] { home = true; }, {}, {}});
    choose(*page, "B");
    clock = member_number(config.get("_mock_exam_deadline_at")) + 1;
    page->tick();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(page->expired());       // the failed hand-in leaves the page as it was
    EXPECT_EQ(page->timer().interval(), 30000);
    EXPECT_TRUE(page->timer().isActive());
    choose(*page, "D");                   // answers are still taken before the deadline-bound retry
    outcome = true;
    zedo::testing::BoxCatcher box;
    box.arm();
    page->tick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(box.text.toStdString(), "考试时间已结束，系统已自动交卷。");
    EXPECT_TRUE(home);
}

TEST_F(ChoicePage, AHandInInProgressLocksTheWindow)
{
    QPointer<ChoiceExamPage> page = open({});
    config.as_map().set("_mock_exam_submission_in_progress", true);
    choose(*page, "A");
    click(*page, 1560, 20);
    click(*page, 150, 60);
    EXPECT_EQ(page->session().current_index(), 0);
    EXPECT_TRUE(repo.load_answers(page->session().attempt_id()).as_map().empty());
    EXPECT_TRUE(repo.load_marks(page->session().attempt_id()).empty());
    delete page.data();
}

} // namespace
} // namespace zedo::mock_exam
