// The Python exam's operation section offscreen on a bound attempt: opening at a stored index, moving between
// the questions, IDLE and its refusal, the locked controller after the deadline, the choice tab the control page
// may refuse, and the title-bar buttons whose state carries over to the next exam window.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "base/record_text.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/exam_repository_fixture.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/catalogue_items.h"
#include "mock_exam/python/exam_fixture.h"
#include "mock_exam/python/ui/operation_page.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/exam_window_style.h"
#include "services/notes/notes_service.h"
#include "services/notes/notes_store.h"
#include "services/notes/ui/notes_ui.h"
#include "support/scripted_opener.h"
#include "support/temp_dir.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::mock_exam {
namespace {

namespace fs = std::filesystem;

class PythonOperationPage : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    double clock = 1'800'000'000;
    ExamRepository repo = testing::quiet_repository(dir.path(), clock);
    const Value user{base::Map{{"phone", "13600000000"}}};
    Value config = testing::python_exam_test_config(dir.path(), clock);
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> errors;
    std::vector<bool> submitted;
    bool take_choice = true;
    int choice_requests = 0;
    std::string id;

    void SetUp() override { id = testing::bind_test_python_exam(repo, config, user, clock, 9).attempt_id; }

    std::function<services::NotesController*()> notes;
    bool with_submit = true;
    bool answer_yes = true;
    std::vector<std::string> notices;
    int closed_home = 0;
    /// The strip heights the section reserved, with the window that holds them.
    std::vector<std::pair<int, QWidget*>> reserved;

    std::unique_ptr<PythonOperationExamPage> open(std::optional<std::int64_t> start = {},
                                                  const Value* attempt = nullptr)
    {
        PythonOperationExamPage::Callbacks callbacks;
        callbacks.notes = notes;
        callbacks.start = [this](const std::vector<std::string>& command, const fs::path&) { started.push_back(command); };
        callbacks.show_error = [this](const std::string& text) { errors.push_back(text); };
        if (with_submit)
            callbacks.submit = [this](bool automatic) {
                submitted.push_back(automatic);
                return std::string("scoring");
            };
        callbacks.show_notice = [this](const std::string& text) { notices.push_back(text); };
        callbacks.confirm = [this](const std::string&) { return answer_yes; };
        callbacks.on_closed = [this] { ++closed_home; };
        callbacks.set_header_height = [this](int height, QWidget* strip) { reserved.emplace_back(height, strip); };
        callbacks.on_choice_requested = [this] {
            ++choice_requests;
            return take_choice;
        };
        return std::make_unique<PythonOperationExamPage>(user, config, repo, attempt ? *attempt : *repo.load_attempt(id),
                                                         start, std::move(callbacks), [this] { return clock; });
    }

    /// The section over a catalogue paper of subject 14 (the attempt holds no frozen paper).
    std::unique_ptr<PythonOperationExamPage> open_catalogue(std::optional<std::int64_t> start = {})
    {
        config.as_map().set("_mock_exam_paper", Value(base::Map{{"subject_code", "14"}, {"strategy", "custom"}}));
        Value attempt = *repo.load_attempt(id);
        attempt.as_map().set("paper", Value::map());
        auto page = open(start, &attempt);
        EXPECT_FALSE(page->python_paper());
        return page;
    }

    /// Writes a one-colour picture into the content's exam-room assets.
    void exam_asset(const char* name, int width, int height, const QColor& colour)
    {
        const fs::path folder = dir / "content" / "assets" / "mock_exam";
        fs::create_directories(folder);
        QImage shot(width, height, QImage::Format_RGB32);
        shot.fill(colour);
        ASSERT_TRUE(shot.save(QString::fromStdString((folder / name).string())));
    }

    /// The four controller screenshots, each in a colour of its own.
    void coloured_screenshots(const QColor& base, const QColor& basic, const QColor& simple, const QColor& comprehensive)
    {
        exam_asset("desktop_control_start.png", 750, 450, base);
        exam_asset("operation_basic_shell.png", 750, 450, basic);
        exam_asset("operation_simple_shell.png", 750, 450, simple);
        exam_asset("operation_comprehensive_shell.png", 750, 450, comprehensive);
    }

    /// A mouse event of `type` at a point of a widget, through the event loop's filters.
    static void mouse_at(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::NoButton)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, {});
        QApplication::sendEvent(widget, &event);
    }

    double stored_index() { return member_number(repo.load_attempt(id)->get("operation_index")); }

    /// The picture the controller canvas shows (its one image item).
    static QSize picture_size(ui_kit::Canvas& canvas)
    {
        for (const ui_kit::CanvasItem& item : canvas.items())
            if (item.kind == ui_kit::ItemKind::Image)
                return item.options.image.size();
        return {};
    }

    /// The controller's picture as an image.
    static QImage picture(ui_kit::Canvas& canvas)
    {
        for (const ui_kit::CanvasItem& item : canvas.items())
            if (item.kind == ui_kit::ItemKind::Image)
                return item.options.image.toImage().convertToFormat(QImage::Format_RGB32);
        return {};
    }

    /// The pointer moving over a point of a widget, through the event loop's filters.
    static void move_to(QWidget* widget, QPointF at)
    {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(widget, &move);
    }

    /// A left click released at a point of a canvas, through the event loop's filters.
    static void release_at(QWidget* widget, QPointF at)
    {
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(widget, &release);
    }
};

TEST_F(PythonOperationPage, OpensAtTheStoredIndexClampedAndMovesBetweenQuestions)
{
    repo.save_stage(id, "operation", 9);
    auto page = open();
    EXPECT_EQ(page->current_index(), 5); // question 46
    EXPECT_EQ(page->window()->windowTitle().toStdString(), "ZEDO考试系统");
    EXPECT_EQ(page->top_window()->windowTitle().toStdString(), "二级Python考试状态栏");
    page->click_controller(200, 20); // the simple application tab
    EXPECT_EQ(page->current_index(), 3);
    page->click_controller(2 + 36 * 1, 420); // number 42 in the footer
    EXPECT_EQ(page->current_index(), 1);
    page->click_controller(50, 70); // previous
    page->click_controller(50, 70); // previous at 41 stays, but stores the stage again
    EXPECT_EQ(page->current_index(), 0);
    EXPECT_EQ(stored_index(), 0);
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "stage"), "operation");
}

TEST_F(PythonOperationPage, IdleStartsInTheQuestionFolderOrExplainsWhatIsMissing)
{
    auto page = open(0);
    ::setenv("ZEDO_STUDENT_PYTHON", (dir / "no-python").c_str(), 1);
    ::setenv("ZEDO_PYTHON35", (dir / "no-python").c_str(), 1);
    page->launch_idle();
    ::unsetenv("ZEDO_STUDENT_PYTHON");
    ::unsetenv("ZEDO_PYTHON35");
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "未找到可用的 Python 3.5，请先安装考试环境。");
}

TEST_F(PythonOperationPage, AfterTheDeadlineClicksDoNothingAndTheTickHandsIn)
{
    auto page = open(0);
    clock += 7200;
    page->click_controller(150, 70); // next
    EXPECT_EQ(page->current_index(), 0);
    page->launch_idle();
    EXPECT_TRUE(started.empty());
    page->tick();
    EXPECT_EQ(submitted, std::vector<bool>{true});
}

TEST_F(PythonOperationPage, WithoutTheExamsHandInTheSectionEndsTheAttemptItself)
{
    with_submit = false;
    auto page = open(2);
    answer_yes = false;
    page->click_strip(1870, 20); // the hand-in zone, not confirmed
    EXPECT_FALSE(page->closed());
    answer_yes = true;
    page->click_strip(1870, 20);
    EXPECT_TRUE(page->closed());
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "status"), "submitted");
    EXPECT_NE(stored_index(), 2); // a hand-in does not store the stage
    EXPECT_EQ(closed_home, 1);

    const std::string next = testing::bind_test_python_exam(repo, config, user, clock, 10).attempt_id;
    id = next;
    auto expired = open(0);
    clock += 7200;
    expired->tick();
    EXPECT_EQ(mock_exam::member_text(*repo.load_attempt(id), "status"), "auto_submitted");
    EXPECT_EQ(notices, std::vector<std::string>{"考试时间已结束，系统已自动交卷。"});
    EXPECT_TRUE(expired->closed());
    EXPECT_EQ(closed_home, 2);
}

TEST_F(PythonOperationPage, AChoiceTabTheControlPageRefusesKeepsTheSectionOpen)
{
    auto page = open(2);
    take_choice = false;
    page->click_controller(40, 20);
    EXPECT_EQ(choice_requests, 1);
    EXPECT_FALSE(page->closed());
    take_choice = true;
    page->click_controller(40, 20);
    EXPECT_TRUE(page->closed());
    EXPECT_EQ(stored_index(), 2);
}

TEST_F(PythonOperationPage, DockingMovesTheWindowOnlyAndCarriesOverToTheNextWindow)
{
    auto page = open(0);
    QWidget* window = page->window();
    const QRect normal = window->geometry();
    EXPECT_EQ(page->chrome().pin_hint(), "取消窗口最前");
    page->click_controller(650, 20); // pin off
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(page->chrome().pin_hint(), "保持窗口最前");

    page->click_controller(740, 20); // dock right: the side rectangle of the work area, on top again
    // The work area is the system's on Windows (the desktop less the taskbar), the screen elsewhere.
    const WorkArea area = desktop_work_area(window);
    const int width = std::min(500, area.right - area.left);
    EXPECT_EQ(window->geometry(), QRect(area.right - width, area.top, width, area.bottom - area.top));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The next exam window of the attempt comes up docked as well; the restore glyph undocks to the old place.
    page->shutdown(true, [] {});
    page.reset();
    auto next = open(1);
    EXPECT_EQ(next->chrome().dock_edge(), "right");
    EXPECT_EQ(next->window()->geometry().width(), width);
    next->click_controller(695, 20);
    EXPECT_EQ(next->chrome().dock_edge(), "");
    EXPECT_EQ(next->window()->geometry(), normal);
}

TEST_F(PythonOperationPage, DockingRecomposesThePictureAndClicksAreMappedThroughIt)
{
    auto page = open(0);
    page->click_controller(740, 20); // dock right
    QApplication::processEvents();
    const QSize size = page->window()->size();
    ASSERT_EQ(size.width(), std::min(500, QGuiApplication::primaryScreen()->geometry().width()));
    EXPECT_EQ(picture_size(*page->canvas()), size);
    EXPECT_EQ(page->content_view()->geometry(), QRect(2, 95, size.width() - 4, size.height() - 140));
    const std::optional<QRectF> numbers = page->canvas()->bbox("question_number");
    ASSERT_TRUE(numbers);
    EXPECT_NEAR(numbers->center().y(), size.height() - 27, 1); // the numbers sit in the window's footer

    release_at(page->canvas(), QPointF(size.width() - 188 + 130, size.height() - 20)); // the footer's next
    EXPECT_EQ(page->current_index(), 1);
    release_at(page->canvas(), QPointF(260, size.height() - 20)); // between numbers and buttons: nothing
    EXPECT_EQ(page->current_index(), 1);
    release_at(page->canvas(), QPointF(10, size.height() - 20)); // number 41 of the footer
    EXPECT_EQ(page->current_index(), 0);
    release_at(page->canvas(), QPointF(20 + 36, size.height() - 20)); // number 42
    EXPECT_EQ(page->current_index(), 1);

    page->click_controller(695, 20); // undocked again: the reference picture
    QApplication::processEvents();
    EXPECT_EQ(picture_size(*page->canvas()), QSize(750, 450));
}

TEST_F(PythonOperationPage, TheShellTakesEachPartFromTheScreenshotThatShowsItsState)
{
    // Each screenshot in a colour of its own: the base, and the basic, simple and comprehensive sections.
    const QColor base(200, 0, 0), basic(0, 200, 0), simple(0, 0, 200), comprehensive(200, 200, 0);
    coloured_screenshots(base, basic, simple, comprehensive);
    auto page = open(0);
    QImage shown = picture(*page->canvas());
    EXPECT_EQ(shown.pixelColor(200, 300), base);    // the body
    EXPECT_EQ(shown.pixelColor(200, 20), basic);    // the tabs of the current section
    EXPECT_EQ(shown.pixelColor(300, 70), basic);    // the toolbar band
    EXPECT_EQ(shown.pixelColor(50, 70), basic);     // "previous" disabled on the first question
    EXPECT_EQ(shown.pixelColor(600, 420), basic);
    EXPECT_EQ(shown.pixelColor(140, 70), basic);    // "next" enabled
    EXPECT_EQ(shown.pixelColor(700, 420), basic);

    page->click_controller(350, 20); // the comprehensive question, the last
    shown = picture(*page->canvas());
    EXPECT_EQ(shown.pixelColor(200, 20), comprehensive);
    EXPECT_EQ(shown.pixelColor(50, 70), simple);    // "previous" enabled
    EXPECT_EQ(shown.pixelColor(600, 420), simple);
    EXPECT_EQ(shown.pixelColor(140, 70), comprehensive); // "next" disabled
    EXPECT_EQ(shown.pixelColor(700, 420), comprehensive);
}

TEST_F(PythonOperationPage, ATallQuestionPictureScrollsAndKeepsItsPlaceOnARedraw)
{
    auto page = open(0);
    EXPECT_FALSE(page->content_scrolls());
    const Value& item = page->items().items().at(0);
    const fs::path picture = base::text_of(&item.get("image_paths")->items().at(0));
    fs::create_directories(picture.parent_path());
    QImage tall(1200, 1800, QImage::Format_RGB32);
    tall.fill(Qt::darkCyan);
    ASSERT_TRUE(tall.save(QString::fromStdString(picture.string())));
    page->redraw(true);

    ASSERT_TRUE(page->content_scrolls());
    QScrollBar* bar = page->content_view()->verticalScrollBar();
    EXPECT_EQ(page->content_view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(bar->maximum(), 0);
    const auto shown = page->content_canvas()->find_withtag("question_image");
    ASSERT_EQ(shown.size(), 1u); // the blank second path is skipped
    const QSize drawn = page->content_canvas()->item(shown[0])->options.image.size();
    EXPECT_LT(drawn.width(), page->content_canvas()->width()); // scaled down to the content, never enlarged
    EXPECT_NEAR(drawn.height(), drawn.width() * 1.5, 2);
    EXPECT_EQ(page->content_canvas()->width(), page->content_view()->width() - 15);

    bar->setValue(120);
    page->redraw(true); // the clock's and a colour change's redraws keep the place
    EXPECT_EQ(bar->value(), 120);
    page->click_controller(150, 70); // another question starts at its top
    page->click_controller(50, 70);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PythonOperationPage, TheNumberBadgeOpensTheQuestionsNote)
{
    QWidget root;
    root.show();
    auto opener = std::make_shared<zedo::testing::ScriptedHttpsOpener>();
    const services::NotesSessionProvider session = [] { return services::NotesSession{"13600000000", "token"}; };
    auto store = std::make_shared<services::NotesStore>(dir / "notes" / services::NOTES_DATABASE_FILE);
    auto service = std::make_shared<services::NotesService>(
        store, std::make_shared<services::NotesClient>("https://notes.test/", opener), session);
    const platform::EnvLookup env = [](const std::string&) { return std::optional<std::string>("1"); };
    services::NotesController* controller = services::configure_notes(&root, session, service, "", env);
    ASSERT_NE(controller, nullptr);
    notes = [controller] { return controller; };

    auto page = open(1);
    const std::optional<QRectF> badge = page->content_canvas()->bbox("cloud_note_badge");
    ASSERT_TRUE(badge);
    release_at(page->content_canvas(), badge->center());
    const Value& item = page->items().items().at(1);
    const services::NotesController::EditorId wanted{"13600000000", "66", mock_exam::member_text(item, "section_code"),
                                                     mock_exam::member_text(item, "internal_id")};
    ASSERT_TRUE(controller->editors().contains(wanted));
    for (const auto& [editor_id, editor] : controller->editors())
        if (editor)
            editor->hide();
    page.reset();
    controller->close();
}

TEST_F(PythonOperationPage, TheStripHeaderCollapsesRevealsAndKeepsADockedControllerDocked)
{
    auto page = open(0);
    QWidget* strip = page->top_window();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Opened at full height: the section's own strip holds the reservation.
    EXPECT_EQ(reserved, (std::vector<std::pair<int, QWidget*>>{{40, strip}}));
    EXPECT_EQ(strip->geometry(), QRect(screen.x(), screen.y(), screen.width(), 40));
    EXPECT_EQ(page->top_canvas()->size(), strip->size());
    EXPECT_EQ(page->top_canvas()->find_withtag("python_identity").size(), 2u); // name and admission number

    page->click_controller(740, 20); // dock right
    const QRect docked = page->window()->geometry();
    page->click_strip(1570); // collapse
    EXPECT_TRUE(member_flag(config, "_mock_exam_header_collapsed"));
    EXPECT_EQ(reserved.back(), std::make_pair(2, strip));
    EXPECT_EQ(strip->geometry().y(), screen.y() - (40 - 2));
    EXPECT_EQ(page->chrome().dock_edge(), "right"); // docked again once the top shrank
    EXPECT_EQ(page->window()->geometry(), docked);

    QEnterEvent enter(QPointF(10, 39), QPointF(10, 39), QPointF(10, 39));
    QApplication::sendEvent(page->top_canvas(), &enter); // the pointer on the 2-pixel edge
    EXPECT_FALSE(member_flag(config, "_mock_exam_header_collapsed"));
    EXPECT_EQ(reserved, (std::vector<std::pair<int, QWidget*>>{{40, strip}, {2, strip}, {40, strip}}));
    EXPECT_EQ(strip->geometry().y(), screen.y());
    EXPECT_EQ(page->chrome().dock_edge(), "right");

    // During a hand-in the strip keeps its height.
    config.as_map().set("_mock_exam_submission_in_progress", true);
    page->click_strip(1570);
    EXPECT_FALSE(member_flag(config, "_mock_exam_header_collapsed"));
    config.as_map().set("_mock_exam_submission_in_progress", false);

    // Once the layers are hidden for the result the header ignores the strip.
    page->hide_layers();
    page->click_strip(1570);
    EXPECT_FALSE(member_flag(config, "_mock_exam_header_collapsed"));
    EXPECT_TRUE(page->header().disposed());
}

TEST_F(PythonOperationPage, AStripCollapsedOnAnotherExamWindowOpensCollapsed)
{
    config.as_map().set("_mock_exam_header_collapsed", true);
    auto page = open(0);
    EXPECT_EQ(reserved, (std::vector<std::pair<int, QWidget*>>{{2, page->top_window()}}));
    EXPECT_EQ(page->top_window()->geometry().y(), QGuiApplication::primaryScreen()->geometry().y() - (40 - 2));
}

TEST_F(PythonOperationPage, TheStripSlotsShowTheirTooltipsAndTheQuestionWindowComesBack)
{
    auto page = open(0);
    ui_kit::Canvas* canvas = page->top_canvas();
    const double unit = canvas->width() / 1920.0;
    move_to(canvas, QPointF(1700 * unit, 20)); // help
    EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(page->header().tooltip(), nullptr); // not before half a second
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->header().tooltip() != nullptr; }, 20000));
    EXPECT_EQ(page->header().tooltip()->text().toStdString(), "帮助");
    move_to(canvas, QPointF(1620 * unit, 20)); // the question window: the old tip goes at once
    EXPECT_EQ(page->header().tooltip(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->header().tooltip() != nullptr; }, 20000));
    EXPECT_EQ(page->header().tooltip()->text().toStdString(), "显示试题窗口");
    move_to(canvas, QPointF(1000 * unit, 20)); // off the slots
    EXPECT_EQ(page->header().tooltip(), nullptr);
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);

    page->window()->hide();
    page->click_strip(1610); // show the question window
    EXPECT_TRUE(page->window()->isVisible());
    EXPECT_FALSE(member_flag(config, "_mock_exam_header_collapsed"));
}

} // namespace
} // namespace zedo::mock_exam

namespace zedo::mock_exam {
namespace {

/// The outline of the footer's number circles and the fill of the note badge.
std::pair<std::string, std::string> number_colours(PythonOperationExamPage& page)
{
    std::string outline, badge;
    for (const ui_kit::CanvasItem& item : page.canvas()->items())
        if (item.kind == ui_kit::ItemKind::Oval && item.has_tag("question_number"))
            outline = item.options.outline;
    for (const ui_kit::CanvasItem& item : page.content_canvas()->items())
        if (item.kind == ui_kit::ItemKind::Oval && item.has_tag("cloud_note_badge"))
            badge = item.options.fill;
    return {outline, badge};
}

TEST_F(PythonOperationPage, ACataloguePaperShowsSixCatalogueQuestionsInTheProductsColours)
{
    {
        // The drawn paper of subject 66 has the exam room's look.
        auto page = open(0);
        EXPECT_EQ(number_colours(*page), std::make_pair(reference_visual_color("border_blue_gray"),
                                                        reference_visual_color("white")));
    }
    // A paper of another subject, put together from chosen sets: the catalogue's questions at the attempt's
    // identities, drawn in the design tokens' colours.
    config.as_map().set("_mock_exam_paper", Value(base::Map{{"subject_code", "14"}, {"strategy", "custom"}}));
    Value attempt = *repo.load_attempt(id);
    attempt.as_map().set("paper", Value::map());
    PythonOperationExamPage::Callbacks callbacks;
    callbacks.show_error = [this](const std::string& text) { errors.push_back(text); };
    PythonOperationExamPage page(user, config, repo, attempt, 3, std::move(callbacks), [this] { return clock; });
    std::vector<std::string> shown, wanted;
    for (const Value& item : page.items().items()) {
        shown.push_back(mock_exam::member_text(item, "id"));
        EXPECT_EQ(item.get("section_code"), nullptr);
    }
    for (std::size_t i = 40; i < 46; ++i)
        wanted.push_back(base::text_of(&attempt.get("question_ids")->items().at(i)));
    EXPECT_EQ(shown, wanted);
    EXPECT_EQ(number_colours(page), std::make_pair(ui_kit::color("border_control"), ui_kit::color("card_background")));
    page.click_controller(350, 20); // the comprehensive tab finds its question without a section code
    EXPECT_EQ(page.current_index(), 5);
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace zedo::mock_exam

namespace zedo::mock_exam {
namespace {

/// The outline drawn under the pointer: its box on the canvas, colour and width; none without one.
struct PointerOutline {
    QRectF box;
    std::string colour;
    double width = 0;
};
std::optional<PointerOutline> shown_outline(ui_kit::Canvas& canvas)
{
    for (const ui_kit::CanvasItem& item : canvas.items())
        if (item.has_tag("pointer_feedback"))
            return PointerOutline{QRectF(QPointF(item.coords[0], item.coords[1]), QPointF(item.coords[2], item.coords[3])),
                                  item.options.outline, item.options.width};
    return std::nullopt;
}

TEST_F(PythonOperationPage, ACataloguePapersShellFooterAndContentStretchWithTheWindow)
{
    const QColor base(200, 0, 0), basic(0, 200, 0), simple(0, 0, 200), comprehensive(200, 200, 0);
    coloured_screenshots(base, basic, simple, comprehensive);
    // A tall picture for the first catalogue question, looked for when the section opens.
    config.as_map().set("_mock_exam_paper", Value(base::Map{{"subject_code", "14"}}));
    Value attempt = *repo.load_attempt(id);
    attempt.as_map().set("paper", Value::map());
    const std::string first = mock_exam::member_text(python_operation_section_items(config, attempt).items().at(0), "id");
    const fs::path images = dir / "content" / "assets" / "basic_operation" / first / "images";
    fs::create_directories(images);
    QImage tall(600, 1500, QImage::Format_RGB32);
    tall.fill(Qt::darkCyan);
    ASSERT_TRUE(tall.save(QString::fromStdString((images / "a.png").string())));

    auto page = open_catalogue(0);
    page->click_controller(740, 20); // dock right: the window takes the side rectangle
    QApplication::processEvents();
    const QSize size = page->window()->size();
    ASSERT_EQ(size.width(), std::min(500, QGuiApplication::primaryScreen()->geometry().width()));
    ASSERT_NE(size.height(), 450);
    const double fx = size.width() / 750.0, fy = size.height() / 450.0;

    // The whole 750x450 shell is stretched: every band lies at its design place scaled, the title bar too.
    const QImage shown = picture(*page->canvas());
    ASSERT_EQ(shown.size(), size);
    const auto at = [&](double x, double y) { return shown.pixelColor(int(x * fx), int(y * fy)); };
    EXPECT_EQ(at(200, 20), basic);  // the current section's tabs
    EXPECT_EQ(at(300, 70), basic);  // the toolbar band
    EXPECT_EQ(at(375, 250), base);  // the body
    EXPECT_EQ(at(700, 430), basic); // the footer's "next"
    EXPECT_EQ(at(700, 20), base);   // the title-bar buttons stay in the base picture's place

    // The numbers and their panel sit in the scaled footer band; the content in the scaled body.
    const std::optional<QRectF> numbers = page->canvas()->bbox("question_number");
    ASSERT_TRUE(numbers);
    EXPECT_NEAR(numbers->center().y(), 423 * fy, 1);
    EXPECT_EQ(page->content_view()->geometry(),
              QRect(2, int(std::lround(95 * fy)), size.width() - 4, int(std::lround(310 * fy))));
    ASSERT_TRUE(page->content_scrolls());
    const int bar = std::max(12, int(std::lround(15 * std::min(fx, fy))));
    EXPECT_EQ(page->content_canvas()->width(), page->content_view()->width() - bar);

    // A click is mapped by the same scale: the footer's "next" moves on.
    release_at(page->canvas(), QPointF(700 * fx, 430 * fy));
    EXPECT_EQ(page->current_index(), 1);

    // Every forced redraw of a catalogue question starts again at its top.
    page->click_controller(50, 70); // back to the first question, with the picture
    QScrollBar* scroll = page->content_view()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 100);
    scroll->setValue(100);
    page->redraw();
    EXPECT_EQ(scroll->value(), 100); // the clock's redraw leaves the question alone
    page->redraw(true);
    EXPECT_EQ(scroll->value(), 0);
}

TEST_F(PythonOperationPage, ACataloguePaperOutlinesTheControlUnderThePointerAndWhilePressed)
{
    auto page = open_catalogue(0);
    ui_kit::Canvas* canvas = page->canvas();
    const std::string hover = ui_kit::color("border_hover"), pressed = ui_kit::color("primary_pressed");
    ASSERT_NE(hover, pressed);

    const struct {
        QPointF point;
        std::optional<QRectF> box; ///< the outlined control, none over the body or the title bar's blank
    } cases[] = {
        {{150, 30}, QRectF(0, 10, 430, 38)},   // the tab strip
        {{300, 70}, QRectF(0, 50, 405, 45)},   // the toolbar's left part
        {{680, 70}, QRectF(620, 50, 130, 45)}, // its right part
        {{100, 430}, QRectF(0, 405, 750, 45)}, // the footer
        {{500, 70}, std::nullopt},             // between the toolbar's parts
        {{375, 250}, std::nullopt},            // the body
    };
    for (const auto& c : cases) {
        mouse_at(canvas, QEvent::MouseMove, c.point);
        const std::optional<PointerOutline> outline = shown_outline(*canvas);
        ASSERT_EQ(outline.has_value(), c.box.has_value()) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(canvas->cursor().shape(), c.box ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!c.box)
            continue;
        EXPECT_EQ(outline->box, *c.box);
        EXPECT_EQ(outline->colour, hover);
        EXPECT_EQ(outline->width, 2);
    }

    // Pressed on the toolbar's "next": 3 pixels in the pressed colour, kept over the clock's redraw.
    mouse_at(canvas, QEvent::MouseMove, {140, 70});
    mouse_at(canvas, QEvent::MouseButtonPress, {140, 70}, Qt::LeftButton);
    page->tick();
    std::optional<PointerOutline> outline = shown_outline(*canvas);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->colour, pressed);
    EXPECT_EQ(outline->width, 3);
    // The release acts and takes the outline away until the pointer moves again.
    mouse_at(canvas, QEvent::MouseButtonRelease, {140, 70});
    EXPECT_EQ(page->current_index(), 1);
    EXPECT_FALSE(shown_outline(*canvas));
    mouse_at(canvas, QEvent::MouseMove, {140, 70});
    ASSERT_TRUE(shown_outline(*canvas));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    EXPECT_FALSE(shown_outline(*canvas));

    // The blank of the title bar drags the window through the chrome; the press there outlines nothing.
    const QPoint before = page->window()->pos();
    mouse_at(canvas, QEvent::MouseButtonPress, {500, 20}, Qt::LeftButton);
    EXPECT_FALSE(shown_outline(*canvas));
    mouse_at(canvas, QEvent::MouseMove, {530, 40}, Qt::LeftButton);
    mouse_at(canvas, QEvent::MouseButtonRelease, {530, 40});
    EXPECT_EQ(page->window()->pos(), before + QPoint(30, 20));
    EXPECT_EQ(page->current_index(), 1);

    // The drawn Python paper keeps its look: the hand cursor only.
    page.reset();
    config.as_map().erase(Value("_mock_exam_paper"));
    auto exam_room = open(0);
    ASSERT_TRUE(exam_room->python_paper());
    mouse_at(exam_room->canvas(), QEvent::MouseMove, {300, 70});
    EXPECT_EQ(exam_room->canvas()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(shown_outline(*exam_room->canvas()));
}

TEST_F(PythonOperationPage, ACataloguePapersStripHasOnlyTheHelpAndHandInZones)
{
    auto page = open_catalogue(0);
    // No Python header: nothing reserved, the strip at the work area's top, its slots without meaning.
    EXPECT_EQ(page->header_or_null(), nullptr);
    EXPECT_TRUE(reserved.empty());
    const WorkArea area = desktop_work_area(nullptr);
    EXPECT_EQ(page->top_window()->geometry(), QRect(area.left, area.top, area.right - area.left, 40));
    ui_kit::Canvas* strip = page->top_canvas();
    const double unit = strip->width() / 1920.0;
    const auto click = [&](double x) { release_at(strip, QPointF(x * unit, 20)); };
    click(1570); // the collapse slot of the Python header
    click(1610); // its question window slot
    EXPECT_FALSE(member_flag(config, "_mock_exam_header_collapsed"));
    click(1680); // just left of the help zone
    EXPECT_EQ(page->help_window(), nullptr);
    EXPECT_TRUE(errors.empty());

    // The help zone without the help pictures says which one is missing.
    click(1700);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("无法读取帮助图片"), std::string::npos);
    exam_asset("help_window_screen.png", 1428, 833, Qt::white);
    exam_asset("help_content.png", 881, 1200, Qt::lightGray);
    click(1715);
    QWidget* help = page->help_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), page->window());
    click(1690); // open already: the same window comes to the front
    EXPECT_EQ(page->help_window(), help);
    click(1716);
    EXPECT_TRUE(submitted.empty());
    click(1870); // the hand-in zone
    EXPECT_EQ(submitted, std::vector<bool>{false});
}

} // namespace
} // namespace zedo::mock_exam
