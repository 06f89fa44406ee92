// The Office operation section window offscreen on the demo content's real file-operation and internet
// questions: its strip and controller, moving between questions and tabs, the pending panel, the toolbox
// (office program, simulated browser, wrong-section refusal), the offer to extract a deleted question again,
// the window buttons, the way back to the control page, and the hand-in at the deadline with its retry.

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_geometry.h"
#include "mock_exam/exam_windows_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/office/paper.h"
#include "mock_exam/office/session_fixture.h"
#include "mock_exam/office/ui/operation_page.h"
#include "mock_exam/office_bank_fixture.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/submission.h"
#include "mock_exam/ui/choice_page.h"
#include "mock_exam/ui/control_page.h"
#include "mock_exam/ui/exam_window_style.h"
#include "support/screenshot.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

// Goes straight to scoring and hands the result to the page.
struct DirectView : SubmissionView {
    // show_finish calls this without checking it, so it must be set before a hand-in can finish;
    // the submission_view service in open() does that.
    std::function<void(const Value&, bool)> on_finish;
    std::vector<std::string> errors;
    bool show_missing_files(const std::string&, const Value&) override { return true; }
    bool show_final_confirm(const Value&, bool) override { return true; }
    void show_scoring(const Value&, bool) override {}
    void show_finish(const Value& result, bool automatic) override { on_finish(result, automatic); }
    // The callback in the second argument is dropped, so nothing in this view starts another try.
    // The deadline test gets its second attempt by calling tick() again.
    void show_error(const std::string& message, std::function<void()>) override { errors.push_back(message); }
};

// Runs the page against recorded services: message boxes, questions, started programs and browser
// sessions land in the members below instead of reaching the desktop. The callbacks capture this,
// so a page must not outlive the fixture; the tests hold their pages as locals for that reason.
class OperationPage : public ::testing::Test {
protected:
    testing::OfficeAttemptFixture fixture;
    Value config{base::Map{{"_mock_exam_admission_no", "4401"},
                           {"_subject_content_root", testing::demo_content_root().string()}}};
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<platform::ProcessOptions> started;
    std::vector<std::string> asked;
    // Read when the page asks, not when it is built, so a test may change it between two calls of
    // open().
    bool answer = true;
    // Counts on_closed calls only. A page can be closed while this stays 0, as on the way back
    // through the choice tab.
    int closed = 0;
    bool allow_choice = false;
    // Borrowed pointer to a view handed over as a unique_ptr. It is null until the page first
    // requests a view, and it is usable only as long as that view lives.
    DirectView* view = nullptr;
    std::shared_ptr<internet_tools::WpsWebSession> browsed;

    OperationPage()
    {
        // Both values depend on the attempt fixture, so they are added here and not in the member
        // initialiser. The deadline is 3600 seconds after the test clock, which the strip shows as
        // 60:00.
        config.as_map().set("_mock_exam_workspace_root", fixture.workspace_root.string());
        config.as_map().set("_mock_exam_deadline_at", fixture.clock + 3600);
    }

    // Passes fixture.reloaded(), the same call the tests use to check the saved stage, so opening
    // a second page continues from what the first one stored. Without an index the page picks the
    // question itself.
    std::unique_ptr<WpsOperationExamPage> open(std::optional<std::int64_t> index = std::nullopt)
    {
        WpsOperationExamPage::Services services;
        services.ask = [this](const std::string&, const std::string& text) {
            asked.push_back(text);
            return answer;
        };
        services.show = [this](const std::string& title, const std::string& text, bool) {
            boxes.emplace_back(title, text);
        };
        // The path is built from the program id, so "wps" gives /opt/office/wps, the argument the
        // toolbox test expects. No office program has to be installed.
        services.finder = [](const std::string& id) { return id == "et" ? "" : "/opt/office/" + id; };
        // Only keeps the options, so the test can check the arguments and working folder without a
        // process running.
        services.start_program = [this](const platform::ProcessOptions& options) { started.push_back(options); };
        services.open_ie = [this](QWidget*, std::shared_ptr<internet_tools::WpsWebSession> session) {
            browsed = std::move(session);
        };
        // Reads the clock on every call, so raising fixture.clock moves the page's time without
        // waiting.
        services.now = [this] { return fixture.clock; };
        services.submission_view = [this](WpsOperationExamPage&, std::function<void(const Value&, bool)> finish) {
            auto made = std::make_unique<DirectView>();
            made->on_finish = std::move(finish);
            // The raw pointer is taken before the return moves ownership away; afterwards the test
            // has no other way to reach the recorded errors.
            view = made.get();
            return made;
        };
        WpsOperationExamPage::Callbacks callbacks;
        callbacks.on_closed = [this] { ++closed; };
        callbacks.on_choice_requested = [this] { return allow_choice; };
        return std::make_unique<WpsOperationExamPage>(Value(base::Map{{"nickname", "张三"}}),
                                                      Value(base::Map{{"code", "14"}}), config, fixture.repository,
                                                      fixture.reloaded(), index, callbacks, services);
    }

    static bool has_text(const ui_kit::Canvas* canvas, const std::string& text)
    {
        // Compares the whole text of one item. A label split over two items, or one with extra
        // words, does not count as found.
        for (const auto& item : canvas->items())
            if (item.kind == ui_kit::ItemKind::Text && item.options.text == text)
                return true;
        return false;
    }
    // Only forms the path and creates nothing, so the tests can use it both to check that the page
    // made the folder and to delete it.
    fs::path basic_folder() const { return fixture.workspace() / "basic" / "question_001" / u8"考生文件夹"; }
};

TEST_F(OperationPage, OpensOnThePreparedQuestionWithStripAndController)
{
    auto page = open();
    EXPECT_TRUE(fs::is_directory(basic_folder())) << "the current question is prepared when the window opens";
    EXPECT_TRUE(has_text(page->strip_canvas(), "考生：张三   准考证号：4401"));
    // Matches the deadline set in the fixture's constructor: 3600 seconds left are 60 minutes and
    // 0 seconds. The test clock stands still, so the text cannot drift while the window opens.
    EXPECT_TRUE(has_text(page->strip_canvas(), "60:00"));
    for (const char* tab : {"选择题", "基本操作", "上网", "WPS文字", "WPS表格", "WPS演示", "查看原始素材"})
        EXPECT_TRUE(has_text(page->canvas(), tab)) << tab;
    EXPECT_TRUE(page->prompt()->toPlainText().startsWith("Windows 基本操作题，不限制操作的方式\n"));
    EXPECT_TRUE(page->prompt()->toPlainText().contains("1. 在考生文件夹下创建文件夹"));
    const QImage shot = zedo::testing::grab_screenshot(*page->controller_window(), "wps-operation.png");
    EXPECT_FALSE(shot.isNull());
}

// Builds its own attempt fixture because the strategy has to be in the paper before the attempt is
// made from it. The page gets no services or callbacks here, so the test stays with drawing and
// closing.
TEST(OperationPageTheme, ARandomPaperIsDrawnInTheReferenceTheme)
{
    Value paper = testing::demo_office_paper();
    paper.as_map().set("strategy", "random");
    testing::OfficeAttemptFixture fixture(paper);
    Value config(base::Map{{"_mock_exam_workspace_root", fixture.workspace_root.string()}});
    WpsOperationExamPage page(Value::map(), Value::map(), config, fixture.repository, fixture.attempt);
    ASSERT_NE(page.theme(), nullptr);
    // The expected colour comes from the page's own theme, so the test holds whichever theme was
    // chosen and fails only if the icon ignores it.
    const std::string word_icon = reference_color(page.theme(), "word_icon");
    bool found = false;
    for (const auto& item : page.canvas()->items())
        found = found || (item.kind == ui_kit::ItemKind::Rectangle && item.options.fill == word_icon);
    EXPECT_TRUE(found) << "the document tab's icon has the theme's colour";
    EXPECT_TRUE(page.strip_canvas() != nullptr);
    page.close_to_home();
}

TEST_F(OperationPage, TabsAndNumbersMoveBetweenQuestionsAndSaveTheStage)
{
    auto page = open();
    page->click_controller(220, 20); // the internet tab
    EXPECT_EQ(page->current_index(), 1);
    // Checked on the reloaded attempt and not on the page, which proves that the move was stored.
    EXPECT_EQ(fixture.reloaded().get("stage")->as_text(), "operation");
    EXPECT_EQ(fixture.reloaded().get("operation_index")->as_int64(), 1);
    EXPECT_TRUE(fixture.reloaded().get("operation_state")->get("web-1")->get("prepared")->as_bool());

    // Number cells lie 43 apart from x = 28, so the third one is at 28 + 86 = 114. Question 23 has
    // index 2 because the operation questions start at number 21.
    page->click_controller(28 + 43 * 2, 427); // question 23, pending
    EXPECT_EQ(page->current_index(), 2);
    EXPECT_FALSE(page->prompt()->isVisible());
    EXPECT_TRUE(has_text(page->canvas(), "本题满分：25 分"));
    EXPECT_TRUE(fs::is_directory(fixture.workspace() / "23_wps_word")) << "a pending item gets its folder";
    page->click_controller(60, 67); // previous
    EXPECT_EQ(page->current_index(), 1);
}

TEST_F(OperationPage, ToolboxStartsTheProgramOrTheBrowserWhereTheyBelong)
{
    auto page = open();
    // The test keeps the menu and deletes it at the end, so the action pointers stay valid while
    // they are triggered.
    QMenu* menu = page->open_toolbox(false);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().back()->text(), "WPS Office");
    menu->actions().back()->trigger();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{"/opt/office/wps"});
    EXPECT_EQ(started[0].working_folder, basic_folder());

    // The page is still on question index 0, a file-operation question, so the browser is refused
    // with a message that names the right section.
    page->launch_tool("ie");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().second, "请在“上网”题中使用该工具。");
    page->set_index(1);
    page->launch_tool("ie");
    EXPECT_NE(browsed, nullptr) << "the internet question's session goes to the browser";
    // Index 3 is a question without a bank yet. Asking for its program must give the pending
    // message.
    page->set_index(3);
    page->launch_tool("wps");
    EXPECT_EQ(boxes.back(), std::make_pair(std::string("工具箱"), std::string("题库待接入，完成专项题库后将自动启用")));
    delete menu;
}

TEST_F(OperationPage, DeletedCandidateFolderIsOfferedForExtractionAgain)
{
    // The first page prepares the question and is then closed, so the attempt already records it
    // as prepared. Deleting the folder afterwards makes it a lost folder and not one that was
    // never made.
    open()->close_to_home();
    fs::remove_all(basic_folder());
    answer = false;
    auto declined = open();
    // One question is asked per opening. Declining also leaves the reason in a message box,
    // checked as the latest box below.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "基本操作的考生文件缺失，请在确认后重新提取素材。\n\n是否重新提取当前题目的素材？");
    EXPECT_EQ(boxes.back().second, "基本操作的考生文件缺失，请在确认后重新提取素材。");
    declined->open_original_materials();
    EXPECT_EQ(boxes.back().second, "当前题型题库待接入，尚无原始素材。");
    // The declined page is destroyed before the next one opens, so two pages never work on the
    // same attempt and folder at once.
    declined.reset();

    answer = true;
    auto accepted = open();
    EXPECT_TRUE(fs::is_regular_file(basic_folder() / u8"练习1" / u8"说明.txt"));
    accepted->open_original_materials();
    ASSERT_NE(accepted->materials_window(), nullptr);
    auto* list = accepted->materials_window()->findChild<QListWidget*>("materials");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 4);

    // Copying restores the chosen original entry, and asks for a choice first.
    QPushButton* copy = nullptr;
    // The button has no object name to search for here, so it is found by its label; if several
    // matched, the last would be kept.
    for (QPushButton* button : accepted->materials_window()->findChildren<QPushButton*>())
        copy = button->text() == "复制" ? button : copy;
    ASSERT_NE(copy, nullptr);
    // Nothing is selected yet, so this click must only produce the request to choose an entry.
    copy->click();
    EXPECT_EQ(boxes.back(), std::make_pair(std::string("原始素材"), std::string("请先选择需要复制的素材。")));
    fs::remove(basic_folder() / u8"练习1" / u8"旧.txt");
    // Matching the end of the text lets the entry carry a folder in front of the file name.
    // Exactly one match is required before it is selected.
    const QList<QListWidgetItem*> old = list->findItems("旧.txt", Qt::MatchEndsWith);
    ASSERT_EQ(old.size(), 1);
    old[0]->setSelected(true);
    copy->click();
    EXPECT_EQ(boxes.back().second, "所选素材已复制到考生文件夹。");
    EXPECT_TRUE(fs::is_regular_file(basic_folder() / u8"练习1" / u8"旧.txt"));
}

TEST_F(OperationPage, WindowButtonsAndTheWayBack)
{
    auto page = open();
    const WorkArea area = desktop_work_area(page->controller_window());
    const std::vector<BandTarget> controls = controller_window_controls();
    // The click goes to the middle of the target's own edges, so it follows a changed layout.
    // Control 3 docks the controller to the left half of the work area.
    page->click_controller((controls[3].left + controls[3].right) / 2.0, 20);
    EXPECT_EQ(page->controller_window()->x(), area.left);
    EXPECT_EQ(page->controller_window()->width(), (area.right - area.left) / 2);
    // Control 0 switches off staying on top, which one click must do.
    page->click_controller((controls[0].left + controls[0].right) / 2.0, 20);
    EXPECT_FALSE(page->topmost());

    // on_choice_requested returns false at this point, so the page has to stay open. The same
    // click closes it once allow_choice is true.
    page->click_controller(60, 20); // the choice tab, refused
    EXPECT_FALSE(page->closed());
    allow_choice = true;
    page->click_controller(60, 20);
    EXPECT_TRUE(page->closed());
    EXPECT_EQ(closed, 0) << "going back to the control page does not take the candidate home";
}

TEST_F(OperationPage, DeadlineHandsInAndRetriesAfterAFailure)
{
    auto page = open();
    fs::remove_all(basic_folder()); // the prepared question cannot be scored now
    // The deadline was 3600 seconds ahead, so the clock is now 400 seconds past it.
    fixture.clock += 4000;
    // Called directly so that the test does not depend on the timer firing.
    page->tick();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->errors.size(), 1u);
    EXPECT_NE(view->errors[0].find("基本操作"), std::string::npos); // the section as the candidate knows it
    EXPECT_EQ(page->result_window(), nullptr);
    // The tick is scheduled for the retry 30 seconds later; the files come back meanwhile.
    EXPECT_TRUE(page->tick_timer().isActive());
    EXPECT_EQ(page->tick_timer().interval(), 30000);
    // An empty folder is enough for the second hand-in to go through: the candidate's work may be
    // missing, but its folder may not.
    fs::create_directories(basic_folder());
    page->tick();
    ASSERT_NE(page->result_window(), nullptr);
    EXPECT_EQ(fixture.reloaded().get("status")->as_text(), "auto_submitted");
    page->result_window()->close();
    // Lets events queued by the close run before the callback count is read.
    QApplication::processEvents();
    EXPECT_EQ(closed, 1) << "closing the result takes the candidate home";
}

// The control page of an Office exam opens this window through its operation hook, gets it back for the
// choice tab, and goes home with it.
TEST(OperationHook, ControlPageOpensTheSectionAndGetsItBack)
{
    const testing::RegisteredExamWindows windows;
    zedo::testing::TempDir dir;
    // The page's clock lambda holds a reference to this variable, so it is declared before the
    // page and outlives it.
    double clock = wall_clock_seconds();
    ExamRepository repository = testing::quiet_repository(dir.path(), clock);
    OfficeLoaders loaders = testing::loaders();
    const Value basic = base::json::parse(zedo::testing::file_bytes(testing::bank_fixture_root() / "wps_basic_operation_bank.json"));
    // Replaces the generated records with the fixture bank, because this test opens the section
    // and needs a question whose candidate folder can be prepared. The lambda keeps its own copy
    // of the parsed bank.
    loaders.banks["basic_operation"] = [basic] { return *basic.get("basic_operation_questions"); };
    Value config = testing::office_config("14");
    // The paper is drawn beforehand with a fixed seed, so every run opens the same questions.
    config.as_map().set("_mock_exam_prebuilt_paper", draw_wps_mock_exam(config, seeded_random(2), loaders));
    config.as_map().set("_mock_exam_workspace_root", (dir / "workspaces").string());
    QWidget home;
    home.show();
    MockExamControlPage::Hooks hooks;
    hooks.confirm = [](const std::string&) { return true; };
    MockExamControlPage page(&home, Value(base::Map{{"phone", "13600000000"}}), Value(base::Map{{"code", "14"}}),
                             config, repository, hooks, [&clock] { return clock; });
    // Also stops when the page closes, so a failed start ends the wait early; the next assertion
    // then tells the two outcomes apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.mode() == "control" || page.closed(); }, 20000));
    ASSERT_EQ(page.mode(), "control");

    const auto open_basic = [&] {
        // Scales a point of the 750 by 450 layout to the canvas's real size: on a canvas 1500
        // wide, x = 120 becomes 240. Multiplying before dividing keeps integer rounding small.
        QTest::mouseClick(page.canvas(), Qt::LeftButton, {},
                          QPoint(120 * page.canvas()->width() / 750, 20 * page.canvas()->height() / 450));
        return page.findChild<WpsOperationExamPage*>();
    };
    WpsOperationExamPage* section = open_basic();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(page.mode(), "operation");
    EXPECT_EQ(mock_exam::member_text(section->current_item(), "section_code"), "basic_operation");
    EXPECT_TRUE(fs::is_directory(section->sessions().session_for(section->current_item())->candidate_folder()));

    section->click_controller(40, 20); // the choice tab leads back to the control page
    EXPECT_EQ(page.mode(), "control");
    // deleteLater() takes effect only when its event is delivered. Sending it by hand removes the
    // old section now, so findChild can prove that it is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.findChild<WpsOperationExamPage*>(), nullptr);

    // The earlier pointer refers to a deleted window, so it is replaced before further use.
    section = open_basic();
    ASSERT_NE(section, nullptr);
    section->close_to_home();
    EXPECT_TRUE(page.closed());
    EXPECT_TRUE(home.isVisible());
}

} // namespace
} // namespace zedo::mock_exam
