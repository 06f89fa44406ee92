// The exam-room controller offscreen: a catalogue exam bound on the worker, the choice section entered once
// and left again, the deadline handing the exam in exactly once, a failed hand-in that keeps the attempt, an
// Office exam whose tabs open their sections, and the Python kind refused before anything starts.

#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office_bank_fixture.h"
#include "mock_exam/office_paper.h"
#include "mock_exam/python_bank_fixture.h"
#include "mock_exam/python_paper.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/control_page.h"
#include "support/box_catcher.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

class ControlPage : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    double clock = wall_clock_seconds();
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"phone", "13600000000"}}};
    QWidget home;
    std::vector<bool> submitted;
    std::string submit_state = "finish";
    std::vector<std::int64_t> operations;

    Value catalogue_config()
    {
        Value config = python_exam_config(Value());
        config.as_map().set("_subject_runtime_catalog", testing::python_catalog());
        config.as_map().set("_mock_exam_candidate_root", (dir / "candidates").string());
        config.as_map().set("_subject_content_root", (dir / "content").string());
        return config;
    }

    std::unique_ptr<MockExamControlPage> start(const char* code, Value& config)
    {
        MockExamControlPage::Hooks hooks;
        hooks.submit = [this](MockExamControlPage&, bool automatic) {
            submitted.push_back(automatic);
            return submit_state;
        };
        hooks.open_operation = [this](MockExamControlPage&, std::int64_t index) {
            operations.push_back(index);
            return true;
        };
        hooks.confirm = [](const std::string&) { return true; };
        home.show();
        auto page = std::make_unique<MockExamControlPage>(&home, user, Value(base::Map{{"code", code}}), config,
                                                          repo, hooks, [this] { return clock; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->mode() == "control" || page->closed(); }, 20000));
        return page;
    }

    static bool has_text(const ui_kit::Canvas* canvas, const std::string& text)
    {
        for (const auto& item : canvas->items())
            if (item.kind == ui_kit::ItemKind::Text && item.options.text == text)
                return true;
        return false;
    }

    static void click(ui_kit::Canvas* canvas, double x, double y, double width, double height)
    {
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          QPoint(static_cast<int>(x * canvas->width() / width),
                                 static_cast<int>(y * canvas->height() / height)));
    }
};

TEST_F(ControlPage, CatalogueExamFromStartToAutomaticHandIn)
{
    Value config = catalogue_config();
    auto page = start("30", config);
    ASSERT_EQ(page->mode(), "control");
    EXPECT_FALSE(home.isVisible());
    EXPECT_TRUE(page->controller_window()->isVisible());
    EXPECT_TRUE(has_text(page->strip_canvas(), "120:00"));
    const std::string id = mock_exam::member_text(config, "_mock_exam_attempt_id");

    click(page->canvas(), 375, 190, 750, 450); // the start button enters the choice section
    ASSERT_EQ(page->mode(), "choice");
    ChoiceExamPage* choice = page->choice_page();
    ASSERT_TRUE(choice);
    EXPECT_FALSE(page->controller_window()->isVisible());
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "choice_status"), "in_progress");
    choice->session().choose("A");
    choice->click_design(1850, 20); // end the choice section
    EXPECT_EQ(page->mode(), "control");
    EXPECT_TRUE(page->controller_window()->isVisible());

    zedo::testing::BoxCatcher once;
    once.arm();
    page->request_choice();
    EXPECT_EQ(once.text.toStdString(), "选择题部分已提交作答，不能再次进入！");
    EXPECT_EQ(page->mode(), "control");

    click(page->canvas(), 100, 20, 750, 450); // the first operation tab
    EXPECT_EQ(operations, std::vector<std::int64_t>{0});
    EXPECT_EQ(page->mode(), "operation");
    EXPECT_TRUE(page->operation_return_choice());

    clock = member_number(config.get("_mock_exam_deadline_at")) + 0.5;
    zedo::testing::BoxCatcher done;
    done.arm();
    page->tick();
    EXPECT_EQ(submitted, std::vector<bool>{true});
    EXPECT_EQ(done.text.toStdString(), "考试时间已结束，系统已自动交卷。");
    EXPECT_TRUE(page->closed());
    EXPECT_TRUE(home.isVisible());
    page->tick();
    EXPECT_EQ(submitted.size(), 1u);
}

TEST_F(ControlPage, FailedAutomaticHandInSaysSoAndKeepsTheAttempt)
{
    Value config = catalogue_config();
    auto page = start("30", config);
    submit_state = "error";
    clock = member_number(config.get("_mock_exam_deadline_at")) + 1;
    zedo::testing::BoxCatcher box;
    box.arm();
    page->tick();
    EXPECT_EQ(box.text.toStdString().rfind("自动交卷失败：error", 0), 0u) << box.text.toStdString();
    const auto attempt = repo.load_attempt(mock_exam::member_text(config, "_mock_exam_attempt_id"));
    ASSERT_TRUE(attempt);
    const std::string status = mock_exam::member_text(*attempt, "status");
    EXPECT_TRUE(status == "in_progress" || status == "expired") << status;
    EXPECT_TRUE(page->closed());
}

TEST_F(ControlPage, OfficeTabsOpenTheirSections)
{
    Value config = testing::office_config("14");
    config.as_map().set("_mock_exam_prebuilt_paper",
                        draw_wps_mock_exam(config, seeded_random(2), testing::loaders()));
    auto page = start("14", config);
    ASSERT_EQ(page->mode(), "control") << mock_exam::member_text(config, "_mock_exam_attempt_id");
    ASSERT_EQ(page->tab_targets().size(), 6u);
    EXPECT_TRUE(has_text(page->canvas(), "选择题部分不单独计时。"));
    click(page->canvas(), 300, 20, 750, 450); // the fourth tab opens its operation window at once
    EXPECT_EQ(operations, std::vector<std::int64_t>{*page->tab_targets()[3].operation_index});
    EXPECT_TRUE(page->operation_return_choice());
    click(page->canvas(), 40, 20, 750, 450); // the choice tab
    EXPECT_EQ(page->mode(), "choice");
    ASSERT_TRUE(page->choice_page());
    EXPECT_EQ(page->choice_page()->session().item_count(), 20);
    delete page->choice_page();
}

TEST_F(ControlPage, PythonKindIsRefusedBeforeItStarts)
{
    Value config = python_exam_config(Value());
    zedo::testing::BoxCatcher box;
    box.arm();
    auto page = start("66", config);
    EXPECT_TRUE(page->closed());
    EXPECT_EQ(box.title.toStdString(), "模拟考试");
    EXPECT_EQ(box.text.toStdString(), "抽取试题失败：二级Python模拟考试暂未开放");
    EXPECT_TRUE(home.isVisible());
    EXPECT_FALSE(repo.load_latest_attempt(user_key_from_user(user), "66"));
}

} // namespace
} // namespace zedo::mock_exam
