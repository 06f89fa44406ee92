// The score windows offscreen: the Office result window with its tables and header, the detail window's
// scoring points, and the Python windows with question pictures. Pictures go to build/screenshots.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "base/json.h"
#include "mock_exam/python/ui/result.h"
#include "mock_exam/reference_theme.h"
#include "mock_exam/ui/result_dialog.h"
#include "support/modal_answers.h"
#include "support/temp_dir.h"

namespace zedo::mock_exam {
namespace {

using base::json::parse;

// Feeds score reports written as JSON to the Office and Python result windows and checks what they
// show. The reports describe only a few questions, yet the windows offer a number for each
// question of the paper. Both tests go from the result window to a detail window, which they fetch
// again through detail_window() and cast to the expected class, and both finish with close_once().
TEST(ResultWindow, HeaderTablesDetailAndOneClose)
{
    int closes = 0;
    auto* window = new WpsScoreResultWindow(
        nullptr, parse(R"({"total_score": 87.5, "choice_score": 15,
        "choices": [{"number": 1, "score": 1, "title": "题一", "options": {"B": "乙", "A": "甲"},
                     "correct_answers": ["A"], "candidate_answer": ""}],
        "operations": [{"section_code": "wps_word", "score": 20, "max_score": 25, "title": "排版", "prompt": "按要求排版",
                        "raw": {"rows": [{"max_units": 5, "earned_units": 5, "correct": true, "requirement": "标题"},
                                         {"max_units": 5, "earned_units": 0, "status": "failed"}]}},
                       {"section_code": "wps_sheet", "status": "pending"}]})"),
        true, [&] { ++closes; }, &reference_random_theme());
    window->resize(1142, 752);
    // Lets the pending resize and layout events run, so that the screenshot shows the window at
    // its new size.
    QApplication::processEvents();
    EXPECT_TRUE(window->header_text().startsWith("考试时间已结束，试卷满分 100 分，考生得 87.5 分"));
    // One choice and two operations in the report still give 20 choice numbers and 5 operation
    // numbers. A button's index is its question number less one, so index 22 is question 23.
    EXPECT_EQ(window->number_buttons().size(), 20u + 5u);
    ASSERT_TRUE(zedo::testing::save_screenshot(window, "mock_exam_result_window.png"));

    // Question 24 is the wps_sheet entry, which is pending and has no score; it keeps its number
    // all the same.
    const auto* pending = qobject_cast<QLabel*>(window->number_buttons()[23]);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->text(), "24");

    // the document question's number opens its scoring points
    QTest::mouseClick(window->number_buttons()[22], Qt::LeftButton);
    auto* detail = qobject_cast<WpsScoreDetailWindow*>(window->detail_window());
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->points(), nullptr);
    EXPECT_EQ(detail->points()->topLevelItemCount(), 3); // the answer-file row and two points
    EXPECT_EQ(detail->points()->topLevelItem(0)->text(0), "作答文件：");
    // This point carries no "correct" member: 0 of 5 units with the status failed is enough for it
    // to read as wrong.
    EXPECT_EQ(detail->points()->topLevelItem(2)->text(8), "错误");
    EXPECT_TRUE(detail->question_text()->toPlainText().startsWith("23、  排版"));
    ASSERT_TRUE(zedo::testing::save_screenshot(detail, "mock_exam_result_detail.png"));

    // Section 0 holds the choice questions. open_detail takes a section and one of its items as
    // they stand in view(), so no click is needed.
    window->open_detail(window->view().get("sections")->items()[0],
                        window->view().get("sections")->items()[0].get("items")->items()[0]);
    auto* choice = qobject_cast<WpsScoreDetailWindow*>(window->detail_window());
    ASSERT_NE(choice, nullptr);
    // The report lists option B before A, but the text puts them in letter order.
    EXPECT_EQ(choice->question_text()->toPlainText(), "1、题一\n\nA. 甲\nB. 乙");

    window->close();
    // close() has already reported the closing, so this second request must leave the count at 1.
    window->close_once();
    EXPECT_EQ(closes, 1);
    QApplication::processEvents();
}

TEST(PythonResultWindow, SectionsIgnoredPointsAndPictures)
{
    zedo::testing::TempDir dir;
    QImage wide(1700, 340, QImage::Format_RGB32);
    wide.fill(QColor("#3366AA"));
    const std::string wide_path = (dir / "q44.png").generic_string(); // JSON text: no backslashes on Windows
    ASSERT_TRUE(wide.save(QString::fromStdString(wide_path)));
    // The picture is scaled with its proportions kept: 1700 to 850 is a half, so 340 becomes 170.
    EXPECT_EQ(python_detail_picture(dir / "q44.png").size(), QSize(850, 170));
    // A missing file yields a null image and no exception, so callers have to test for isNull().
    EXPECT_TRUE(python_detail_picture(dir / "missing.png").isNull());

    auto* window = new PythonScoreResultWindow(nullptr, parse(R"({"total_score": 3, "operations": [
        {"number": 44, "score": 3, "image_paths": [")" + wide_path +
                                                              R"(", ")" + wide_path + R"("],
         "raw": {"rows": [{"max_score": 0, "score": 0, "result": "错误"}, {"max_score": 10, "score": 3, "correct": false}]}}]})"));
    window->resize(1142, 752);
    QApplication::processEvents();
    EXPECT_EQ(window->number_buttons().size(), 46u);
    ASSERT_TRUE(zedo::testing::save_screenshot(window, "mock_exam_python_result_window.png"));
    // The first item of section 2 is program 44, the only question this report has data for.
    window->open_detail(window->view().get("sections")->items()[2],
                        window->view().get("sections")->items()[2].get("items")->items()[0]);
    auto* detail = qobject_cast<PythonScoreDetailWindow*>(window->detail_window());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->pictures(), 1); // the repeat is skipped
    // One row stands above the scoring points, so item 1 is the report's first point. Its
    // max_score of 0 outweighs its result text: column 8 says ignored where the report says wrong,
    // in grey on white.
    const QTreeWidgetItem* ignored = detail->points()->topLevelItem(1);
    EXPECT_EQ(ignored->text(8), "忽略");
    EXPECT_EQ(ignored->foreground(0).color(), QColor("#777777"));
    EXPECT_EQ(ignored->background(0).color(), QColor("#FFFFFF"));
    ASSERT_TRUE(zedo::testing::save_screenshot(detail, "mock_exam_python_result_detail.png"));
    window->close_once();
    QApplication::processEvents();
}

} // namespace
} // namespace zedo::mock_exam
