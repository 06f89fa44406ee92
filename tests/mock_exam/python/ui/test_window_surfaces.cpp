// The Python controller's pictures for other sizes and dock states, on a reference screenshot whose every part
// has a colour of its own, so each probe shows which part of the screenshot landed where.

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "mock_exam/python/ui/window_surfaces.h"

namespace zedo::mock_exam {
namespace {

// Colour n of the fixture: distinct, never white or black.
QColor tone(int n)
{
    return QColor(20 + n * 9 % 200, 40 + n * 37 % 200, 60 + n * 71 % 180);
}

/// A 750x450 screenshot with every reference part in a colour of its own and a marker in the body.
QImage reference()
{
    QImage image(750, 450, QImage::Format_RGB32);
    QPainter painter(&image);
    int n = 0;
    const auto part = [&](int left, int top, int right, int bottom) {
        painter.fillRect(QRect(left, top, right - left, bottom - top), tone(++n));
    };
    part(0, 0, 750, 450);    // 1: frame and body
    part(1, 1, 430, 46);     // 2: tabs
    part(430, 1, 639, 46);   // 3: title band
    part(638, 1, 639, 46);   // 4: the column left of the pin
    part(639, 1, 661, 46);   // 5: pin
    part(661, 1, 706, 46);   // 6: minimise and maximise
    part(706, 1, 728, 46);   // 7: dock left
    part(728, 1, 750, 46);   // 8: dock right
    part(1, 48, 405, 95);    // 9: toolbar left
    part(405, 48, 620, 95);  // 10: toolbar band
    part(620, 48, 749, 95);  // 11: toolbar right
    part(1, 405, 562, 449);  // 12: footer band
    part(562, 410, 741, 443); // 13: footer buttons
    part(314, 166, 434, 206); // 14: start button
    part(370, 250, 380, 260); // 15: body marker
    painter.end();
    image.setPixelColor(10, 60, tone(16)); // the fill colour of a composed picture
    image.setPixelColor(440, 20, tone(17)); // the docked restore glyph's fill
    image.setPixelColor(680, 10, tone(18)); // the maximised restore cover
    return image;
}

struct Probe {
    const char* what;
    bool operation;
    int width, height;
    const char* dock;
    bool maximized;
    QPoint at;
    QColor expected;
};

TEST(PythonWindowSurfaces, PartsOfTheScreenshotLandWhereTheWindowNeedsThem)
{
    const QImage source = reference();
    const Probe probes[] = {
        {"title band stretched", false, 1200, 800, "", false, {900, 20}, tone(3)},
        {"tabs at the left", false, 1200, 800, "", false, {100, 20}, tone(2)},
        {"buttons at the right edge", false, 1200, 800, "", false, {1200 - 111 + 30, 20}, tone(6)},
        {"body centred", false, 1200, 800, "", false, {375 + 225, 255 + 175}, tone(15)},
        {"fill around the body", false, 1200, 800, "", false, {20, 790}, tone(16)},
        {"frame", false, 1200, 800, "", false, {1199, 400}, source.pixelColor(0, 0)},
        {"maximised: the maximise button covered", false, 1200, 800, "", true, {1200 - 67 + 1, 3}, tone(18)},
        {"docked left: the dock-right arrow", false, 500, 1000, "left", false, {500 - 10, 20}, tone(8)},
        {"docked right: the dock-left arrow", false, 500, 1000, "right", false, {500 - 10, 20}, tone(7)},
        {"docked: the glyph's filled square", false, 500, 1000, "left", false, {500 - 50 + 3, 24}, tone(17)},
        {"docked: the glyph's white outline", false, 500, 1000, "left", false, {500 - 50 + 4, 17}, Qt::white},
        {"docked: the start button centred", false, 500, 1000, "left", false, {(498 - 120) / 2 + 5, 166 + 275 + 5},
         tone(14)},
        {"docked: the tabs cut short", false, 500, 1000, "left", false, {370, 20}, tone(3)},
        {"operation: toolbar right part at the edge", true, 900, 600, "", false, {900 - 130 + 10, 60}, tone(11)},
        {"operation: toolbar band stretched", true, 900, 600, "", false, {600, 60}, tone(10)},
        {"operation: footer buttons bottom right", true, 900, 600, "", false, {900 - 188 + 5, 600 - 40 + 5}, tone(13)},
        {"operation: footer band stretched", true, 900, 600, "", false, {400, 600 - 10}, tone(12)},
        {"operation: white body", true, 900, 600, "", false, {450, 300}, Qt::white},
    };
    for (const Probe& p : probes) {
        const QImage picture = p.operation ? operation_surface(source, p.width, p.height, p.dock, p.maximized)
                                           : controller_surface(source, p.width, p.height, p.dock, p.maximized);
        ASSERT_EQ(picture.size(), QSize(p.width, p.height)) << p.what;
        EXPECT_EQ(picture.pixelColor(p.at), p.expected) << p.what;
    }
}

TEST(PythonWindowSurfaces, AtTheReferenceSizeTheScreenshotItselfWithTheUnpinnedGlyphWhenNotOnTop)
{
    const QImage source = reference();
    EXPECT_EQ(controller_surface(source, 750, 450, "", false), source);
    EXPECT_EQ(operation_surface(source, 750, 450, "", false), source);
    // A larger screenshot is scaled to the reference first.
    EXPECT_EQ(controller_surface(source.scaled(1500, 900), 750, 450, "", false).size(), QSize(750, 450));

    const QImage unpinned = controller_surface(source, 750, 450, "", false, false);
    const auto& mask = unpinned_glyph_mask();
    int white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (mask[static_cast<std::size_t>(y * 16 + x)] == 255) {
                EXPECT_EQ(unpinned.pixelColor(750 - 108 + x, 14 + y), QColor(Qt::white));
                ++white;
            }
    EXPECT_GT(white, 20);
    EXPECT_EQ(unpinned.pixelColor(750 - 111 + 1, 3), tone(4)); // the pin blanked with the column beside it
    // Docked, the pin is not shown at all, on top or not.
    EXPECT_EQ(controller_surface(source, 500, 1000, "left", false, false),
              controller_surface(source, 500, 1000, "left", false, true));
}

TEST(PythonWindowSurfaces, TheDockedSideBarShowsItsInstructionsWrappedToItsWidth)
{
    const QImage source = reference();
    const QImage bar = controller_surface(source, 300, 900, "right", false);
    const int dy = (900 - 450) / 2;
    const auto ink_rows = [&](int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y)
            for (int x = 1; x < bar.width() - 1; ++x) // inside the frame
                if (qGray(bar.pixel(x, y)) < 80) {
                    ++rows;
                    break;
                }
        return rows;
    };
    // The first instruction needs several 16-pixel lines at this width; nothing is drawn above it.
    EXPECT_GT(ink_rows(100 + dy, 100 + dy + 16 * 3), 16);
    EXPECT_EQ(ink_rows(50, 100 + dy), 0);
    EXPECT_GT(ink_rows(307 + dy, 307 + dy + 16), 0);
}

} // namespace
} // namespace zedo::mock_exam
