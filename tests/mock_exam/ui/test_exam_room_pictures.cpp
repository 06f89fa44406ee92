// The exam room's pictures of the demo content, as the entry screens, the preparation page and the answer sheet
// take them: each opens at its size, and each place the windows click or name holds its drawn label or button
// (not a plain fill); the briefing's two states differ in the read box and the start button.

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/screenshot.h"
#include "support/source_tree.h"

namespace {

struct Box {
    int left, top, right, bottom;
    const char* what;
};

struct Picture {
    const char* file;
    int width, height;
    std::vector<Box> drawn;
};

const Box EXIT{1848, 1010, 1910, 1075, "退出"};

std::vector<Picture> pictures()
{
    return {
        {"loading_screen.png", 3840, 2160, {}},
        {"candidate_login.png", 3840, 2160,
         {{1850, 1150, 2105, 1250, "下一步"}, {3685, 2015, 3825, 2155, "退出"}, {1500, 1037, 1860, 1105, "准考证号"}}},
        {"video_background.png", 1920, 1080, {EXIT}},
        {"candidate_confirmation_screen.png", 1920, 1080,
         {EXIT, {795, 690, 960, 750, "重新输入"}, {965, 690, 1135, 750, "确认"}, {860, 430, 990, 470, "准考证号"}}},
        {"briefing_unchecked_screen.png", 1920, 1080,
         {EXIT, {805, 695, 885, 783, "the read box"}, {885, 695, 1050, 788, "开始考试"},
          {1235, 700, 1290, 791, "帮助"}, {620, 725, 795, 755, "the read box's label"}, {700, 812, 1220, 840, "the hint"}}},
        {"briefing_checked_screen.png", 1920, 1080,
         {EXIT, {805, 695, 885, 783, "the read box"}, {885, 695, 1050, 788, "开始考试"}, {1235, 700, 1290, 791, "帮助"}}},
        {"ms_briefing_unchecked_screen.png", 1920, 1080,
         {EXIT, {805, 695, 885, 783, "the read box"}, {885, 695, 1050, 788, "开始考试"}, {700, 320, 1220, 360, "the subject"}}},
        {"ms_briefing_checked_screen.png", 1920, 1080, {EXIT, {885, 695, 1050, 788, "开始考试"}}},
        {"help_window_screen.png", 1920, 1080, {{1385, 188, 1428, 226, "the close box"}, {492, 188, 700, 226, "帮助"}}},
        {"help_content.png", 881, 0, {{0, 0, 881, 603, "the help text"}}},
        {"help_scrollbar_track.png", 18, 0, {}},
        {"help_scrollbar_thumb.png", 9, 0, {}},
        {"candidate_confirm.png", 0, 0, {}},
        {"briefing_unchecked.png", 0, 0, {}},
        {"briefing_checked.png", 0, 0, {}},
        // The confirmation strip's bottom 61 rows hold the buttons the sheet's clicks end and close the section with.
        {"answer_sheet_content.png", 753, 528, {{232, 482, 368, 512, "确认"}, {387, 482, 523, 512, "取消"}}},
    };
}

std::filesystem::path folder()
{
    return zedo::testing::demo_content_root() / "assets" / "mock_exam";
}

TEST(ExamRoomPictures, EachOpensAtItsSizeWithItsLabelsAndButtons)
{
    for (const Picture& picture : pictures()) {
        SCOPED_TRACE(picture.file);
        const QImage image(QString::fromStdString((folder() / picture.file).string()));
        ASSERT_FALSE(image.isNull()) << "the picture does not open";
        if (picture.width > 0) {
            EXPECT_EQ(image.width(), picture.width);
        }
        if (picture.height > 0) {
            EXPECT_EQ(image.height(), picture.height);
        }
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (const Box& box : picture.drawn)
            EXPECT_GT(zedo::testing::colours_in(rgb, QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom))), 2)
                << box.what << " is not drawn";
    }
    EXPECT_GT(QImage(QString::fromStdString((folder() / "help_content.png").string())).height(), 603)
        << "the help text scrolls in its viewport";
    // The spinner turns as its alpha channel: a ring on a clear ground.
    const QImage spinner(QString::fromStdString((folder() / "loading_spinner.png").string()));
    ASSERT_TRUE(spinner.hasAlphaChannel());
    EXPECT_EQ(qAlpha(spinner.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(spinner.pixel(spinner.width() / 2, spinner.height() / 2)), 0);
    int ring = 0;
    for (int x = 0; x < spinner.width(); ++x)
        ring = std::max(ring, qAlpha(spinner.pixel(x, 24)));
    EXPECT_GT(ring, 128);
}

TEST(ExamRoomPictures, TickingTheReadBoxChangesTheBoxAndTheStartButton)
{
    for (const char* prefix : {"", "ms_"}) {
        const QImage unticked(QString::fromStdString((folder() / (std::string(prefix) + "briefing_unchecked_screen.png")).string()));
        const QImage ticked(QString::fromStdString((folder() / (std::string(prefix) + "briefing_checked_screen.png")).string()));
        ASSERT_FALSE(unticked.isNull() || ticked.isNull()) << prefix;
        for (const QRect area : {QRect(QPoint(805, 695), QPoint(885, 783)), QRect(QPoint(885, 695), QPoint(1050, 788))})
            EXPECT_NE(unticked.copy(area), ticked.copy(area)) << prefix << " at " << area.x();
        // Outside the row of controls and its hint the two states are the same screen.
        EXPECT_EQ(unticked.copy(0, 0, 1920, 690), ticked.copy(0, 0, 1920, 690)) << prefix;
    }
}

} // namespace
