/*
 * Drives the score-report widget inside a real window and checks what it shows and how it reacts
 * to filters, keys, clicks and the wheel. Each test opens its own window from JSON rows, then acts
 * on the report and reads the result back through its accessors. Selection, filter and inspector
 * move together: changing the filter may move the selection, and the inspector follows the
 * selected point. Indices are zero-based while the titles count from 1. Running the tests needs a
 * QApplication, which is not created here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "base/errors.h"
#include "base/json.h"
#include "subjects/python/ui/point_card.h"
#include "subjects/python/ui/score_report.h"
#include "subjects/python/ui/score_report_widgets.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

using zedo::base::json::parse;
using namespace zedo::subjects;

namespace {

// Row 1 passed, row 2 partly scored, row 3 ignored, row 4 failed.
const char* MIXED_ROWS = R"([
  {"description": "读取文件并输出行数", "score": 5, "earned": 5, "result": "正确", "target_file": "PY101.py",
   "standard": "3", "candidate": "3"},
  {"description": "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", "score": 5,
   "earned": 2.5, "result": "部分正确", "target_file": "PY102.py", "standard": "a\nb", "candidate": "a",
   "branch_details": [{"description": "第一支", "score": 2.5}]},
  {"description": "不计分", "score": 0, "earned": 0, "result": "错误"},
  {"description": "", "score": 10, "earned": 0, "result": "错误", "target_file": "PY103.py"}])";

// The window owns the report as its parent, so the raw pointer is valid as long as this struct
// lives. Moving the struct leaves the widgets at their addresses, so the pointer survives the
// return from open_report.
struct Window {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PythonScoreReport* report = nullptr;
};

Window open_report(const char* rows, PythonScoreReportInput input = {}) {
    Window shown;
    input.rows = parse(rows);
    // The defaults fit MIXED_ROWS: 5 + 5 + 0 + 10 gives 20, and 5 + 2.5 gives 7.5. A caller that
    // sets a total must set earned as well.
    if (input.total.is_null()) {
        input.total = zedo::base::Value(20);
        input.earned = zedo::base::Value(7.5);
    }
    shown.report = new PythonScoreReport(shown.window.get(), std::move(input));
    shown.window->resize(1100, 720);
    shown.window->show();
    // Lets Qt deliver the pending show and layout events, so that sizes and visibility are settled
    // before a test reads them.
    QApplication::processEvents();
    return shown;
}

} // namespace

TEST(PythonScoreReport, StartsOnTheFirstPointThatNeedsReview) {
    const Window shown = open_report(MIXED_ROWS);
    PythonScoreReport& report = *shown.report;
    EXPECT_EQ(report.summary_text(), QStringLiteral("共 4 项评分点 · 已通过 1 项 · 待改进 2 项 · 忽略 1 项"));
    EXPECT_EQ(report.count_text(), QStringLiteral("4 项"));
    // 7.5 of 20 points.
    EXPECT_DOUBLE_EQ(report.progress()->ratio(), 0.375);
    // Row 1 passed, so the selection opens on the partly scored row, index 1, which the inspector
    // calls 02.
    ASSERT_EQ(report.selected_index(), std::optional<std::size_t>(1));
    EXPECT_EQ(report.inspector_title(), QStringLiteral("评分点 02"));
    EXPECT_EQ(report.inspector_status(), QStringLiteral("部分得分  ·  2.5 / 5 分"));
    EXPECT_EQ(report.requirement_text(), std::string(parse(MIXED_ROWS).items()[1].get("description")->as_text()) +
                                             "\n分支1（2.5分）：第一支");
    EXPECT_EQ(report.standard_text(), "a\nb");
    EXPECT_EQ(report.candidate_text(), "a");
    const auto& cards = report.cards();
    // The card cuts the 40-character description to 33 characters and an ellipsis, while the
    // requirement text above keeps it whole.
    EXPECT_EQ(cards[1]->button()->text(), QStringLiteral("02  一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三…"));
    // A blank description falls back to a general label after the number.
    EXPECT_EQ(cards[3]->button()->text(), QStringLiteral("04  评分点"));
    EXPECT_EQ(cards[3]->file_text(), QStringLiteral("PY103.py"));
    EXPECT_EQ(cards[2]->file_text(), QStringLiteral("未指定文件"));
    EXPECT_EQ(cards[2]->status_text(), QStringLiteral("忽略"));
}

TEST(PythonScoreReport, FilterKeepsAVisibleSelectionAndIgnoresHiddenIndices) {
    const Window shown = open_report(MIXED_ROWS);
    PythonScoreReport& report = *shown.report;
    report.filter_points("review");
    // Partly scored and failed rows need review; the passed and the ignored one do not.
    EXPECT_EQ(report.visible_indices(), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(report.count_text(), QStringLiteral("2 项"));
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(1));
    // Filtered cards are hidden, not removed, so an index means the same point under each filter.
    EXPECT_TRUE(report.cards()[0]->isHidden());
    // STREQ compares the colour text, not the pointers.
    EXPECT_STREQ(report.filter_button(true)->palette_in_use().rest, SELECTED_PALETTE.rest);
    EXPECT_STREQ(report.filter_button(false)->palette_in_use().rest, PLAIN_PALETTE.rest);
    report.select_point(0); // hidden by the filter
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(1));
    report.select_point(3);
    // Widening the filter keeps the current selection and does not jump back to the first point.
    report.filter_points("all");
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(3));
    report.select_point(0);
    report.filter_points("review"); // the passed point is gone: the first point needing review takes over
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(1));
    // An unknown filter name is an error and does not fall back to showing all points. This line
    // also guards the block below, which would pass quietly if nothing were thrown.
    EXPECT_THROW(report.filter_points("passed"), zedo::base::ValueError);
    try {
        report.filter_points("passed");
    } catch (const zedo::base::ValueError& error) {
        EXPECT_STREQ(error.what(), "Unknown score-report filter: passed");
    }
}

TEST(PythonScoreReport, EmptyStates) {
    struct Case {
        const char* rows;
        const char* review_text;
        const char* review_title;
    };
    // The longer text appears when each point has passed. One ignored point is enough to lose that
    // claim, though nothing is left to review either way.
    const Case cases[] = {
        {"[]", "暂无评分点", "暂无评分点"},
        {R"([{"score": 5, "earned": 5}, {"score": 2, "earned": 2}])", "全部评分点已通过\n暂无待改进项", "暂无待改进项"},
        {R"([{"score": 5, "earned": 5}, {"score": 0, "earned": 0, "result": "失败"}])", "暂无待改进项", "暂无待改进项"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.rows);
        const Window shown = open_report(test.rows);
        PythonScoreReport& report = *shown.report;
        report.filter_points("review");
        EXPECT_FALSE(report.selected_index().has_value());
        EXPECT_TRUE(report.empty_state_visible());
        EXPECT_EQ(report.empty_state_text(), QString::fromUtf8(test.review_text));
        EXPECT_EQ(report.inspector_title(), QString::fromUtf8(test.review_title));
        EXPECT_TRUE(report.inspector_status().isEmpty());
        EXPECT_EQ(report.requirement_text(), "");
    }
    // With no rows the empty state shows from the start, before a filter is chosen.
    const Window none = open_report("[]");
    EXPECT_EQ(none.report->summary_text(), QStringLiteral("暂无评分点"));
    EXPECT_EQ(none.report->empty_state_text(), QStringLiteral("暂无评分点"));
    EXPECT_EQ(none.report->inspector_title(), QStringLiteral("暂无评分点"));
}

TEST(PythonScoreReport, CardKeysMoveAmongVisibleCards) {
    const Window shown = open_report(MIXED_ROWS);
    PythonScoreReport& report = *shown.report;
    PointCardButton* second = report.cards()[1]->button();
    // Keys are sent straight to a card's button, and the move is counted from that card. Without a
    // filter the ignored card at index 2 can be reached like any other.
    QTest::keyClick(second, Qt::Key_Down);
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(2));
    QTest::keyClick(report.cards()[2]->button(), Qt::Key_End);
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(3));
    QTest::keyClick(report.cards()[3]->button(), Qt::Key_Down); // stays at the end
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(3));
    QTest::keyClick(report.cards()[3]->button(), Qt::Key_Home);
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(0));
    report.filter_points("review");
    QTest::keyClick(report.cards()[1]->button(), Qt::Key_Down); // the ignored card 3 is hidden
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(3));
    // Clicks near the lower left corner and sends the event to the card itself, not to its button,
    // so the card as a whole has to react to a click.
    QTest::mouseClick(report.cards()[1], Qt::LeftButton, {}, QPoint(4, report.cards()[1]->height() - 4));
    EXPECT_EQ(report.selected_index(), std::optional<std::size_t>(1));
}

TEST(PythonScoreReport, ButtonsFollowTheirCallbacks) {
    // The callbacks hold references to these counters, which are declared before the window and
    // therefore outlive it.
    int rescored = 0;
    int closed = 0;
    PythonScoreReportInput input;
    input.on_rescore = [&] { ++rescored; };
    input.on_close = [&] { ++closed; };
    const Window shown = open_report(MIXED_ROWS, std::move(input));
    PythonScoreReport& report = *shown.report;
    // No folder callback was given, so the button is disabled and shows the plain arrow instead of
    // a cursor that invites a click.
    EXPECT_FALSE(report.folder_button()->isEnabled());
    EXPECT_EQ(report.folder_button()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(report.rescore_button(), Qt::LeftButton);
    QTest::keyClick(report.close_button(), Qt::Key_Return);
    EXPECT_EQ(rescored, 1);
    EXPECT_EQ(closed, 1);
}

TEST(PythonScoreReport, LogoIsOptional) {
    const zedo::testing::TempDir dir;
    // The file exists and has an image extension but no image data, so a check for existence alone
    // would wrongly report a logo.
    std::ofstream(dir / "broken.png") << "not an image";
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // Without a saved picture the logo.png case would fail for the wrong reason.
    ASSERT_TRUE(logo.save(QString::fromStdString((dir / "logo.png").string())));
    for (const auto& [name, expected] : {std::pair{"broken.png", false}, {"logo.png", true}, {"missing.png", false}}) {
        PythonScoreReportInput input;
        input.logo_path = QString::fromStdString((dir / name).string());
        // The temporary window lives until the end of the full expression, so the report is still
        // there when has_logo is read.
        EXPECT_EQ(open_report(MIXED_ROWS, std::move(input)).report->has_logo(), expected) << name;
    }
}

TEST(PythonScoreReport, NarrowCardsStackScoreAndStatus) {
    const Window shown = open_report(MIXED_ROWS);
    PointCard* card = shown.report->cards()[1];
    EXPECT_FALSE(card->stacked());
    // The state is read right after the resize, with no event processing in between that could let
    // the list's layout widen the card again.
    card->resize(40, card->height());
    EXPECT_TRUE(card->stacked());
}

TEST(PythonScoreReport, WheelScrollsTheListByUnits) {
    std::string rows = "[";
    // Enough rows to make the list taller than its view; the assertion on the maximum below
    // confirms that there is something to scroll.
    for (int i = 0; i < 20; ++i) {
        rows += std::string(i == 0 ? "" : ",") + R"({"description": "点", "score": 1, "earned": 0})";
    }
    const Window shown = open_report((rows + "]").c_str());
    QScrollArea* list = shown.report->list_view();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // One unit is a tenth of the visible height, but at least 1 pixel.
    const int unit = std::max(1, list->viewport()->height() / 10);
    const auto wheel = [&](int delta) {
        // The event goes to the viewport, where a real wheel event over the list would arrive. One
        // full notch is a delta of 120, and a negative delta scrolls down.
        const QPointF at(10, 10);
        QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &event);
    };
    // Two notches down: 240 / 120 gives 2 units from the top.
    wheel(-240);
    EXPECT_EQ(bar->value(), 2 * unit);
    wheel(60); // less than a notch still moves one unit
    EXPECT_EQ(bar->value(), unit);
    // 119 is just short of a notch and again counts as one unit, so the bar goes from 1 unit back
    // to 2.
    wheel(-119);
    EXPECT_EQ(bar->value(), 2 * unit);
}

TEST(PythonScoreReport, ScreenshotShowsTheSummaryTheCardsAndTheButtons) {
    const Window shown = open_report(MIXED_ROWS);
    QApplication::processEvents();
    const QImage picture = zedo::testing::grab_screenshot(*shown.window, "python_score_report.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), shown.window->size());
    // Finds the label by its shown text, so a summary that is set but not visible is caught here.
    QWidget* summary = zedo::testing::visible_widget_with_text(*shown.window, shown.report->summary_text());
    ASSERT_NE(summary, nullptr) << "the summary is not shown";
    const std::vector<std::pair<const char*, QWidget*>> parts = {{"summary", summary},
                                                                 {"selected card", shown.report->cards()[1]},
                                                                 {"rescore", shown.report->rescore_button()},
                                                                 {"close", shown.report->close_button()}};
    for (const auto& [name, part] : parts) {
        // Converts the part's position to window coordinates, the same ones the picture uses.
        const QRect area = zedo::testing::rect_in(*shown.window, *part);
        EXPECT_TRUE(picture.rect().contains(area)) << name << " lies outside the window";
        // A blank area has a single colour, and two could be no more than a fill and a border;
        // drawn text brings in further shades.
        EXPECT_GT(zedo::testing::colours_in(picture, area), 2) << name << " is drawn as a blank area";
    }
}
