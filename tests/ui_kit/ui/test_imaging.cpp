#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "base/errors.h"
#include "ui_kit/ui/imaging.h"

namespace zedo::ui_kit {
namespace {

// A square with a transparent margin and an opaque red disc in the middle.
QImage disc_picture(int side, int margin)
{
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    fill_ellipse(image, margin, margin, side - margin - 1, side - margin - 1, QColor("#D1435B"));
    return image;
}

QImage flat_picture(int side, QColor colour)
{
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

TEST(Imaging, ResamplingKeepsTransparentCornersTransparent)
{
    const QImage source = disc_picture(256, 40);
    for (const QImage& result :
         {resize_lanczos(source, 32, 32), resize_box(source, 32, 32), resize_lanczos(source, 300, 300)}) {
        const int last = result.width() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
            EXPECT_EQ(qAlpha(result.pixel(corner)), 0) << result.width();
        }
        // Premultiplied resampling keeps the edge colour: no dark fringe from the transparent black around it.
        const QColor centre = result.pixelColor(result.width() / 2, result.height() / 2);
        EXPECT_EQ(centre, QColor("#D1435B"));
    }
}

TEST(Imaging, BoxReductionIsAnExactBlockAverage)
{
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    image.setPixelColor(1, 0, QColor(255, 0, 0, 255));
    image.setPixelColor(0, 1, QColor(0, 0, 0, 0));
    image.setPixelColor(1, 1, QColor(0, 0, 0, 0));
    const QColor average = resize_box(image, 1, 1).pixelColor(0, 0);
    EXPECT_EQ(average, QColor(255, 0, 0, 128)); // half covered, colour not darkened
    EXPECT_THROW(resize_box(image, 0, 1), base::ValueError);
}

TEST(Imaging, UnsharpMaskLeavesFlatAreasAndAlphaUnchanged)
{
    const QImage flat = flat_picture(24, QColor(90, 140, 200, 180));
    EXPECT_EQ(unsharp_mask(flat, 0.65, 125, 1), flat.convertToFormat(QImage::Format_RGBA8888));

    QImage edge = flat_picture(24, QColor(40, 40, 40));
    for (int y = 0; y < 24; ++y) {
        for (int x = 12; x < 24; ++x) {
            edge.setPixelColor(x, y, QColor(200, 200, 200, 120));
        }
    }
    const QImage sharp = unsharp_mask(edge, 0.65, 125, 1);
    EXPECT_LT(qRed(sharp.pixel(11, 5)), 40);  // the dark side gets darker at the edge
    EXPECT_GT(qRed(sharp.pixel(12, 5)), 200); // the light side gets lighter
    EXPECT_EQ(qRed(sharp.pixel(2, 5)), 40);   // far from the edge nothing changes
    EXPECT_EQ(qAlpha(sharp.pixel(12, 5)), 120);
    EXPECT_EQ(qAlpha(sharp.pixel(2, 5)), 255);
}

TEST(Imaging, EllipsesReplacePixelsAndCompositingBlends)
{
    QImage image = flat_picture(10, QColor(0, 0, 255));
    fill_ellipse(image, 0, 0, 9, 9, std::nullopt);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);            // replaced, not blended
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);          // the corner is outside the disc
    fill_ellipse(image, 5, 5, 4, 4, QColor(255, 0, 0)); // an empty box draws nothing
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);

    const QImage below = flat_picture(4, QColor(0, 0, 255));
    const QImage above = flat_picture(2, QColor(255, 0, 0, 128));
    const QImage mixed = alpha_composite(below, above, 1, 1);
    EXPECT_EQ(mixed.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_NEAR(mixed.pixelColor(1, 1).red(), 128, 1);
    EXPECT_NEAR(mixed.pixelColor(1, 1).blue(), 127, 1);
    EXPECT_EQ(mixed.pixelColor(1, 1).alpha(), 255);
}

TEST(Imaging, MaskMultipliesAlphaAndTurnsKeepPixels)
{
    QImage image = flat_picture(3, QColor(10, 20, 30, 100));
    QImage mask = flat_picture(3, QColor(0, 0, 0, 255));
    mask.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    const QImage masked = multiply_alpha(image, mask);
    EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(masked.pixel(1, 1)), 100); // translucent stays translucent, never turned opaque
    EXPECT_THROW(multiply_alpha(image, flat_picture(2, Qt::black)), base::ValueError);

    QImage marked = flat_picture(3, Qt::white);
    marked.setPixelColor(2, 0, Qt::red);                               // top right
    EXPECT_EQ(rotated(marked, 90).pixelColor(0, 0), QColor(Qt::red));  // counter-clockwise: to top left
    EXPECT_EQ(rotated(marked, 180).pixelColor(0, 2), QColor(Qt::red)); // to bottom left
    EXPECT_EQ(rotated(marked, -90).pixelColor(2, 2), QColor(Qt::red));
    EXPECT_THROW(rotated(marked, 45), base::ValueError);
}

} // namespace
} // namespace zedo::ui_kit
