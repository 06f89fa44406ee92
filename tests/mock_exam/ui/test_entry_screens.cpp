// The exam's entry offscreen on a fixture Office paper: the loading screen freezes the paper, the login
// cleans the admission number, the preparation page confirms the candidate, briefs, helps and starts the
// controller; a continued exam without its paper is refused on the loading screen.

#include <QApplication>
#include <atomic>
#include <chrono>
#include <thread>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "mock_exam/exam_entry_model.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/exam_windows_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office_bank_fixture.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/entry_page.h"
#include "mock_exam/ui/preparation_page.h"
#include "support/box_catcher.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {
namespace {

class EntryScreens : public ::testing::Test {
protected:
    const testing::RegisteredExamWindows windows{false};
    zedo::testing::TempDir dir;
    double clock = wall_clock_seconds();
    std::shared_ptr<const ExamRepository> repo =
        std::make_shared<const ExamRepository>(testing::quiet_repository(dir.path(), clock));
    const Value user{base::Map{{"phone", "13900000000"}, {"nickname", "小明"}}};
    const Value subject{base::Map{{"code", "14"}, {"name", "一级计算机基础及WPS Office应用"}}};
    QWidget home;

    ExamLaunch launch()
    {
        ExamLaunch result;
        result.repository = repo;
        result.now = [this] { return clock; };
        result.hooks.confirm = [](const std::string&) { return true; };
        return result;
    }

    /// A configuration whose content root holds the exam room's pictures (the demo's).
    static Value with_pictures(Value config)
    {
        config.as_map().set("_subject_content_root", zedo::testing::demo_content_root().string());
        return config;
    }

    Value office_config()
    {
        Value config = with_pictures(testing::office_config("14"));
        config.as_map().set("_mock_exam_prebuilt_paper",
                            draw_wps_mock_exam(config, seeded_random(5), testing::loaders()));
        return config;
    }

    static bool has_text(const ui_kit::Canvas* canvas, const std::string& text)
    {
        for (const auto& item : canvas->items())
            if (item.kind == ui_kit::ItemKind::Text && item.options.text == text)
                return true;
        return false;
    }
};

TEST_F(EntryScreens, FromLoadingToTheController)
{
    home.show();
    QPointer<MockExamFullscreenImagePage> entry = new MockExamFullscreenImagePage(&home, subject, user, office_config(), launch());
    EXPECT_FALSE(entry->admission_field()->isVisible());
    entry->click_picture(1900, 1200); // the next button does nothing while loading
    EXPECT_EQ(entry->mode(), "loading");
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry->mode() == "login"; }, 20000));
    EXPECT_FALSE(entry->spinner_visible()); // a quick preparation never shows the spinner
    EXPECT_EQ(entry->config().get("_mock_exam_visual_profile")->as_text(), "reference_random");

    // Letters and punctuation are removed as they are typed, a full-width digit becomes its ASCII digit; at most
    // 18 digits stay.
    QLineEdit* field = entry->admission_field();
    EXPECT_EQ(field->text().toStdString(), "1163386350592016");
    field->clear();
    QTest::keyClicks(field, "12a b-");
    QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("３")); // a full-width digit
    QApplication::sendEvent(field, &wide);
    QTest::keyClicks(field, "4");
    EXPECT_EQ(field->text().toStdString(), "1234");
    QTest::keyClicks(field, "12345678901234567890");
    EXPECT_EQ(field->text().size(), 18);
    field->clear();
    QTest::keyClick(field, Qt::Key_Return); // empty: stays on the login screen
    EXPECT_FALSE(entry->preparation_page());
    QTest::keyClicks(field, "2024000111");
    entry->click_picture(1900, 1200);
    ASSERT_TRUE(entry->preparation_page());
    QPointer<MockExamPreparationPage> prep = entry->preparation_page();
    EXPECT_FALSE(entry->isVisible());
    EXPECT_TRUE(has_text(prep->canvas(), "2024000111"));
    EXPECT_TRUE(has_text(prep->canvas(), "小明"));
    EXPECT_TRUE(has_text(prep->canvas(), "13900000000"));

    prep->click_design(870, 720); // enter the number again
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(entry->mode(), "login");
    ASSERT_TRUE(QTest::qWaitFor([&] { return prep.isNull(); }, 20000)) << "the left preparation page goes";
    entry->continue_entry();
    prep = entry->preparation_page();
    ASSERT_TRUE(prep);
    prep->click_design(1050, 720); // confirm: the entry window goes
    EXPECT_EQ(prep->mode(), "briefing");
    EXPECT_TRUE(QTest::qWaitFor([&] { return entry.isNull(); }, 20000));
    const auto total = static_cast<long long>(member_number(prep->config().get("total_score")));
    EXPECT_TRUE(has_text(prep->canvas(), "考试时间：90分钟    满分：" + std::to_string(total) + "分"));

    prep->click_design(950, 740); // start before the rules were read: nothing
    EXPECT_EQ(prep->mode(), "briefing");
    prep->click_design(1260, 750); // help
    EXPECT_EQ(prep->mode(), "help");
    prep->wheel(-120);
    EXPECT_GT(prep->help_scroll(), 0);
    prep->wheel(120);
    EXPECT_EQ(prep->help_scroll(), 0);
    prep->click_design(1400, 200); // close help
    EXPECT_EQ(prep->mode(), "briefing");
    prep->click_design(840, 740); // read
    EXPECT_TRUE(prep->read());
    prep->click_design(950, 740); // start
    ASSERT_TRUE(prep->control_page());
    QPointer<MockExamControlPage> control = prep->control_page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return control && control->mode() == "control"; }, 20000));
    EXPECT_EQ(member_text(control->config(), "_mock_exam_admission_no"), "2024000111");
    EXPECT_TRUE(QTest::qWaitFor([&] { return prep.isNull(); }, 20000)); // the backdrop goes with the controller
    const auto attempt = repo->load_attempt(member_text(control->config(), "_mock_exam_attempt_id"));
    ASSERT_TRUE(attempt);
    EXPECT_EQ(member_text(*attempt->get("metadata"), "admission_no"), "2024000111");
    control->close_to_home();
    EXPECT_TRUE(home.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.isNull(); }, 20000)); // the page goes with its exam
}

// The preparation page opens its pictures when it is made: one that is missing stops it before it shows, and the
// admission screen stays with the reason.
TEST_F(EntryScreens, APreparationPictureThatIsMissingStopsThePageOnTheLoginScreen)
{
    const std::filesystem::path pictures = dir / "content" / "assets" / "mock_exam";
    std::filesystem::create_directories(pictures);
    std::filesystem::copy(zedo::testing::demo_content_root() / "assets" / "mock_exam", pictures,
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(pictures / "briefing_checked.png");
    Value config = office_config();
    config.as_map().set("_subject_content_root", (dir / "content").string());
    QPointer<MockExamFullscreenImagePage> entry = new MockExamFullscreenImagePage(&home, subject, user, config, launch());
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry->mode() == "login"; }, 20000));
    zedo::testing::BoxCatcher box;
    box.arm();
    QTest::keyClicks(entry->admission_field(), "42");
    entry->click_picture(1900, 1200);
    EXPECT_EQ(entry->preparation_page(), nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(box.title.toStdString(), "模拟考试");
    EXPECT_EQ(box.text.toStdString(), "考试准备页面启动失败：考试图片无法打开：assets/mock_exam/briefing_checked.png");
    entry->close_to_home();
}

TEST_F(EntryScreens, AContinuedExamWithoutItsPaperIsRefusedOnTheLoadingScreen)
{
    Value config = testing::office_config("14");
    config.as_map().set("_mock_exam_resume_attempt_id", "a1");
    zedo::testing::BoxCatcher box;
    box.arm();
    QPointer<MockExamFullscreenImagePage> entry = new MockExamFullscreenImagePage(&home, subject, user, config, launch());
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry.isNull(); }, 20000));
    EXPECT_EQ(box.title.toStdString(), "模拟考试");
    EXPECT_EQ(box.text.toStdString(), "题目加载失败：考试存档缺少完整试卷快照，不能重新抽题。");
    EXPECT_TRUE(home.isVisible());
}

TEST_F(EntryScreens, ASlowPreparationShowsTheSpinnerThenTheLogin)
{
    // The preparation lasts until the test has seen the spinner (at most 20 s, should the test stop earlier).
    auto prepared = std::make_shared<std::atomic<bool>>(false);
    ExamKindHooks slow;
    slow.prepare_entry = [prepared](Value&, const std::string&, const PaperRandom&) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!*prepared && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    set_exam_kind(ExamKind::python, slow);
    const Value python{base::Map{{"code", "66"}, {"name", "二级Python语言程序设计"}}};
    QPointer<MockExamFullscreenImagePage> entry =
        new MockExamFullscreenImagePage(&home, python, user, with_pictures(python_exam_config(Value())), launch());
    EXPECT_FALSE(entry->spinner_visible());
    const bool spinning = QTest::qWaitFor([&] { return entry->spinner_visible(); }, 20000);
    EXPECT_FALSE(entry->canvas()->find_withtag("loading_spinner").empty());
    *prepared = true;
    ASSERT_TRUE(spinning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry->mode() == "login"; }, 20000));
    EXPECT_TRUE(entry->canvas()->find_withtag("loading_spinner").empty());
    entry->close_to_home();
}

TEST_F(EntryScreens, BriefingFiguresOfAContinuedOfficeAndANewPythonExam)
{
    Value office = office_config();
    office.as_map().set("_mock_exam_resume_attempt_id", "a1");
    office.as_map().set("_mock_exam_deadline_at", clock + 65 * 60 + 5.5);
    QPointer<MockExamPreparationPage> resumed = new MockExamPreparationPage(&home, user, subject, office, "42", {}, launch());
    resumed->click_design(1050, 720); // confirm
    const auto total = static_cast<long long>(member_number(office.get("total_score")));
    EXPECT_TRUE(has_text(resumed->canvas(), "剩余时间：65分05秒    满分：" + std::to_string(total) + "分"));

    const Value python_subject{base::Map{{"code", "66"}}};
    QPointer<MockExamPreparationPage> python =
        new MockExamPreparationPage(&home, user, python_subject, with_pictures(python_exam_config(Value())), "42", {},
                                    launch());
    EXPECT_TRUE(has_text(python->canvas(), "999999999999999999")); // the Python confirmation's account line
    python->click_design(1050, 720);
    EXPECT_TRUE(has_text(python->canvas(), "120分钟"));
    EXPECT_TRUE(has_text(python->canvas(), "120分0秒"));
    python->click_design(1880, 1040); // exit: back to the home, and the page goes
    EXPECT_TRUE(home.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return python.isNull(); }, 20000));
    delete resumed.data();
}

} // namespace
} // namespace zedo::mock_exam
