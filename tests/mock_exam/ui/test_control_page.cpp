// The exam-room controller offscreen: a catalogue exam bound on the worker, the choice section entered once
// and left again, the deadline handing the exam in exactly once, a failed hand-in that keeps the attempt, an
// Office exam whose tabs open their sections, the Office hand-in through the submission coordinator to the
// result window, the window actions and pointer outline, the drawing splash, and the Python kind refused
// before anything starts.

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <atomic>
#include <chrono>
#include <thread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/exam_windows_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office_bank_fixture.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python_bank_fixture.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/control_page.h"
#include "mock_exam/ui/drawing_splash.h"
#include "support/box_answers.h"
#include "support/box_catcher.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// Drives the exam controller page without a real exam room, from binding a paper to hand-in,
// refusal or result. A test builds a config, start() constructs the page and spins the event loop
// until it is ready or closed, and clicks given in design coordinates then move it between its
// modes. The page's hooks write into the fixture's vectors, while its clock reads the fixture's
// clock field, so a test reaches the deadline by raising that number and calling tick(). Anything
// that alters the hooks must be set before start(), which copies them; submit_state alone is read
// at the moment of hand-in.
class ControlPage : public ::testing::Test {
protected:
    // The Python kind stays unregistered: the tests see it refused.
    const testing::RegisteredExamWindows windows{false};
    zedo::testing::TempDir dir;
    // The page reads this field again through a lambda, so changing it later moves the exam's
    // time. It stands before repo because repo's initializer uses it and dir.
    double clock = wall_clock_seconds();
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"phone", "13600000000"}}};
    QWidget home;
    std::vector<bool> submitted;
    std::string submit_state = "finish";
    std::vector<std::int64_t> operations;

    // Starts from the Python configuration and puts the question catalogue into it. Both folders
    // lie below the test's temporary directory, so what is written there stays out of the source
    // tree.
    Value catalogue_config()
    {
        Value config = python_exam_config(Value());
        config.as_map().set("_subject_runtime_catalog", testing::python_catalog());
        config.as_map().set("_mock_exam_candidate_root", (dir / "candidates").string());
        config.as_map().set("_subject_content_root", (dir / "content").string());
        return config;
    }

    // While true, start() installs a hand-in that only records its automatic flag and answers
    // submit_state. Set to false before start(), it leaves that hook empty, and the page takes its
    // own hand-in path.
    bool hook_submit = true;
    std::function<std::shared_ptr<OfficeOperationSession>(const Value&, const fs::path&)> office_sessions;

    // Takes the config by reference because the tests read the attempt id and the deadline back
    // from it after the start.
    std::unique_ptr<MockExamControlPage> start(const char* code, Value& config)
    {
        MockExamControlPage::Hooks hooks;
        if (hook_submit)
            hooks.submit = [this](MockExamControlPage&, bool automatic) {
                submitted.push_back(automatic);
                return submit_state;
            };
        hooks.office_sessions = office_sessions;
        // Records the index and reports success, so the page goes into operation mode without a
        // real operation window.
        hooks.open_operation = [this](MockExamControlPage&, std::int64_t index) {
            operations.push_back(index);
            return true;
        };
        hooks.confirm = [](const std::string&) { return true; };
        home.show();
        auto page = std::make_unique<MockExamControlPage>(&home, user, Value(base::Map{{"code", code}}), config,
                                                          repo, hooks, [this] { return clock; });
        // A refused exam closes without ever reaching control mode, so either outcome ends the
        // wait. The check is EXPECT because a fatal assertion cannot be used in a function that
        // returns a value; tests that go on to use the controller assert its mode themselves.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->mode() == "control" || page->closed(); }, 20000));
        return page;
    }

    // Matches a text item's whole string, not a part of it, so a label that was shortened or
    // joined to other text is not found.
    static bool has_text(const ui_kit::Canvas* canvas, const std::string& text)
    {
        for (const auto& item : canvas->items())
            if (item.kind == ui_kit::ItemKind::Text && item.options.text == text)
                return true;
        return false;
    }

    // Scales a point of a width by height design to the canvas's present pixels, cutting off the
    // fraction. On a canvas 1500 pixels wide, x 375 of a 750 design lands on pixel 750.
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
    // Read from the repository while the section is still open: entering it is already saved,
    // before any answer or hand-in.
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "choice_status"), "in_progress");
    choice->session().choose("A");
    choice->click_design(1850, 20); // end the choice section
    EXPECT_EQ(page->mode(), "control");
    EXPECT_TRUE(page->controller_window()->isVisible());

    zedo::testing::BoxCatcher once;
    // Armed before the call, since the box's text is read as soon as request_choice() returns.
    once.arm();
    page->request_choice();
    EXPECT_EQ(once.text.toStdString(), "选择题部分已提交作答，不能再次进入！");
    EXPECT_EQ(page->mode(), "control");

    click(page->canvas(), 100, 20, 750, 450); // the first operation tab
    EXPECT_EQ(operations, std::vector<std::int64_t>{0});
    EXPECT_EQ(page->mode(), "operation");
    EXPECT_TRUE(page->operation_return_choice());

    // Half a second past the deadline. The test calls tick() itself instead of waiting for the
    // page's timer.
    clock = member_number(config.get("_mock_exam_deadline_at")) + 0.5;
    zedo::testing::BoxCatcher done;
    done.arm();
    page->tick();
    // One element proves a single hand-in, and its value true marks it as automatic rather than
    // asked for by the candidate.
    EXPECT_EQ(submitted, std::vector<bool>{true});
    EXPECT_EQ(done.text.toStdString(), "考试时间已结束，系统已自动交卷。");
    EXPECT_TRUE(page->closed());
    EXPECT_TRUE(home.isVisible());
    // A tick that arrives after the page has closed must not hand in again, so the count stays at
    // one.
    page->tick();
    EXPECT_EQ(submitted.size(), 1u);
}

TEST_F(ControlPage, FailedAutomaticHandInSaysSoAndKeepsTheAttempt)
{
    Value config = catalogue_config();
    auto page = start("30", config);
    // Works although the page is already running, because the submit hook reads this string when
    // it is called.
    submit_state = "error";
    clock = member_number(config.get("_mock_exam_deadline_at")) + 1;
    zedo::testing::BoxCatcher box;
    box.arm();
    page->tick();
    // rfind with position 0 is a prefix test; whatever follows the reason in the message is left
    // open.
    EXPECT_EQ(box.text.toStdString().rfind("自动交卷失败：error", 0), 0u) << box.text.toStdString();
    const auto attempt = repo.load_attempt(mock_exam::member_text(config, "_mock_exam_attempt_id"));
    ASSERT_TRUE(attempt);
    const std::string status = mock_exam::member_text(*attempt, "status");
    // Both states count as kept: the attempt may have been marked as run out, but must not be
    // stored as submitted.
    EXPECT_TRUE(status == "in_progress" || status == "expired") << status;
    EXPECT_TRUE(page->closed());
}

TEST_F(ControlPage, OfficeTabsOpenTheirSections)
{
    Value config = testing::office_config("14");
    // A fixed seed draws the same paper on each run, and handing it over ready-made spares the
    // page its own drawing.
    config.as_map().set("_mock_exam_prebuilt_paper",
                        draw_wps_mock_exam(config, seeded_random(2), testing::loaders()));
    auto page = start("14", config);
    ASSERT_EQ(page->mode(), "control") << mock_exam::member_text(config, "_mock_exam_attempt_id");
    ASSERT_EQ(page->tab_targets().size(), 6u);
    EXPECT_TRUE(has_text(page->canvas(), "选择题部分不单独计时。"));
    // Each tab's title is whole, or cut to the tab's room with "…" and read whole in its tooltip.
    const double cx = page->canvas()->width() / 750.0;
    const auto bounds = controller_tab_bounds(6, "wps");
    for (std::size_t i = 0; i < page->tab_targets().size(); ++i) {
        const std::string& title = page->tab_targets()[i].title;
        bool found = false;
        bool elided = false;
        for (const ui_kit::CanvasItem& item : page->canvas()->items()) {
            // An item counts as a cut title only if its tooltip holds the whole title and its
            // drawn text ends with the ellipsis U+2026.
            const bool cut = item.options.tooltip == title && QString::fromStdString(item.options.text).endsWith(QChar(0x2026));
            if (item.kind != ui_kit::ItemKind::Text || (item.options.text != title && !cut))
                continue;
            found = true;
            elided = elided || cut;
            // The room is in design units, so it is scaled to pixels, with one pixel allowed for
            // rounding. With cx 2 and a room of 60, the text may be at most 121 pixels wide.
            EXPECT_LE(page->canvas()->item_shape(item).boundingRect().width(), controller_tab_title_room(bounds[i]) * cx + 1)
                << title;
        }
        EXPECT_TRUE(found) << title;
        // The pointer resting anywhere on a cut tab, not only on its letters, reads the whole title.
        if (elided) {
            // Three design units inside the tab's right edge and near its top, a spot chosen to
            // lie off the letters.
            const QPoint end(static_cast<int>((bounds[i].second - 3) * cx), 4);
            QHelpEvent hover(QEvent::ToolTip, end, page->canvas()->mapToGlobal(end));
            // sendEvent delivers the event before it returns, so the tooltip can be read on the
            // next line.
            QApplication::sendEvent(page->canvas(), &hover);
            EXPECT_EQ(QToolTip::text().toStdString(), title);
            QToolTip::hideText();
        }
    }
    click(page->canvas(), 300, 20, 750, 450); // the fourth tab opens its operation window at once
    EXPECT_EQ(operations, std::vector<std::int64_t>{*page->tab_targets()[3].operation_index});
    // Opened is saved: an exam continued after a crash reopens on this question.
    const auto active = repo.load_active("13600000000", "14");
    ASSERT_TRUE(active);
    EXPECT_EQ(member_text(*active, "stage"), "operation");
    // The index comes from the tab's target, not from its position: the choice tab holds a place
    // in the row too, so the fourth tab is not operation 3 by definition.
    EXPECT_EQ(member_number(active->get("operation_index")), double(*page->tab_targets()[3].operation_index));
    EXPECT_TRUE(page->operation_return_choice());
    click(page->canvas(), 40, 20, 750, 450); // the choice tab
    EXPECT_EQ(page->mode(), "choice");
    ASSERT_TRUE(page->choice_page());
    EXPECT_EQ(page->choice_page()->session().item_count(), 20);
    delete page->choice_page();
}

// An Office session that gives full points, or fails while `fails` is set.
struct FullPoints : OfficeOperationSession {
    // Points at the test's own flag, so a session made earlier changes its outcome when the test
    // flips it. It must be set before score() is called, which reads through it unchecked.
    bool* fails = nullptr;
    Value score() override
    {
        if (*fails)
            throw base::ValueError("文档无法打开");
        return Value(base::Map{{"score", 10}, {"max_score", 10}});
    }
};

// Draws a fixed paper and overwrites its strategy before storing it in the config, so a test can
// choose the controller's look without depending on the draw.
Value office_exam(const char* subject, const char* strategy)
{
    Value config = testing::office_config(subject);
    Value paper = draw_wps_mock_exam(config, seeded_random(2), testing::loaders());
    paper.as_map().set("strategy", strategy);
    config.as_map().set("_mock_exam_prebuilt_paper", paper);
    return config;
}

TEST_F(ControlPage, OfficeHandInGoesThroughTheCoordinatorToTheResult)
{
    Value config = office_exam("14", "custom"); // a paper of the application's own look: message boxes
    config.as_map().set("_mock_exam_workspace_root", (dir / "workspaces").string());
    bool fails = true;
    // Must come before start(), which decides there whether to install the recording hand-in.
    hook_submit = false;
    // Holds fails by reference; the flag is declared before the page and therefore outlives it and
    // its sessions.
    office_sessions = [&fails](const Value&, const fs::path&) {
        auto session = std::make_shared<FullPoints>();
        session->fails = &fails;
        return session;
    };
    auto page = start("14", config);
    ASSERT_EQ(page->mode(), "control");
    const std::string id = mock_exam::member_text(config, "_mock_exam_attempt_id");

    {
        // The strip's hand-in: unfinished work is confirmed, the scoring fails, the attempt stays and the
        // clock goes on.
        zedo::testing::BoxAnswers boxes;
        page->click_strip(1850);
        EXPECT_TRUE(boxes.saw("模拟考试|确认交卷吗？交卷后将不能继续作答。"));
        // Searched by prefix because the scorer's own reason follows in the middle of the message;
        // that reason and the closing advice are checked separately below.
        const auto scoring = std::find_if(boxes.boxes.begin(), boxes.boxes.end(), [](const std::string& box) {
            return box.rfind("模拟考试|交卷评分失败：评分失败，可重试：", 0) == 0;
        });
        ASSERT_NE(scoring, boxes.boxes.end());
        EXPECT_NE(scoring->find("文档无法打开"), std::string::npos);
        EXPECT_NE(scoring->find("\n考试存档仍保留，请修复后重试。"), std::string::npos);
        // The same failed hand-in also reports that no result came back, so a failing score
        // produces two messages.
        EXPECT_TRUE(boxes.saw("模拟考试|交卷评分失败：评分器未返回结果\n考试存档仍保留，请重试。"));
    }
    EXPECT_EQ(page->mode(), "control");
    EXPECT_TRUE(page->clock_timer().isActive());
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "status"), "in_progress");
    EXPECT_FALSE(page->result_window());

    // The deadline hands in automatically, without questions, straight to the result window.
    fails = false;
    clock = member_number(config.get("_mock_exam_deadline_at")) + 0.5;
    zedo::testing::BoxAnswers none;
    page->tick();
    // The streamed front() is evaluated only if the check fails, when the list has at least one
    // box; on success the empty vector is not touched.
    EXPECT_TRUE(none.boxes.empty()) << none.boxes.front();
    EXPECT_EQ(page->mode(), "result");
    EXPECT_FALSE(page->clock_timer().isActive());
    ASSERT_TRUE(page->result_window());
    EXPECT_TRUE(page->result_window()->isVisible());
    EXPECT_FALSE(page->controller_window()->isVisible());
    const Value stored = *repo.load_attempt(id);
    EXPECT_EQ(mock_exam::member_text(stored, "status"), "auto_submitted");
    const Value& result = *stored.get("result");
    // The fake session gives 10 of 10, so the operation part must be above zero. The exact figure
    // is left open, and the next check ties the total to the sum of its two parts.
    EXPECT_GT(result.get("operation_score")->as_float(), 0.0);
    EXPECT_DOUBLE_EQ(result.get("total_score")->as_float(),
                     result.get("choice_score")->as_float() + result.get("operation_score")->as_float());

    page->result_window()->close(); // closing the result ends the exam and shows the home
    EXPECT_TRUE(page->closed());
    EXPECT_TRUE(home.isVisible());
}

TEST_F(ControlPage, WindowActionsPointerOutlineAndTabIcons)
{
    Value config = office_exam("14", "random");
    auto page = start("14", config);
    ASSERT_EQ(page->mode(), "control");
    QWidget* window = page->controller_window();
    const QRect before = window->geometry();
    const WorkArea area = page->work_area();

    page->click_controller(694, 20); // maximize
    EXPECT_TRUE(page->maximized());
    // The top 40 pixels of the work area stay free of the controller. In an area from 0,0 to
    // 1920,1040 the maximized window starts at y 40 and is 1920 by 1000.
    EXPECT_EQ(window->geometry(), QRect(area.left, area.top + 40, area.right - area.left, area.bottom - area.top - 40));
    EXPECT_EQ(page->canvas()->size(), window->size());
    page->click_controller(694, 20);
    EXPECT_FALSE(page->maximized());
    EXPECT_EQ(window->geometry(), before);
    page->click_controller(740, 20); // dock right
    // Integer half, with the left edge counted back from the right one, so an odd width still ends
    // flush: 1921 gives 960, starting at right minus 960.
    const int half = (area.right - area.left) / 2;
    EXPECT_EQ(window->geometry(), QRect(area.right - half, area.top + 40, half, area.bottom - area.top - 40));
    EXPECT_TRUE(page->topmost());
    page->click_controller(650, 20); // pin
    EXPECT_FALSE(page->topmost());
    // The window's real flag is checked as well as the page's own state, since the two could drift
    // apart.
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Hovering a tab outlines it; a point outside every box outlines nothing; a click removes the outline.
    const auto outlines = [&] { return page->canvas()->find_withtag("pointer_feedback").size(); };
    page->point_controller(100, 20);
    EXPECT_EQ(outlines(), 1u);
    EXPECT_EQ(page->canvas()->cursor().shape(), Qt::PointingHandCursor);
    page->point_controller(20, 400);
    EXPECT_EQ(outlines(), 0u);
    EXPECT_EQ(page->canvas()->cursor().shape(), Qt::ArrowCursor);
    page->point_controller(374, 186, true);
    EXPECT_EQ(outlines(), 1u);
    page->click_controller(20, 400);
    EXPECT_EQ(outlines(), 0u);

    // Each tab carries its section's icon.
    for (const char* label : {"▤", "▣", "@", "W", "S", "P"})
        EXPECT_TRUE(has_text(page->canvas(), label)) << label;
    const ControllerTabIcon word = controller_tab_icon("wps_word", nullptr, {});
    EXPECT_EQ(word, (ControllerTabIcon{"#D1435B", "#FFFFFF", "W"}));
    // A section kind without an icon of its own falls back to the general sign.
    EXPECT_EQ(controller_tab_icon("other", nullptr, {}).label, "▣");
}

TEST_F(ControlPage, SlowDrawingShowsTheSplashUntilItEnds)
{
    // The drawing lasts until the test has seen the splash turn (at most 20 s, should the test stop earlier).
    auto drawn = std::make_shared<std::atomic<bool>>(false);
    ExamKindHooks slow;
    // The flag is captured as a shared pointer by value, so the drawing can still read it if the
    // test returns early.
    slow.bind = [drawn](Value&, const ExamStartContext&) -> ExamStartResult {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!*drawn && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Ending in an error lets the test also see that a late failure closes the page and takes
        // the splash with it.
        throw ExamStartError("题库正忙");
    };
    set_exam_kind(ExamKind::python, slow);
    Value config = python_exam_config(Value());
    zedo::testing::BoxCatcher box;
    box.poll_ms = 900;
    box.arm();
    // Built directly, not through start(): that would wait for control mode or closing, and
    // neither comes while the drawing is held back by the flag.
    MockExamControlPage page(&home, user, Value(base::Map{{"code", "66"}}), config, repo, {}, [this] { return clock; });
    ASSERT_TRUE(page.splash());
    EXPECT_FALSE(page.splash()->window()->isVisible()); // not before the loading delay
    const auto splash_shown = [&] { return page.splash() && page.splash()->window()->isVisible(); };
    // Not a plain ASSERT, because the drawing must be released before the test returns; otherwise
    // it would run on to its 20 second limit.
    if (!QTest::qWaitFor(splash_shown, 20000)) {
        *drawn = true;
        FAIL() << "the splash did not show";
    }
    const double angle = page.splash()->angle();
    // A changed angle shows that the event loop keeps animating while the drawing is still
    // blocked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.splash() && page.splash()->angle() != angle; }, 20000));
    *drawn = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.closed(); }, 20000));
    EXPECT_EQ(box.text.toStdString(), "抽取试题失败：题库正忙");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.splash(); }, 20000));
    // Takes the slow hooks out again, so that they do not stay registered for the Python kind.
    set_exam_kind(ExamKind::python, {});

    // A quick drawing never shows it.
    Value office = office_exam("14", "random");
    auto quick = start("14", office);
    EXPECT_EQ(quick->mode(), "control");
    EXPECT_TRUE(!quick->splash() || !quick->splash()->window()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !quick->splash(); }, 20000)); // and it is gone once the controller shows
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
    // The refusal comes before an attempt is stored, so there is nothing for the candidate to
    // continue later.
    EXPECT_FALSE(repo.load_latest_attempt(user_key_from_user(user), "66"));
}

} // namespace
} // namespace zedo::mock_exam
