// Moving the MS Office controller's tab highlight: only the blue tab background of the choice tab and the
// active tab changes, white and grey pixels and the other tabs stay, and each size and tab is made once.

#include <QImage>
#include <gtest/gtest.h>

#include "mock_exam/exam_geometry.h"
#include "mock_exam/ui/controller_picture.h"

namespace zedo::mock_exam {
namespace {

// A 750x450 surface: every tab cell blue with a white label pixel, grey below the band.
QImage surface()
{
    QImage image(750, 450, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    for (const auto& [left, right] : controller_tab_bounds(6, "ms_office"))
        for (int y = 0; y < 46; ++y)
            for (int x = left; x < right; ++x)
                image.setPixelColor(x, y, QColor(60, 160, 240));
    image.setPixelColor(300, 20, Qt::white);
    return image;
}

TEST(ControllerPicture, HighlightMovesToTheActiveTab)
{
    const QImage base = surface();
    EXPECT_EQ(ms_controller_surface_for_tab(base, 0), base.convertToFormat(QImage::Format_RGB32));
    const QImage moved = ms_controller_surface_for_tab(base, 3); // tab 3 spans 256..344
    EXPECT_EQ(moved.pixelColor(10, 10), QColor(16, 135, 216));   // the choice tab darkened
    EXPECT_EQ(moved.pixelColor(260, 10), QColor(104, 185, 255)); // the active tab lightened, blue clamped
    EXPECT_EQ(moved.pixelColor(300, 20), QColor(Qt::white));     // its label kept
    EXPECT_EQ(moved.pixelColor(100, 10), QColor(60, 160, 240));  // another tab kept
    EXPECT_EQ(moved.pixelColor(260, 100), QColor(200, 200, 200)); // below the band kept
    EXPECT_EQ(ms_controller_surface_for_tab(base, 9), ms_controller_surface_for_tab(base, 5));

    ControllerSurfaceCache cache;
    const QImage& first = cache.surface(base, 3);
    EXPECT_EQ(&cache.surface(base, 3), &first);
    cache.surface(base, 0);
    EXPECT_EQ(cache.size(), 2u);
}

} // namespace
} // namespace zedo::mock_exam
