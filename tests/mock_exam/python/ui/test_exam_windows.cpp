// The Python exam's own windows offscreen: the answer card's layout on tall and short screens, the choice
// section's card as answer sheet and as the end of the section, the final confirmation giving way to the
// deadline, the read-only card that follows edited program files and closes once the exam moves on, and the
// help window's pictures and scrolling.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/candidate_files.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/exam_windows_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/exam_fixture.h"
#include "mock_exam/python/operation.h"
#include "mock_exam/python/ui/choice_progress.h"
#include "mock_exam/python/ui/chrome.h"
#include "mock_exam/python/ui/hand_in_windows.h"
#include "mock_exam/python/ui/header.h"
#include "mock_exam/python/ui/help.h"
#include "mock_exam/ui/choice_page.h"
#include "support/temp_dir.h"
#include "support/timer_wait.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

class PythonExamWindows : public ::testing::Test {
protected:
    const testing::RegisteredExamWindows windows;
    zedo::testing::TempDir dir;
    double clock = 1'800'000'000;
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    Value config = testing::python_exam_test_config(dir.path(), clock, 10);
    std::string id;

    void SetUp() override
    {
        id = testing::bind_test_python_exam(repo, config, Value(base::Map{{"phone", "1"}}), clock, 2).attempt_id;
    }

    fs::path pictures() const { return dir / "content/assets/mock_exam"; }
    void picture(const char* name, int width, int height)
    {
        fs::create_directories(pictures());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(QString::fromStdString((pictures() / name).string())));
    }
};

TEST_F(PythonExamWindows, TheAnswerCardAnswersYesItselfAtTheDeadline)
{
    PythonFinalSubmissionDialog card(nullptr, *repo.load_attempt(id), repo, dir / "candidates", [this] { return clock; });
    EXPECT_EQ(card.card_height(), 432 + 96);
    EXPECT_TRUE(card.card().footer()->isVisibleTo(&card)); // always shown
    EXPECT_TRUE(card.card().number(46)->isEnabled());
    EXPECT_EQ(mock_exam::member_text(card.view(), "confirm_text"), "有46个试题未作答，确认交卷？");
    QTimer::singleShot(100, [this] { clock += 600; }); // the candidate never answers
    EXPECT_TRUE(card.ask());
}

TEST_F(PythonExamWindows, TheScoringWindowStartsAtTheFirstProgramAndIgnoresNumbersOutsideThePaper)
{
    PythonSubmissionView view(nullptr, {}, repo, dir / "candidates", dir / "content", [this] { return clock; });
    view.show_scoring(*repo.load_attempt(id), false);
    ASSERT_NE(view.scoring_window(), nullptr);
    const auto current = [&] { return view.scoring_window()->view().get("current_number")->as_int64(); };
    EXPECT_EQ(current(), 41);
    view.update_scoring(44);
    EXPECT_EQ(current(), 44);
    view.update_scoring(47);
    view.update_scoring(0);
    EXPECT_EQ(current(), 44);
}

TEST(PythonProgressCardLayout, GroupsSitAtTheirTopsAndScrollOnAShortScreen)
{
    PythonProgressCard standard(nullptr, Value::map(), QImage(), 40, 1080);
    EXPECT_EQ(standard.group_tops(), (std::vector<int>{50, 212, 289, 366}));
    EXPECT_EQ(standard.bottom(), 432);
    EXPECT_EQ(standard.full_height(), 528);
    EXPECT_FALSE(standard.scrolls());
    // The 21st number starts the second row; the operation numbers follow their group's top.
    EXPECT_EQ(standard.number(21)->pos(), QPoint(10, 50 + 21 + 42));
    EXPECT_EQ(standard.number(41)->pos(), QPoint(10, 212 + 21));
    EXPECT_EQ(standard.number(46)->pos(), QPoint(10, 366 + 21));
    EXPECT_TRUE(standard.number(40)->isEnabled());
    EXPECT_FALSE(standard.number(41)->isEnabled()); // beyond the choice questions: shown only
    EXPECT_EQ(standard.number(41)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(standard.footer()->geometry(), QRect(0, 432, 753, 96));

    // The card bottom is min(432, max(340, screen height - 180)); below 612 pixels the groups scroll.
    struct Case {
        int screen;
        int bottom;
        bool scrolls;
    };
    for (const Case c : {Case{612, 432, false}, Case{611, 431, true}, Case{500, 340, true}, Case{200, 340, true}}) {
        PythonProgressCard card(nullptr, Value::map(), QImage(), 46, c.screen);
        EXPECT_EQ(card.bottom(), c.bottom) << c.screen;
        ASSERT_EQ(card.scrolls(), c.scrolls) << c.screen;
        if (!c.scrolls)
            continue;
        EXPECT_EQ(card.scroll_area()->geometry(), QRect(0, 32, 753, c.bottom - 32));
        EXPECT_EQ(card.number(46)->pos(), QPoint(10, 366 + 21 - 32)); // shifted into the scrolling area
        EXPECT_EQ(card.scroll_area()->widget()->height(), 432 - 32);
        // A wheel notch down moves one row of numbers, as far as there is more to see.
        card.show();
        QApplication::processEvents();
        QWheelEvent notch(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(card.scroll_area()->viewport(), &notch);
        EXPECT_EQ(card.scroll_area()->verticalScrollBar()->value(), std::min(42, 432 - c.bottom)) << c.screen;
    }

    // Sixty choice questions take three rows and push the other groups down.
    const Value sixty(base::Map{{"sections", Value::list({
        Value(base::Map{{"code", "choice"}, {"title", "选择题"}, {"question_count", 60}}),
        Value(base::Map{{"code", "basic_operation"}, {"title", "基本操作题"}, {"question_count", 3}}),
        Value(base::Map{{"code", "simple_application"}, {"title", "简单应用题"}, {"question_count", 2}}),
        Value(base::Map{{"code", "comprehensive_application"}, {"title", "综合应用题"}, {"question_count", 1}})})}});
    PythonProgressCard wide(nullptr, sixty, QImage(), 60, 1080);
    EXPECT_EQ(wide.group_tops(), (std::vector<int>{50, 234, 334, 434}));
    EXPECT_EQ(wide.number(60)->pos(), QPoint(10 + 36 * 19, 50 + 21 + 84));
    EXPECT_EQ(wide.bottom(), 434 + 100 - 30);
}

TEST_F(PythonExamWindows, TheChoiceCardIsTheAnswerSheetAndEndsTheChoiceSection)
{
    bool finished = false;
    ChoiceExamPage::Callbacks callbacks;
    callbacks.on_choice_finished = [&] { finished = true; };
    const Value subject(base::Map{{"code", "66"}, {"name", "二级Python"}});
    QPointer<ChoiceExamPage> page =
        new ChoiceExamPage(nullptr, Value(base::Map{{"phone", "1"}}), subject, config, repo, callbacks, [this] { return clock; });
    page->set_answer_card([](ChoiceExamPage& on, bool confirming) -> QWidget* {
        auto* card = new PythonChoiceProgressDialog(on, confirming);
        card->show();
        return card;
    });
    page->resize(1280, 720);
    page->show();
    page->session().choose("A");
    page->session().toggle_mark();
    std::ofstream(dir / "candidates" / DEFAULT_ADMISSION_NO / "44" / "PY201.py") << "print(44)\n";

    // Browsing: no footer; the summary counts the choice answer and the edited program folder.
    page->click_design(1672, 20);
    auto* card = qobject_cast<PythonChoiceProgressDialog*>(page->answer_sheet_window());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->windowTitle().toStdString(), "作答进度");
    EXPECT_EQ(card->height(), 432);
    EXPECT_FALSE(card->card().footer()->isVisible());
    EXPECT_EQ(card->card().summary()->text().toStdString(),
              "总题量：【46题】    已作答：【2题】    未作答：【44题】    标记：【1题】");
    EXPECT_TRUE(card->card().number(1)->answered());
    EXPECT_TRUE(card->card().number(1)->marked());
    EXPECT_TRUE(card->card().number(44)->answered()); // file progress
    EXPECT_FALSE(card->card().number(45)->answered());
    EXPECT_EQ(card->focusWidget(), card->card().number(1)); // the current question

    // While a hand-in runs the card takes no selection; afterwards a number moves the page there.
    config.as_map().set("_mock_exam_submission_in_progress", true);
    card->select_question(7);
    EXPECT_EQ(page->session().current_index(), 0);
    config.as_map().set("_mock_exam_submission_in_progress", false);
    card->card().number(7)->click();
    EXPECT_EQ(page->session().current_index(), 6);
    EXPECT_EQ(page->answer_sheet_window(), nullptr);

    // Past the deadline the card takes no selection either.
    const double saved_clock = clock;
    clock = member_number(config.get("_mock_exam_deadline_at"));
    card = qobject_cast<PythonChoiceProgressDialog*>((page->open_answer_sheet(false), page->answer_sheet_window()));
    ASSERT_NE(card, nullptr);
    card->select_question(9);
    EXPECT_EQ(page->session().current_index(), 6);
    card->cancel();
    clock = saved_clock;

    // The hand-in zone opens the card confirming: the footer's warning counts the open choice questions.
    page->click_design(1870, 20);
    card = qobject_cast<PythonChoiceProgressDialog*>(page->answer_sheet_window());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->height(), 528);
    EXPECT_TRUE(card->card().footer()->isVisible());
    EXPECT_EQ(card->card().warning()->text().toStdString(), "有39个选择题未作答，确认结束选择题部分？");
    EXPECT_EQ(card->focusWidget(), card->card().cancel_button());
    QTest::keyClick(card, Qt::Key_Escape); // cancel
    EXPECT_EQ(page->answer_sheet_window(), nullptr);
    page->click_design(1870, 20);
    card = qobject_cast<PythonChoiceProgressDialog*>(page->answer_sheet_window());
    ASSERT_NE(card, nullptr);
    card->card().confirm_button()->click();
    EXPECT_TRUE(finished);
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "choice_status"), "submitted");
    QApplication::processEvents();
}

TEST_F(PythonExamWindows, TheReadOnlyCardFollowsEditedFilesWithinASecondAndClosesWhenTheExamMovesOn)
{
    QWidget controller;
    controller.show();
    std::string mode = "control";
    PythonProgressHost host;
    host.config = &config;
    host.repository = std::shared_ptr<const ExamRepository>(&repo, [](const ExamRepository*) {});
    host.window = [&] { return &controller; };
    host.closed = [] { return false; };
    host.mode = [&] { return mode; };
    double now = wall_clock_seconds();
    host.now = [&now] { return now; }; // the test's clock, on the real event loop
    config.as_map().set("_mock_exam_deadline_at", now + 600);

    QPointer<PythonExamProgressDialog> card = open_python_exam_progress(host);
    ASSERT_TRUE(card);
    EXPECT_EQ(open_python_exam_progress(host), card.data()); // one card per host
    EXPECT_EQ(card->height(), 432); // no footer
    EXPECT_FALSE(card->card().footer()->isVisible());
    EXPECT_EQ(card->selectable(), 46);
    EXPECT_FALSE(card->card().number(41)->answered()); // only the laid-out material
    std::ofstream(dir / "candidates" / DEFAULT_ADMISSION_NO / "41" / "data.txt") << "changed\n";
    // The card reads the files again once a second of the clock has passed since its last reading, at its next
    // watch: a window of a few watches without that second changes nothing, the second itself does.
    zedo::testing::run_timers_due_within(1000);
    EXPECT_FALSE(card->card().number(41)->answered());
    now += 1.0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return card && card->card().number(41)->answered(); }, 20000));
    EXPECT_EQ(card->card().summary()->text().toStdString(),
              "总题量：【46题】    已作答：【1题】    未作答：【45题】    标记：【0题】");
    card->select_question(3); // no selection callback: the number does nothing
    EXPECT_TRUE(card && !card->closed());
    std::int64_t chosen = 0;
    PythonProgressHost other = host;
    QPointer<PythonExamProgressDialog> choosing =
        new PythonExamProgressDialog(other, repo, [&](std::int64_t number) { chosen = number; });
    choosing->select_question(47); // beyond the paper
    EXPECT_EQ(chosen, 0);
    choosing->card().number(45)->click(); // the card goes first, then the number is handed on
    EXPECT_EQ(chosen, 45);
    EXPECT_TRUE(QTest::qWaitFor([&] { return choosing.isNull(); }, 20000));

    mode = "operation"; // the controller is left: the card goes within the watch's 200 ms
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }, 20000));
    config.as_map().set("_mock_exam_submission_finished", true);
    EXPECT_EQ(open_python_exam_progress(host), nullptr);
}

TEST_F(PythonExamWindows, TheHelpWindowScrollsItsPictureAndClosesOnceTheHandInStarts)
{
    EXPECT_THROW(PythonExamHelpWindow(nullptr, dir / "content", {}), base::ValueError); // no pictures yet
    picture("help_window_screen.png", 1428, 833);
    picture("help_content.png", 1762, 2000); // shown 881 wide, 1000 high
    QWidget parent;
    parent.show();
    int closed = 0;
    QPointer<PythonExamHelpWindow> help =
        new PythonExamHelpWindow(&parent, dir / "content", {}, &config, [&] { ++closed; });
    help->show();
    EXPECT_EQ(help->size(), QSize(936, 642));
    EXPECT_EQ(help->max_offset(), 1000 - 603);
    help->scroll_to(5000);
    EXPECT_EQ(help->offset(), 397);
    help->scroll_to(-3);
    EXPECT_EQ(help->offset(), 0);
    // 150 pixels a wheel step; a small turn still moves one step against its sign.
    help->wheel(-240);
    EXPECT_EQ(help->offset(), 300);
    help->wheel(30);
    EXPECT_EQ(help->offset(), 150);
    config.as_map().set("_mock_exam_submission_in_progress", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return help.isNull(); }, 20000));
    EXPECT_EQ(closed, 1);

    picture("help_content.png", 881, 300); // shorter than the viewport: nothing to scroll
    PythonExamHelpWindow short_help(nullptr, dir / "content", {});
    EXPECT_EQ(short_help.max_offset(), 0);
}

TEST(PythonHeader, TheStripIdentityAreaTakesTheColourOfColumn1320)
{
    QImage strip(1400, 42, QImage::Format_RGB32);
    strip.fill(Qt::black);
    for (int y = 0; y < 42; ++y)
        strip.setPixel(1320, y, qRgb(y, 100, 200));
    const QImage cleared = clear_python_header_identity(strip);
    EXPECT_EQ(cleared.pixel(838, 5), qRgb(5, 100, 200));
    EXPECT_EQ(cleared.pixel(1279, 39), qRgb(39, 100, 200));
    EXPECT_EQ(cleared.pixel(837, 5), qRgb(0, 0, 0));
    EXPECT_EQ(cleared.pixel(1280, 5), qRgb(0, 0, 0));
    EXPECT_EQ(cleared.pixel(900, 40), qRgb(0, 0, 0)); // only the first 40 rows
    EXPECT_EQ(strip.pixel(900, 5), qRgb(0, 0, 0)); // the original stays
}

TEST(PythonHeader, ActionsCollapseAndRevealTheStripAndTheDockedControllerFollows)
{
    Value config = Value::map();
    QWidget strip(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto* canvas = new QWidget(&strip);
    strip.setGeometry(0, 0, 960, 40);
    canvas->setGeometry(0, 0, 960, 40);
    strip.show();
    QWidget controller;
    controller.setGeometry(300, 300, 750, 450);
    controller.show();
    const WorkArea area{0, 0, 1600, 900};
    PythonControllerChrome chrome(&controller, config, [&] { return area; }, {});
    ASSERT_TRUE(chrome.handle_click(717, 20)); // dock left
    std::vector<int> reserved;
    PythonHeaderHost host;
    host.config = &config;
    host.top_window = [&] { return &strip; };
    host.top_canvas = [&] { return canvas; };
    host.window = [&] { return &controller; };
    host.closed = [] { return false; };
    host.chrome = [&] { return &chrome; };
    std::unique_ptr<PythonExamTopBar> kept;
    PythonExamTopBar& header = attach_python_header(kept, host, [&](int height) { reserved.push_back(height); });
    EXPECT_EQ(&attach_python_header(kept, host), &header); // one per host

    // The slots on a half-width canvas: design x 1719 is help, 1720 nothing.
    EXPECT_EQ(python_header_action(QPointF(859.5, 20), canvas), 3);
    EXPECT_EQ(python_header_action(QPointF(860, 20), canvas), std::nullopt);
    EXPECT_EQ(python_header_action(QPointF(800, 40), canvas), std::nullopt); // below the canvas

    EXPECT_FALSE(header.handle_click(1650)); // the card and help belong to the host
    config.as_map().set("_mock_exam_submission_in_progress", true);
    EXPECT_FALSE(header.handle_click(1570));
    config.as_map().set("_mock_exam_submission_in_progress", false);
    ASSERT_TRUE(header.handle_click(1570));
    EXPECT_TRUE(config.get("_mock_exam_header_collapsed")->as_bool());
    EXPECT_EQ(reserved, (std::vector<int>{2}));
    EXPECT_EQ(strip.geometry().y(), -(40 - 2));
    EXPECT_EQ(chrome.dock_edge(), "left");
    EXPECT_EQ(controller.geometry(), QRect(0, 0, 500, 900)); // docked again after the strip shrank

    QEnterEvent enter(QPointF(10, 1), QPointF(10, 1), QPointF(10, 1));
    QApplication::sendEvent(canvas, &enter);
    EXPECT_FALSE(config.get("_mock_exam_header_collapsed")->as_bool());
    EXPECT_EQ(reserved, (std::vector<int>{2, 40}));
    EXPECT_EQ(strip.geometry().y(), 0);
    EXPECT_EQ(controller.geometry(), QRect(0, 0, 500, 900));

    // A tooltip half a second after the pointer stops over a slot; leaving the strip takes it away.
    header.hint_at(QPointF(1645 / 2.0, 20));
    EXPECT_EQ(header.hint(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.tooltip() != nullptr; }, 20000));
    EXPECT_EQ(header.tooltip()->text().toStdString(), "作答进度");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    EXPECT_EQ(header.tooltip(), nullptr);

    header.dispose();
    EXPECT_FALSE(header.handle_click(1570));
    header.hint_at(QPointF(785, 20));
    EXPECT_EQ(header.hint(), std::nullopt);
}

TEST(PythonChoiceConfirm, KeysAnswerAndTheFirstAnswerWins)
{
    QWidget parent;
    parent.show();
    const auto ask = [&](const std::function<void(QDialog&)>& answer) {
        return open_choice_confirm(&parent, {}, answer);
    };
    EXPECT_TRUE(ask([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "模拟考试");
        QTest::keyClick(&dialog, Qt::Key_Return); // the focus starts on "是(Y)"
    }));
    EXPECT_FALSE(ask([](QDialog& dialog) {
        dialog.findChildren<QPushButton*>().at(1)->setFocus(); // "否(N)"
        QTest::keyClick(&dialog, Qt::Key_Return);
    }));
    EXPECT_FALSE(ask([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }));
    EXPECT_FALSE(ask([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier); }));
    EXPECT_TRUE(ask([](QDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Y, Qt::AltModifier);
        QTest::keyClick(&dialog, Qt::Key_Escape); // too late
    }));
    // The watch answers no once the controller leaves its control mode.
    bool left = false;
    QTimer::singleShot(50, [&] { left = true; });
    EXPECT_FALSE(open_choice_confirm(&parent, [&] { return left; }));
}

} // namespace
} // namespace zedo::mock_exam
