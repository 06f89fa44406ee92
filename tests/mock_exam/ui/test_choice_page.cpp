// The choice section offscreen on a catalogue exam bound by the real start: answers and marks by pointer,
// navigation by the bands, the answer sheet, question pictures in the scrolled question view, the end of the
// section handing control back, and the deadline handing the exam in (retried 30 s later when the hand-in
// fails).

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/exam_windows_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python_bank_fixture.h"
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
    // Declared first, so the exam windows are registered before any other member exists and
    // released after the others are gone.
    const testing::RegisteredExamWindows windows;
    zedo::testing::TempDir dir;
    // The time is read through lambdas that capture this, so assigning to clock moves the exam
    // forward at once, without waiting. It stands before repo because the initialiser of repo uses
    // it.
    double clock = wall_clock_seconds();
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"phone", "13700000000"}, {"nickname", "小红"}}};
    const Value subject{base::Map{{"code", "30"}, {"name", "模拟科目"}}};
    Value config;

    void SetUp() override { bind(testing::python_catalog()); }

    // Builds config anew, so a test may call it again with a changed catalogue, but only before it
    // opens a page. The content and candidate roots both lie under the temporary folder, and the
    // deadline is set before the start is bound.
    void bind(const Value& catalog)
    {
        config = python_exam_config(Value());
        config.as_map().set("_subject_runtime_catalog", catalog);
        config.as_map().set("_subject_content_root", (dir / "content").string());
        config.as_map().set("_mock_exam_candidate_root", (dir / "candidates").string());
        ensure_exam_deadline(config, clock);
        ExamStartContext context;
        context.repository = &repo;
        context.user = user;
        context.subject_code = "30";
        context.now = [this] { return clock; };
        // A fixed seed makes the draw of questions repeatable.
        context.random = seeded_random(3);
        bind_exam_start(config, context);
    }

    // The page has no parent and the caller gets a plain pointer. Tests hold it in a QPointer,
    // which does not own it but turns null on deletion, so a page that is not handed in has to be
    // deleted by the test.
    ChoiceExamPage* open(ChoiceExamPage::Callbacks callbacks)
    {
        auto* page = new ChoiceExamPage(nullptr, user, subject, config, repo, std::move(callbacks),
                                        [this] { return clock; });
        page->show();
        page->resize(1280, 720);
        // The resize has to take effect before the redraw, because the later clicks are converted
        // from design coordinates with the canvas size of that moment.
        QApplication::processEvents();
        page->redraw();
        return page;
    }

    // Coordinates are given in the page's design space and not in pixels: x = 1850 would lie
    // outside the 1280 pixel window without the conversion.
    static void click(ChoiceExamPage& page, double x, double y)
    {
        QTest::mouseClick(page.canvas(), Qt::LeftButton, {}, page.design_to_canvas(x, y));
    }

    // Asks for the option's position at the moment of the click, since it depends on the question
    // on show. A failed ASSERT leaves only this helper, so the test goes on without the click.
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
    // The fourth callback is asked before the choice section ends. Two of the 40 choices are
    // answered by then, so it receives 38; returning true lets the section end.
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
    // The numbers are 36 design units wide and start at 0, so x = 190 falls into the cell from 180
    // to 216, which is index 5, number 6.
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
    // Moving about is stored as it happens, so the attempt already holds index 4 before the
    // section is handed in.
    EXPECT_EQ(repo.load_attempt(id)->get("current_index")->as_int64(), 4);

    click(*page, 1850, 20); // hand in the choice section
    EXPECT_TRUE(finished);
    const auto attempt = repo.load_attempt(id);
    EXPECT_EQ(mock_exam::member_text(*attempt, "choice_status"), "submitted");
    EXPECT_EQ(mock_exam::member_text(*attempt, "stage"), "operation");
    // The deletion needs the event loop, which qWaitFor keeps running. It returns as soon as the
    // pointer is null, so the 20 seconds are only an upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }, 20000)) << "the handed-in page deletes itself";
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
    // One second past the deadline bound in SetUp. tick is then called directly, so the test does
    // not depend on the real timer firing.
    clock = member_number(config.get("_mock_exam_deadline_at")) + 1;
    page->tick();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(page->expired());       // the failed hand-in leaves the page as it was
    EXPECT_EQ(page->timer().interval(), 30000);
    EXPECT_TRUE(page->timer().isActive());
    choose(*page, "D");                   // answers are still taken before the deadline-bound retry
    outcome = true;
    // Has to be armed before the tick, because the message appears while the tick is running.
    zedo::testing::BoxCatcher box;
    box.arm();
    page->tick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(box.text.toStdString(), "考试时间已结束，系统已自动交卷。");
    EXPECT_TRUE(home);
}

TEST_F(ChoicePage, AnswerSheetShowsProgressLeadsToAQuestionAndEndsTheSection)
{
    bool finished = false;
    // The fourth callback is left empty here, so ending the section goes through the answer sheet
    // instead of a question put to the caller.
    QPointer<ChoiceExamPage> page = open({[&] { finished = true; }, {}, {}, {}, {}});
    choose(*page, "B");
    click(*page, 1672, 20); // 答题卡
    ASSERT_TRUE(page->answer_sheet());
    ChoiceAnswerSheet& sheet = *page->answer_sheet();
    EXPECT_FALSE(sheet.confirming());
    EXPECT_EQ(sheet.numbers_shown(), std::vector<std::string>{"1"}); // a catalogue paper lists what is answered
    // The counts cover the whole paper of 46 questions, so one answer leaves 45. The confirmation
    // further down counts only the 40 choices and therefore says 39.
    EXPECT_TRUE(has_text(*sheet.body(), "总题量：【46题】      已作答：【1题】      未作答：【45题】      标记：【0题】"));
    // This point is the hand-in area. Were the click taken, the sheet would turn to confirming,
    // which the two checks after it rule out.
    click(*page, 1850, 20); // the page takes no click while the sheet is open
    EXPECT_EQ(page->answer_sheet(), &sheet);
    EXPECT_FALSE(sheet.confirming());
    // The row starts at 6 and a cell is 36 wide, so x = 88 falls into the third cell, index 2. The
    // choice closes the sheet and is stored as the current question.
    sheet.click_body(6 + 2 * 36 + 10, 80); // the third number of the first row
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(page->session().current_index(), 2);
    EXPECT_EQ(repo.load_attempt(page->session().attempt_id())->get("current_index")->as_int64(), 2);

    click(*page, 1850, 20); // the hand-in area opens the sheet in confirming mode
    ASSERT_TRUE(page->answer_sheet());
    ChoiceAnswerSheet& confirm = *page->answer_sheet();
    EXPECT_TRUE(confirm.confirming());
    EXPECT_TRUE(has_text(*confirm.body(), "有39个选择题未作答，确认结束选择题部分？"));
    // The buttons sit at the bottom, so y is measured from the height of the body. At this height
    // x = 450 goes back and x = 300 ends the section.
    confirm.click_body(450, confirm.body()->height() - 30); // back to the questions
    EXPECT_FALSE(finished);
    click(*page, 1850, 20);
    ASSERT_TRUE(page->answer_sheet());
    page->answer_sheet()->click_body(300, page->answer_sheet()->body()->height() - 30);
    EXPECT_TRUE(finished);
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(page->session().attempt_id()), "choice_status"), "submitted");
}

TEST_F(ChoicePage, PointerOutlinesTheInteractiveBoxes)
{
    QPointer<ChoiceExamPage> page = open({});
    // Gives no value when nothing is outlined, so one lookup serves for both the presence and the
    // size of the outline.
    const auto outline = [&]() -> std::optional<QRectF> { return page->canvas()->bbox("pointer_feedback"); };
    page->point_design(1560, 20); // the mark button
    ASSERT_TRUE(outline());
    EXPECT_EQ(page->canvas()->cursor().shape(), Qt::PointingHandCursor);
    const QPoint left = page->design_to_canvas(1500, 0);
    // The mark button starts at design x = 1500. Three pixels of tolerance allow for rounding and
    // the width of the line.
    EXPECT_NEAR(outline()->left(), left.x(), 3);
    page->point_design(1750, 20); // between 答题卡 and the hand-in area: nothing
    EXPECT_FALSE(outline());
    EXPECT_EQ(page->canvas()->cursor().shape(), Qt::ArrowCursor);
    page->point_design(900, 1050, true); // the number strip, pressed
    ASSERT_TRUE(outline());
    // The strip is outlined as a whole and not number by number, so its width nearly equals that
    // of the canvas.
    EXPECT_GT(outline()->width(), page->canvas()->width() - 6);
    page->point_design(900, 500);
    EXPECT_FALSE(outline());
    delete page.data();
}

TEST_F(ChoicePage, QuestionPicturesScrollAndStayInsideTheContentRoot)
{
    fs::create_directories(dir / "content" / "pictures");
    QImage tall(300, 2400, QImage::Format_RGB32);
    tall.fill(Qt::darkCyan);
    ASSERT_TRUE(tall.save(QString::fromStdString((dir / "content" / "pictures" / "tall.png").string())));
    // The picture outside the content root really exists, so its refusal below is due to where it
    // lies and not to a missing file.
    ASSERT_TRUE(tall.save(QString::fromStdString((dir / "outside.png").string())));
    Value catalog = testing::python_catalog();
    // Every record gets the pictures, so it does not matter which question the draw puts first.
    for (Value& record : testing::bank_items(catalog, "choice_questions")) {
        record.as_map().set("question_image", "pictures/tall.png");
        record.as_map().set("title_image", "../outside.png"); // outside the content root: refused
        record.as_map().set("image_paths", Value::list({Value("pictures/missing.png"), Value("pictures/tall.png")}));
    }
    bind(catalog);
    QPointer<ChoiceExamPage> page = open({});
    ui_kit::Canvas& canvas = *page->question_canvas();
    // tall.png is named twice, by question_image and in image_paths, but drawn once. The two
    // placeholders stand for the path outside the root and for missing.png.
    EXPECT_EQ(canvas.find_withtag("question_picture").size(), 1u); // each path once
    EXPECT_EQ(canvas.find_withtag("picture_missing").size(), 2u);
    QScrollArea& view = *page->question_scroll();
    EXPECT_GT(canvas.height(), view.viewport()->height());
    const auto picture = canvas.bbox("question_picture");
    ASSERT_TRUE(picture);
    EXPECT_LE(picture->width(), canvas.width()); // scaled down to the text column

    choose(*page, "A"); // the options lie below the picture and are still chosen by pointer
    EXPECT_FALSE(canvas.find_withtag("chosen").empty());
    view.verticalScrollBar()->setValue(500);
    page->redraw(); // the same question keeps its position
    EXPECT_EQ(view.verticalScrollBar()->value(), 500);
    click(*page, 150, 60); // the next question starts at the top
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    delete page.data();
}

TEST_F(ChoicePage, AHandInInProgressLocksTheWindow)
{
    QPointer<ChoiceExamPage> page = open({});
    // Set after the page is open, so the page has to consult the shared config at each action and
    // not only when it is built. An answer, a mark and a step to the next question are then tried,
    // and none may change the session or the store.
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
