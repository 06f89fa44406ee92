// The hand-in windows offscreen: the finish page over a screenshot and without one, the three hand-in dialogs
// drawn without their screenshots, and the reference view driving them through a real hand-in. Each test
// saves its picture under build/screenshots and checks the pixels that matter.

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "base/json.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/submission.h"
#include "mock_exam/ui/finish_page.h"
#include "mock_exam/ui/submission_dialogs.h"
#include "support/modal_answers.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;
using base::json::parse;

// Expected colours are looked up by key through reference_visual_color, so the pixel checks follow
// the theme and no hex value is repeated in the tests.
QColor colour(const char* key)
{
    return QColor(QString::fromStdString(reference_visual_color(key)));
}

// Whether any pixel of the box is clearly red (a thin outline is anti-aliased, so its exact colour may not show).
bool any_red(const QImage& shot, const QRect& box)
{
    // Both loops include the far edge, since QRect::bottom() and right() are the last row and
    // column inside the box. Pure red gives a difference of 255, red blended half into white (255,
    // 128, 128) still gives 127, and white, grey or black give 0, so 60 separates an anti-aliased
    // outline from a neutral ground.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (shot.pixelColor(x, y).red() - shot.pixelColor(x, y).green() > 60)
                return true;
    return false;
}

// Saves the picture for people to look at, then grabs the widget again for the pixel checks. A
// failed save is only an EXPECT, so the pixels are still checked after it.
QImage picture_of(QWidget* widget, const std::string& name)
{
    EXPECT_TRUE(zedo::testing::save_screenshot(widget, name));
    return widget->grab().toImage();
}

TEST(FinishPage, DrawnScreenWithoutScreenshotAndOneExit)
{
    // The content folder is empty, so the page finds no finish screenshot and has to draw its own
    // screen.
    zedo::testing::TempDir content;
    int exits = 0;
    auto* page = new ExamFinishPage(
        nullptr, parse(R"({"subject_code": "14"})"), [&] { ++exits; }, content.path());
    EXPECT_FALSE(page->drew_screenshot());
    EXPECT_EQ(page->windowTitle(), "ZEDO计算机等级考试");
    const QImage shot = picture_of(page->canvas(), "mock_exam_finish_page.png");
    // The size is asserted before any pixel is read, because the fixed positions below only mean
    // something on a canvas of exactly this size.
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    EXPECT_EQ(shot.pixelColor(20, 20), colour("finish_fallback"));
    EXPECT_EQ(shot.pixelColor(1120, 650), colour("selected")); // the button inside its click box
    EXPECT_EQ(shot.pixelColor(805, 650), colour("white"));
    // The attempt above carries no metadata, so this number is the page's default.
    EXPECT_EQ(page->view().get("admission_no")->as_text(), "1477999999010101");

    // QWidget::close() returns false when the close event is refused.
    EXPECT_FALSE(page->close());                                             // only the button leaves the page
    QTest::mouseClick(page->canvas(), Qt::LeftButton, {}, QPoint(900, 640)); // outside the button
    EXPECT_EQ(exits, 0);
    // The second call must not run the exit callback again: the counter stays at 1.
    page->exit_system();
    page->exit_system();
    EXPECT_EQ(exits, 1);
    QApplication::processEvents();
}

TEST(FinishPage, ScreenshotBandsAreErasedAndRewritten)
{
    // This time the content folder gets a finish screenshot before the page is built, which
    // switches the page to its screenshot path.
    zedo::testing::TempDir content;
    fs::create_directories(content / "assets" / "mock_exam");
    // a vertical gradient with "captured" dark text blocks inside both bands, at half size to exercise scaling
    QImage screen(960, 540, QImage::Format_RGB888);
    // Blue depends on the row alone and runs from 60 at the top to 60 + 539 / 3 = 239 at the
    // bottom, while red stays 40 and green 60. A row therefore has one known colour, which lets
    // the test tell a restored background from leftover text.
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x)
            screen.setPixelColor(x, y, QColor(40, 60, qBound(0, 60 + y / 3, 255)));
    QPainter paint(&screen);
    // At the page's double scale this block covers x 920 to 1119 and y 492 to 515; the next one
    // covers y 554 to 577.
    paint.fillRect(QRect(460, 246, 100, 12), Qt::black);
    paint.fillRect(QRect(460, 277, 100, 12), Qt::black);
    // The painter is ended before the image is saved, so all drawing is finished by then.
    paint.end();
    ASSERT_TRUE(screen.save(QString::fromStdString((content / "assets/mock_exam/finish_screen.png").string())));

    auto* page = new ExamFinishPage(nullptr, parse(R"({"metadata": {"admission_no": "9988", "name": "张三"}})"), {},
                                    content.path());
    EXPECT_TRUE(page->drew_screenshot());
    const QImage shot = picture_of(page->canvas(), "mock_exam_finish_page_screenshot.png");
    // the captured text is gone: the band's right part (no new text there) continues the gradient
    const QColor erased = shot.pixelColor(1130, 504);
    // Row 504 of the page is row 252 of the source, where the gradient's blue is 60 + 252 / 3 =
    // 144; black text would give 0 for both blue and red.
    EXPECT_GT(erased.blue(), 100);
    EXPECT_EQ(erased.red(), 40);
    // the new identity is written in white from the band's left edge
    bool white = false;
    // The gradient here has a lightness of about 92, half of 40 + 144, and the black block has 0,
    // so only new white text can pass 200. The search stops at the first such pixel, which keeps
    // the test independent of the font's exact shapes.
    for (int x = 916; x < 1000 && !white; ++x)
        for (int y = 495; y < 512 && !white; ++y)
            white = shot.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(white);
    page->exit_system();
    QApplication::processEvents();
}

TEST(FinishPage, EraseBlendsTheSampleRows)
{
    // Rows 0 and 9 are the sample rows the band is blended from; the rest stays black, so a colour
    // inside the band can only come from the blend.
    QImage picture(4, 10, QImage::Format_RGB888);
    picture.fill(Qt::black);
    for (int x = 0; x < 4; ++x) {
        picture.setPixelColor(x, 0, QColor(0, 0, 0));
        picture.setPixelColor(x, 9, QColor(100, 200, 51));
    }
    // The band starts at x 1, y 2 and ends at x 3, y 6. The weight of row 9 is the position within
    // the band, (y - 2) / 4, and not the distance between the sample rows: row 2 gets 0, row 4
    // gets 0.5 and row 5 gets 0.75, so its red is 100 * 0.75 = 75.
    erase_reference_value(picture, 1, 2, 3, 6, 0, 9);
    EXPECT_EQ(picture.pixelColor(1, 2), QColor(0, 0, 0));
    EXPECT_EQ(picture.pixelColor(2, 4), QColor(50, 100, 26)); // 25.5 goes to the even 26
    EXPECT_EQ(picture.pixelColor(1, 5), QColor(75, 150, 38));
    EXPECT_EQ(picture.pixelColor(0, 4), QColor(0, 0, 0)); // outside the band
}

// There is no "sections" entry here, which is what makes FinalSubmissionDialog use its standard
// layout. The web question has the status "ready" but no answer.
const char* kStandardPaper = R"({"id": "a1", "paper": {"subject_code": "14", "questions": [
    {"exam_id": "choice:1", "number": 1, "section_code": "choice"},
    {"exam_id": "choice:2", "number": 2, "section_code": "choice"},
    {"exam_id": "web:w", "number": 22, "section_code": "web", "status": "ready"}]}})";

TEST(HandInDialogs, MissingFilesConsentGatesContinue)
{
    zedo::testing::TempDir content;
    // Both variants run through the same steps; subject 15 has the shorter dialog.
    for (const bool ms : {false, true}) {
        const Value attempt = parse(ms ? R"({"paper": {"subject_code": "15"}})" : kStandardPaper);
        int opened = 0;
        // Each entry of the list pairs a question number with its file names, several names being
        // joined by a line break. The callback counts how often the folder button is used.
        MissingFilesDialog dialog(
            nullptr, attempt, parse(R"([[22, "ie.data\nIESimult.data"], [23, "WPS.docx"]])"), [&] { ++opened; },
            content.path());
        // The ms dialog is 653 - 629 = 24 pixels shorter and its controls sit that much higher, so
        // the consent box at y 575 is clicked at y 551 there.
        const int o = ms ? -24 : 0;
        EXPECT_EQ(dialog.height(), ms ? 629 : 653);
        EXPECT_FALSE(dialog.drew_screenshot());
        // The dialog has to be shown first, otherwise the isVisible() check after the refused
        // click would prove nothing.
        dialog.show();
        EXPECT_EQ(dialog.canvas()->grab().toImage().pixelColor(70, 605 + o), colour("disabled_button"));
        dialog.click(100, 620 + o); // continue before consent: nothing
        EXPECT_TRUE(dialog.isVisible());
        dialog.click(300, 575 + o);
        EXPECT_TRUE(dialog.consent());
        const QImage shot =
            picture_of(dialog.canvas(), ms ? "mock_exam_missing_files_ms.png" : "mock_exam_missing_files.png");
        // The same pixel was grey before consent, so the button's colour follows the tick.
        EXPECT_EQ(shot.pixelColor(70, 605 + o), colour("selected"));
        dialog.click(300, 575 + o);
        EXPECT_FALSE(dialog.consent()); // ticking twice unticks
        // Consent is off at this point, yet the folder opens: only the continue button is gated by
        // it.
        dialog.click(300, 620 + o);
        EXPECT_EQ(opened, 1);
        // Consent is given again, because the last tick removed it and continue would do nothing.
        dialog.click(300, 575 + o);
        dialog.click(100, 620 + o);
        EXPECT_TRUE(dialog.answer());
    }
}

TEST(HandInDialogs, AnswerProgressStandardAndConfigured)
{
    zedo::testing::TempDir content;
    // Question 1 is answered and question 2 is marked, so the two neighbouring circles must look
    // different.
    FinalSubmissionDialog standard(nullptr, parse(kStandardPaper), parse(R"({"choice:1": "A"})"), {"choice:2"}, false,
                                   std::nullopt, content.path());
    EXPECT_FALSE(standard.configured());
    standard.show();
    const QImage shot = picture_of(standard.canvas(), "mock_exam_answer_progress.png");
    EXPECT_EQ(shot.pixelColor(15, 85 + 34), colour("answered")); // number 1 answered
    // The numbers are 36 pixels apart: this box starts at x 56 for number 2 and the next check
    // uses x 20, the same spot on number 1, which is not marked.
    EXPECT_TRUE(any_red(shot, QRect(56, 85 + 34 - 14, 6, 4)));   // number 2's marked outline
    EXPECT_FALSE(any_red(shot, QRect(20, 85 + 34 - 14, 6, 4)));
    // Three questions less one answer leaves 2: the marked choice question and the web question
    // both count as unanswered.
    EXPECT_EQ(standard.view().get("confirm_text")->as_text(), "有2个试题未作答，确认交卷？");
    // This position is the confirming button; the configured dialog below is clicked at x 450,
    // which declines.
    standard.click(300, 630);
    EXPECT_TRUE(standard.answer());

    // a configured paper of 45 questions in one group: three rows of numbers
    std::string questions;
    // The comma goes before each question but the first, so the joined text stays a valid JSON
    // array.
    for (int i = 1; i <= 45; ++i)
        questions += std::string(i > 1 ? "," : "") + R"({"exam_id": "choice:)" + std::to_string(i) +
                     R"(", "number": )" + std::to_string(i) + R"(, "section_code": "choice"})";
    // The "sections" entry is what turns the dialog to its configured layout.
    const Value configured = parse(R"({"paper": {"subject_code": "14", "sections": [{"question_count": 45}],
        "questions": [)" + questions +
                                   "]}}");
    FinalSubmissionDialog dialog(nullptr, configured, parse(R"({"choice:41": "B"})"), {}, false, std::nullopt,
                                 content.path());
    ASSERT_TRUE(dialog.configured());
    dialog.show();
    picture_of(&dialog, "mock_exam_answer_progress_configured.png");
    // The configured layout has a separate canvas for the question groups, so the positions below
    // count from that canvas and not from the dialog.
    const QImage list = dialog.groups_canvas()->grab().toImage();
    // A row holds 20 numbers, so 41 is the first on the third row, two row steps of 36 down, which
    // is the 72. The next check, one column step to the right, is number 42, which has no answer.
    EXPECT_EQ(list.pixelColor(16, 18 + 44 + 72), colour("answered")); // number 41 on the third row
    EXPECT_NE(list.pixelColor(16 + 36, 18 + 44 + 72), colour("answered"));
    dialog.click(450, 630);
    EXPECT_FALSE(dialog.answer());
}

TEST(HandInDialogs, ScoringProgressFollowsNumbers)
{
    zedo::testing::TempDir content;
    // The window starts at number 24 and shows no other until it is told to.
    auto* window = new ScoringProgressDialog(nullptr, Value::map(), 24, false, content.path());
    EXPECT_FALSE(window->drew_screenshot());
    window->set_current_number(25);
    EXPECT_EQ(window->view().get("message")->as_text(), "正在评阅第25题");
    const QImage shot = picture_of(window->canvas(), "mock_exam_scoring_progress.png");
    EXPECT_EQ(shot.pixelColor(198, 10), colour("button_blue"));
    // The user cannot close the window while scoring runs, so the test deletes it directly.
    EXPECT_FALSE(window->close());
    delete window;
}

// A stand-in screenshot of one flat colour, so that anything drawn over it shows.
void write_picture(const fs::path& content, const char* name, int width, int height)
{
    // Creating folders that already exist is no error, so a test may write several pictures into
    // one content folder. A failed ASSERT below leaves only this helper, not the test that called
    // it.
    fs::create_directories(content / "assets" / "mock_exam");
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(QColor("#123456"));
    ASSERT_TRUE(picture.save(QString::fromStdString((content / "assets" / "mock_exam" / name).string())));
}

// A paper without "sections", so the dialog takes the standard layout, where the screenshot is
// used.
Value twenty_five_choices()
{
    std::string questions;
    for (int i = 1; i <= 25; ++i)
        questions += std::string(i > 1 ? "," : "") + R"({"exam_id": "choice:)" + std::to_string(i) +
                     R"(", "number": )" + std::to_string(i) + R"(, "section_code": "choice"})";
    return parse(R"({"paper": {"subject_code": "14", "questions": [)" + questions + "]}}");
}

TEST(HandInDialogs, ScreenshotStaysUntouchedUntilSomethingChanges)
{
    zedo::testing::TempDir content;
    // The flat colour makes a redrawn spot visible: wherever the pixel still equals it, the dialog
    // has drawn nothing.
    write_picture(content.path(), "final_submit_progress.png", 377, 335); // scaled up to 754 x 671
    const QColor plain("#123456");
    {
        // With no answers and no marks the dialog agrees with what its screenshot already shows,
        // so it must draw nothing over it.
        FinalSubmissionDialog dialog(nullptr, twenty_five_choices(), Value::map(), {}, false, std::nullopt,
                                     content.path());
        ASSERT_TRUE(dialog.drew_screenshot());
        dialog.show();
        const QImage shot = dialog.canvas()->grab().toImage();
        EXPECT_EQ(shot.pixelColor(10, 40), plain);   // no summary
        EXPECT_EQ(shot.pixelColor(15, 119), plain);  // no circle
        EXPECT_EQ(shot.pixelColor(180, 582), plain); // no prompt
    }
    // One mark is enough to redraw the summary and that question's circle, but nothing else.
    FinalSubmissionDialog marked(nullptr, twenty_five_choices(), Value::map(), {"choice:3"}, false, std::nullopt,
                                 content.path());
    marked.show();
    const QImage shot = picture_of(marked.canvas(), "mock_exam_answer_progress_marked.png");
    EXPECT_EQ(shot.pixelColor(10, 40), colour("summary_background"));
    // Number 1 has its centre at x 23 and number 3 lies two steps of 36 further, at 95; the check
    // is 8 pixels left of the centre, just as x 15 is for number 1.
    EXPECT_EQ(shot.pixelColor(23 + 72 - 8, 119), colour("white")); // the marked number 3
    EXPECT_EQ(shot.pixelColor(15, 119), plain);                    // number 1 is left to the picture
    EXPECT_EQ(shot.pixelColor(180, 582), plain);                   // still 25 unanswered: no prompt

    write_picture(content.path(), "scoring_progress.png", 396, 248);
    ScoringProgressDialog scoring(nullptr, Value::map(), 24, false, content.path());
    EXPECT_EQ(scoring.canvas()->grab().toImage().pixelColor(198, 187), plain); // 24 is the picture's own text
    // Any other number than the pictured one has to be drawn over the screenshot's text.
    scoring.set_current_number(25);
    EXPECT_NE(scoring.canvas()->grab().toImage().pixelColor(135, 178), plain);
}

// Presses a button of the next message box that opens and keeps its title and text.
struct BoxPresser {
    // It must name a button the box really has, since button() gives null for one that is missing.
    QMessageBox::StandardButton press;
    // Title and text joined by "|"; it stays empty until a box has been pressed.
    QString seen;
    // Call this before the code that opens the box: the box blocks its caller, and the timer then
    // fires inside the box's own event loop. The presser must outlive the timer, which holds a
    // pointer to it.
    void arm()
    {
        QTimer::singleShot(10, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box->windowTitle() + "|" + box->text();
                box->button(press)->click();
            } else {
                // No message box is up yet, so look again in another 10 ms.
                arm();
            }
        });
    }
};

TEST(HandInViews, MessageBoxesAndTheRetryBox)
{
    // The plain view turns every question into a message box; the answer is the button pressed.
    MessageboxSubmissionView plain(nullptr, {});
    BoxPresser no{QMessageBox::No, {}};
    no.arm();
    EXPECT_FALSE(plain.show_missing_files("检测到未完成题目", Value::map()));
    EXPECT_EQ(no.seen, "未完成题目|检测到未完成题目");
    BoxPresser yes{QMessageBox::Yes, {}};
    yes.arm();
    EXPECT_TRUE(plain.show_final_confirm(Value::map(), false));
    EXPECT_EQ(yes.seen, "模拟考试|确认交卷吗？交卷后将不能继续作答。");
    BoxPresser ok{QMessageBox::Ok, {}};
    ok.arm();
    plain.show_error("坏了", [] { ADD_FAILURE() << "the message-box view offers no retry"; });
    EXPECT_EQ(ok.seen, "模拟考试|交卷评分失败：坏了\n考试存档仍保留，请重试。");

    // The reference view asks whether to retry at once, and only the Retry button runs the
    // callback: the count reaches 1 here and stays there after Cancel.
    ReferenceSubmissionView reference(nullptr, {});
    int retries = 0;
    BoxPresser retry{QMessageBox::Retry, {}};
    retry.arm();
    reference.show_error("评分失败", [&] { ++retries; });
    EXPECT_EQ(retry.seen, "模拟考试评分失败|交卷评分失败：评分失败\n\n考试存档仍保留，是否立即重试？");
    EXPECT_EQ(retries, 1);
    BoxPresser cancel{QMessageBox::Cancel, {}};
    cancel.arm();
    reference.show_error("评分失败", [&] { ++retries; });
    EXPECT_EQ(retries, 1);
}

TEST(HandInViews, WorkFolderOfAnAttempt)
{
    zedo::testing::TempDir dir;
    // The view gets the work root from a callback and the content root as a plain path; the second
    // one is searched for older workspaces.
    ReferenceSubmissionView view(
        nullptr, {}, nullptr, [&]() -> std::optional<fs::path> { return dir / "root"; }, dir / "content");
    EXPECT_EQ(view.attempt_work_folder(parse(R"({"id": "att1"})")), dir / "root" / "att1");
    EXPECT_EQ(view.attempt_work_folder(parse(R"({})")), dir / "root");
    EXPECT_EQ(view.attempt_work_folder(parse(R"({"id": "../x"})")), dir / "root"); // unsafe id: the folder itself
    // The root already ends in the attempt's id, so the id must not be appended a second time.
    ReferenceSubmissionView named(nullptr, {}, nullptr,
                                  [&]() -> std::optional<fs::path> { return dir / "root" / "att1"; });
    EXPECT_EQ(named.attempt_work_folder(parse(R"({"id": "att1"})")), dir / "root" / "att1");
    // a legacy workspace under the content root is used when it exists
    fs::create_directories(dir / "content" / "workspace" / "mock_exam_wps" / "old1");
    EXPECT_EQ(view.attempt_work_folder(parse(R"({"id": "old1"})")),
              dir / "content" / "workspace" / "mock_exam_wps" / "old1");
}

// A hand-in through the reference view on a real store: review, confirm, scoring, finish page, result.
TEST(ReferenceView, DrivesTheDialogsToTheFinishPage)
{
    zedo::testing::TempDir dir;
    ExamRepositoryOptions options;
    options.path = dir / "mock_exam.db";
    // The recorder is replaced by one that does nothing, as this test is not about snapshots.
    options.snapshot_recorder = [](const fs::path&, const std::string&) {};
    const ExamRepository repo(options);
    const Value paper = parse(R"({"subject_code": "14", "strategy": "random", "questions": [
        {"exam_id": "choice:1", "number": 1, "section_code": "choice"},
        {"exam_id": "web:w", "number": 22, "section_code": "web", "status": "ready"}]})");
    // One choice question gets an answer and the web question has no files, which is what brings
    // up the missing-files dialog before the confirmation.
    auto [attempt, resumed] = repo.get_or_create_active("u", "14", 3600, {"choice:1", "web:w"}, paper);
    const std::string id = attempt.get("id")->as_text();
    repo.save_answer(id, "choice:1", "A");

    Value shown;
    ReferenceSubmissionView view(
        nullptr, [&](const Value& result, bool) { shown = result; }, &repo,
        [&]() -> std::optional<fs::path> { return dir / "work"; }, dir.path());
    std::vector<std::string> dialogs;
    // The hook runs before a dialog is shown, while the dialog then blocks the test. The clicks
    // are therefore queued with a zero timer and run in the dialog's event loop; tying the timer
    // to the dialog drops it if the dialog is destroyed first.
    view.before_dialog = [&](ExamCanvasDialog& dialog) {
        dialogs.push_back(dialog.windowTitle().toStdString());
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (auto* missing = qobject_cast<MissingFilesDialog*>(&dialog)) {
                // Consent has to come first, since the continue button ignores clicks without it.
                missing->click(300, 575);
                missing->click(100, 620);
            } else {
                dialog.click(300, 630);
            }
        });
    };
    std::vector<std::int64_t> progress;
    // Stands in for the real scoring: it drives the progress window and must store the result
    // itself before returning it.
    const SubmissionFinalizer finalizer = [&](const ExamRepository& store, Value& claimed, const std::string& status) {
        EXPECT_NE(view.scoring_window(), nullptr);
        // The window starts at 24, and lower numbers must not move it back.
        for (std::int64_t number : {21, 22, 23, 24}) {
            view.update_scoring(number);
            progress.push_back(view.scoring_window()->view().get("current_number")->as_int64());
        }
        const Value result = parse(R"({"total_score": 1, "choice_score": 1})");
        store.save_result(claimed.get("id")->as_text(), result, status);
        return result;
    };
    SubmissionCoordinator coordinator(repo, finalizer, view);
    EXPECT_EQ(coordinator.request_submit(id), "finish");
    EXPECT_EQ(dialogs, (std::vector<std::string>{"缺失文件", "作答进度"}));
    EXPECT_EQ(progress, (std::vector<std::int64_t>{24, 24, 24, 24})); // 21 to 23 are ignored
    ASSERT_NE(view.finish_page(), nullptr);
    // The coordinator has finished, but the result is held back until the student leaves the
    // finish page with its button.
    EXPECT_TRUE(shown.is_null());
    QTest::mouseClick(view.finish_page()->canvas(), Qt::LeftButton, {}, QPoint(1050, 640));
    EXPECT_EQ(shown.get("total_score")->as_int64(), 1);
    QApplication::processEvents();
}

} // namespace
} // namespace zedo::mock_exam
