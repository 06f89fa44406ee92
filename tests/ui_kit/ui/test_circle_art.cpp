/*
 * Checks the generated circle pictures pixel by pixel, then their path onto a canvas. The art
 * functions return images with a transparent surround, and the paint functions place such an image
 * as a canvas item and remember its converted pixmap by name. Invalid sizes, widths, paddings and
 * colours must raise a ValueError, with its wording compared in most cases. Symmetry is tested for
 * odd and even sizes, as a circle off by half a pixel would look lopsided.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "base/errors.h"
#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/choice_control_art.h"
#include "ui_kit/ui/python_picker_art.h"

namespace zedo::ui_kit {
namespace {

// Compares the pixels with a left-right and a top-bottom flip; both have to match exactly,
// including the soft edge.
bool mirror_symmetric(const QImage& image)
{
    return image == image.mirrored(true, false) && image == image.mirrored(false, true);
}

// Turns the expected exception into its message, so that a case fits on one line. A call that
// succeeds gives "no error", which matches none of the messages, and exceptions of other types
// pass through and fail the test.
std::string value_error_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const base::ValueError& error) {
        return error.what();
    }
    return "no error";
}

TEST(CircleArt, RingWithoutFillHasTransparentCentreAndCorners)
{
    const QImage ring = circle_art(20);
    ASSERT_EQ(ring.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(ring.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(ring.pixel(19, 19)), 0);
    // With no fill given, the centre is as transparent as the corners.
    EXPECT_EQ(qAlpha(ring.pixel(10, 10)), 0);
    EXPECT_EQ(ring.pixelColor(10, 2), QColor(0, 0, 0)); // inside the 2 px black ring
    EXPECT_TRUE(mirror_symmetric(ring));
}

TEST(CircleArt, InnerDotIsFivePixelsInsideTheOuterCircle)
{
    const QImage art = circle_art(24, 1, std::string("#FFFFFF"), std::string("#4F46E5"));
    const int middle = 12;
    // Along the middle row: ring from x = 1, white fill from x = 3, the dot from x = 6 (padding 1 + 5), whose
    // edge pixel is partly covered.
    EXPECT_EQ(art.pixelColor(2, middle), QColor("#000000"));
    EXPECT_EQ(art.pixelColor(4, middle), QColor("#FFFFFF"));
    EXPECT_EQ(art.pixelColor(5, middle), QColor("#FFFFFF"));
    EXPECT_NE(art.pixelColor(6, middle), QColor("#FFFFFF"));
    EXPECT_EQ(art.pixelColor(7, middle), QColor("#4F46E5"));
    EXPECT_EQ(art.pixelColor(middle, middle), QColor("#4F46E5"));
    EXPECT_TRUE(mirror_symmetric(art));
}

TEST(CircleArt, CachedPicturesAreShared)
{
    const QImage first = circle_art(18, 1, std::string("#EEF2FF"));
    const QImage second = circle_art(18, 1, std::string("#EEF2FF"));
    // Equal cache keys mean that both images share the same pixel data, so the second call did not
    // draw anything new.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    // A fill that differs in one digit needs a picture of its own.
    EXPECT_NE(first.cacheKey(), circle_art(18, 1, std::string("#EEF2FE")).cacheKey());
    // A colour name is refused where a hex value is expected.
    EXPECT_THROW(circle_art(18, 1, std::string("red")), base::ValueError);
}

TEST(PickerCircleArt, ArgumentErrors)
{
    const std::string size_message = "circle size must be an integer of at least 3 pixels";
    EXPECT_EQ(value_error_of([] { picker_circle_art(2, "#FFFFFF", "#000000"); }), size_message);
    // The size is passed as a floating-point number, so a fraction can get this far and has to be
    // rejected by the function.
    EXPECT_EQ(value_error_of([] { picker_circle_art(3.5, "#FFFFFF", "#000000"); }), size_message);
    // A padding of 2 on both sides uses up the whole size: 4 - 2 * 2 = 0.
    EXPECT_EQ(value_error_of([] { picker_circle_art(4, "#FFFFFF", "#000000", 1.5, 2); }),
              "circle padding leaves no drawable area");
    EXPECT_EQ(value_error_of([] { picker_circle_art(20, "#FFFFFF", "#000000", -1); }),
              "circle width must be finite and nonnegative");
    // NaN fails every ordinary comparison, so it needs a check of its own.
    EXPECT_EQ(value_error_of([] { picker_circle_art(20, "#FFFFFF", "#000000", 1.5, std::nan("")); }),
              "circle padding must be finite");
}

TEST(PickerCircleArt, EvenAndOddSizesAreMirrorSymmetric)
{
    // Covers an even size, an odd size and 3, the smallest size accepted.
    for (const double size : {34.0, 33.0, 3.0}) {
        const QImage art = picker_circle_art(size, std::string("#FFFFFF"), std::string("#98A2B3"), 1.5);
        ASSERT_EQ(art.width(), static_cast<int>(size));
        EXPECT_TRUE(mirror_symmetric(art)) << size;
        EXPECT_EQ(qAlpha(art.pixel(0, 0)), 0) << size;
    }
    // The ring keeps its fractional weight: the 2 px ring is heavier than the 1.5 px one.
    const QImage thin = picker_circle_art(34, std::nullopt, std::string("#000000"), 1.5);
    const QImage thick = picker_circle_art(34, std::nullopt, std::string("#000000"), 2.0);
    long thin_alpha = 0;
    long thick_alpha = 0;
    for (int x = 0; x < 34; ++x) {
        // Row 17 runs through the middle and crosses the ring on both sides. Summing the alpha
        // counts partly covered pixels too, so half a pixel of extra width shows.
        thin_alpha += qAlpha(thin.pixel(x, 17));
        thick_alpha += qAlpha(thick.pixel(x, 17));
    }
    EXPECT_GT(thick_alpha, thin_alpha);
}

TEST(CircleArt, PaintingTheSameCircleConvertsItOnce)
{
    Canvas canvas;
    const int first = paint_choice_circle(canvas, 4, 5, 20, 1, std::string("#FFFFFF"), std::nullopt, {"dot"});
    // Only the position differs from the first circle, so the remembered pixmap is used again and
    // the count stays at 1.
    paint_choice_circle(canvas, 30, 5, 20, 1, std::string("#FFFFFF"), std::nullopt, {"dot"});
    EXPECT_EQ(canvas.image_memo("choice_circle").conversions, 1);
    EXPECT_EQ(canvas.find_withtag("dot").size(), 2u);
    EXPECT_EQ(canvas.item(first)->coords, (std::vector<double>{4, 5}));
    EXPECT_EQ(canvas.item(first)->options.image.size(), QSize(20, 20));

    // A new fill changes the picture and forces a second conversion, after which the memo holds
    // the new pixmap.
    paint_choice_circle(canvas, 4, 5, 20, 1, std::string("#EEF2FF"));
    EXPECT_EQ(canvas.image_memo("choice_circle").conversions, 2);
    EXPECT_EQ(canvas.image_memo("choice_circle").pixmap.toImage().pixelColor(10, 10), QColor("#EEF2FF"));

    paint_picker_circle(canvas, 0, 0, 34, std::string("#FFFFFF"), std::string("#000000"));
    paint_picker_circle(canvas, 0, 0, 34, std::string("#FFFFFF"), std::string("#000000"));
    // Picker circles have a memo under their own name, so the choice circles painted before do not
    // affect this count.
    EXPECT_EQ(canvas.image_memo("picker_circle").conversions, 1);
    // No tags were passed, so both items were found by the tag that the paint function adds
    // itself.
    EXPECT_EQ(canvas.find_withtag("picker_circle").size(), 2u);
}

} // namespace
} // namespace zedo::ui_kit
