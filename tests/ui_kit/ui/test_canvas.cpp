/*
 * Drives the item canvas without user input: items are created, changed through their id or tag,
 * and then read back, hit-tested or grabbed as a picture. Ids stay valid handles until the item is
 * deleted, while tags address groups of items. The order of items is the stacking order, from back
 * to front, and searches, hit tests and painting depend on it. The last cases check the smoothed
 * outlines used for rounded shapes.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "base/errors.h"
#include "ui_kit/ui/canvas.h"

namespace zedo::ui_kit {
namespace {

// Leaves the outline and all other options at their defaults, so tests using it deal with the fill
// alone.
ItemOptions filled(const std::string& fill, std::vector<std::string> tags = {})
{
    ItemOptions options;
    options.fill = fill;
    options.tags = std::move(tags);
    return options;
}

TEST(Canvas, ItemsKeepKindCoordinatesTagsAndStackingOrder)
{
    Canvas canvas;
    const int back = canvas.create_rectangle(0, 0, 100, 100, filled("#F5F7FB", {"card"}));
    const int dot = canvas.create_oval(10, 10, 30, 30, filled("#4F46E5", {"card", "dot"}));
    const int label = canvas.create_text(50, 50, [] {
        ItemOptions options;
        options.text = "选择";
        options.tags = {"label"};
        return options;
    }());
    // Matches come back in stacking order, lowest first.
    EXPECT_EQ(canvas.find_withtag("card"), (std::vector<int>{back, dot}));
    EXPECT_EQ(canvas.find_withtag("all").size(), 3u);
    EXPECT_EQ(canvas.item(dot)->kind, ItemKind::Oval);

    canvas.tag_lower("label");
    EXPECT_EQ(canvas.items().front().id, label);
    // Raising a tag lifts its items as a group and keeps their order among themselves: back, then
    // dot, so dot ends up on top.
    canvas.tag_raise("card");
    EXPECT_EQ(canvas.items().back().id, dot);

    canvas.configure_items("card", [](ItemOptions& options) { options.fill = "#FFFFFF"; });
    EXPECT_EQ(canvas.item(back)->options.fill, "#FFFFFF");
    canvas.delete_items("card");
    EXPECT_EQ(canvas.find_withtag("all"), (std::vector<int>{label}));
    // The id of a deleted item gives a null pointer, so a lookup has to be checked before use.
    EXPECT_EQ(canvas.item(dot), nullptr);
}

// A text item with a room of its own is cut to it with "…" and keeps its whole text as its tooltip, which the
// canvas shows for the topmost item under the pointer.
TEST(Canvas, ATextLongerThanItsRoomIsElidedWithItsWholeTextAsTooltip)
{
    Canvas canvas;
    canvas.resize(400, 60);
    ItemOptions options;
    options.text = "WPS文字处理题";
    options.anchor = "w";
    const int whole = canvas.create_text(10, 30, options);
    // The second item differs from the first only in this limit, so the cut and the tooltip must
    // both come from it.
    options.max_width = 40;
    const int cut = canvas.create_text(10, 30, options);
    EXPECT_EQ(canvas.item(whole)->options.text, "WPS文字处理题");
    EXPECT_TRUE(canvas.item(whole)->options.tooltip.empty());
    const QString shown = QString::fromStdString(canvas.item(cut)->options.text);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // One pixel more than the limit of 40 is tolerated for the measured shape.
    EXPECT_LE(canvas.item_shape(*canvas.item(cut)).boundingRect().width(), 41);
    EXPECT_EQ(canvas.item(cut)->options.tooltip, "WPS文字处理题");
    // A change to the text measures it again. The old tooltip is cleared here, so the check below
    // shows that a fitting text does not get a new one.
    canvas.configure_item(cut, [](ItemOptions& changed) {
        changed.text = "上网";
        changed.tooltip.clear();
    });
    EXPECT_EQ(canvas.item(cut)->options.text, "上网") << "a text that fits stays whole";
    EXPECT_TRUE(canvas.item(cut)->options.tooltip.empty());
}

TEST(Canvas, HitTestingFindsTheTopmostDrawnShape)
{
    Canvas canvas;
    const int back = canvas.create_rectangle(0, 0, 100, 100, filled("#FFFFFF"));
    const int front = canvas.create_oval(40, 40, 60, 60, filled("#4F46E5"));
    ItemOptions ring;
    // Has an outline but no fill, which leaves its inside open to whatever lies beneath.
    ring.outline = "#000000";
    ring.width = 2;
    const int hollow = canvas.create_oval(70, 70, 90, 90, ring);
    EXPECT_EQ(canvas.find_at(50, 50), front);
    // The oval has radius 10 around (50, 50), and this point is about 12.7 away from that centre.
    EXPECT_EQ(canvas.find_at(41, 41), back); // outside the oval's curve, inside its box
    EXPECT_EQ(canvas.find_at(80, 80), back); // an unfilled oval is hit only on its outline
    // The leftmost point of the ring, right on its 2 px outline.
    EXPECT_EQ(canvas.find_at(70, 80), hollow);
    EXPECT_FALSE(canvas.find_at(150, 150));

    // A hidden item keeps its place but is passed over by point and area searches alike.
    canvas.configure_item(front, [](ItemOptions& options) { options.hidden = true; });
    EXPECT_EQ(canvas.find_at(50, 50), back);
    EXPECT_EQ(canvas.find_overlapping(45, 45, 55, 55), (std::vector<int>{back}));
}

TEST(Canvas, ScaleAndMoveChangeCoordinatesOnly)
{
    Canvas canvas;
    const int box = canvas.create_rectangle(40, 40, 60, 60, filled("#4F46E5", {"button"}));
    // Each coordinate moves towards the origin (50, 50): 50 + (40 - 50) * 0.98 = 40.2, and 50 +
    // (60 - 50) * 0.98 = 59.8.
    canvas.scale("button", 50, 50, 0.98, 0.98);
    EXPECT_NEAR(canvas.item(box)->coords[0], 40.2, 1e-9);
    EXPECT_NEAR(canvas.item(box)->coords[3], 59.8, 1e-9);
    canvas.move("button", 5, -5);
    // The move adds to the scaled value: 40.2 - 5 = 35.2.
    EXPECT_NEAR(canvas.item(box)->coords[1], 35.2, 1e-9);
    const auto bounds = canvas.bbox("button");
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->left(), 45.2, 1e-9);
    EXPECT_FALSE(canvas.bbox("missing"));
    // Three numbers do not form whole x, y pairs, so the line is refused.
    EXPECT_THROW(canvas.create_line({1, 2, 3}), base::ValueError);
}

TEST(Canvas, RoundedRectIsOneSmoothedPolygonOfTwelvePoints)
{
    Canvas canvas;
    const int item = rounded_rect(canvas, 10, 20, 110, 70, 8, filled("#FFFFFF", {"card"}));
    const CanvasItem* polygon = canvas.item(item);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->kind, ItemKind::Polygon);
    EXPECT_TRUE(polygon->options.smooth);
    EXPECT_TRUE(polygon->has_tag("card"));
    // Each corner gives three points: one 8 before it, the corner itself and one 8 after it. At
    // the top right these are (102, 20), (110, 20) and (110, 28).
    EXPECT_EQ(polygon->coords, (std::vector<double>{18,  20, 102, 20, 110, 20, 110, 28, 110, 62, 110, 70,
                                                    102, 70, 18,  70, 10,  70, 10,  62, 10,  28, 10,  20}));
    // The smoothed outline cuts the sharp corners and keeps the straight edges.
    EXPECT_EQ(canvas.find_at(60, 21), item);
    // Within the bounding box but in the corner that the curve cuts away.
    EXPECT_EQ(canvas.find_at(10.5, 20.5), std::nullopt);
}

TEST(Canvas, SmoothedPathsPassThroughSegmentMidpoints)
{
    // An open path keeps its exact end points; a closed one has no ends and begins halfway along
    // an edge.
    const QPainterPath line = tk_smoothed_path({0, 0, 10, 0, 10, 10}, false);
    EXPECT_EQ(line.elementAt(0), QPointF(0, 0));
    EXPECT_EQ(line.currentPosition(), QPointF(10, 10));
    const QPainterPath closed = tk_smoothed_path({0, 0, 10, 0, 10, 10, 0, 10}, true);
    EXPECT_EQ(closed.elementAt(0), QPointF(0, 5)); // midpoint of the closing segment
    EXPECT_TRUE(closed.contains(QPointF(5, 5)));
    // Near the corner (0, 0) the outline curves from (0, 5) to (5, 0), which leaves this point
    // outside.
    EXPECT_FALSE(closed.contains(QPointF(0.5, 0.5)));
}

TEST(Canvas, PaintsItemsOverItsBackground)
{
    Canvas canvas;
    canvas.resize(40, 40);
    canvas.set_background("#F5F7FB");
    const int box = canvas.create_rectangle(10, 10, 30, 30, filled("#4F46E5"));
    const QImage picture = canvas.grab().toImage();
    // This pixel lies outside the box, which covers 10 to 30, so only the background shows.
    EXPECT_EQ(picture.pixelColor(2, 2), QColor("#F5F7FB"));
    EXPECT_EQ(picture.pixelColor(20, 20), QColor("#4F46E5"));
    // Every change repaints the whole canvas from its items.
    canvas.configure_item(box, [](ItemOptions& options) { options.fill = "#16A36A"; });
    EXPECT_EQ(canvas.grab().toImage().pixelColor(20, 20), QColor("#16A36A"));
    canvas.delete_item(box);
    EXPECT_EQ(canvas.grab().toImage().pixelColor(20, 20), QColor("#F5F7FB"));
}

} // namespace
} // namespace zedo::ui_kit
