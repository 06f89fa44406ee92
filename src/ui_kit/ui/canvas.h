#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui_kit/ui_typography.h"

namespace zedo::ui_kit {

/// The kinds of canvas items.
enum class ItemKind { Rectangle, Oval, Arc, Polygon, Line, Text, Image };

/// Drawing options of a canvas item. Colours are "#RRGGBB" texts; an empty colour draws nothing.
struct ItemOptions {
    std::string fill;
    std::string outline;
    double width = 1.0;
    std::vector<std::string> tags;
    bool smooth = false;           ///< Polygons and lines: quadratic spline through the segment midpoints.
    bool hidden = false;           ///< Hidden items are neither drawn nor hit.
    std::string text;              ///< Text items.
    FontSpec font;                 ///< Text items; an empty family means the body role.
    std::string anchor = "center"; ///< Text and image items: n, ne, e, se, s, sw, w, nw or center.
    double start = 0.0;            ///< Arcs: start angle in degrees, counter-clockwise from three o'clock.
    double extent = 90.0;          ///< Arcs: extent in degrees.
    QPixmap image;                 ///< Image items.
    /// Text items: the room the text may take (0: any). A longer text is cut at the right with "…" when the
    /// item is made or changed, and its whole text becomes the tooltip unless one is given.
    double max_width = 0.0;
    std::string tooltip; ///< Shown when the pointer rests on the item (the topmost item under it that has one).
};

/// One retained item: its id, kind, coordinates (x, y pairs) and options.
struct CanvasItem {
    int id = 0;
    ItemKind kind = ItemKind::Rectangle;
    std::vector<double> coords;
    ItemOptions options;

    /// True when the item carries the tag.
    bool has_tag(const std::string& tag) const;
};

/// A picture the canvas keeps converted for drawing, with the arguments it was made from.
struct ImageMemo {
    std::string key;
    QPixmap pixmap;
    int conversions = 0; ///< How often the picture had to be converted; the memo exists to keep this low.
};

/// A widget that keeps a retained list of drawing items in stacking order (later items on top) and paints them.
/// Every change redraws the whole widget. Items are selected by id or by tag; the tag "all" selects every item.
class Canvas : public QWidget {
    Q_OBJECT

public:
    explicit Canvas(QWidget* parent = nullptr);

    int create_rectangle(double x1, double y1, double x2, double y2, ItemOptions options = {});
    int create_oval(double x1, double y1, double x2, double y2, ItemOptions options = {});
    int create_arc(double x1, double y1, double x2, double y2, ItemOptions options = {});
    int create_polygon(std::vector<double> coords, ItemOptions options = {});
    int create_line(std::vector<double> coords, ItemOptions options = {});
    int create_text(double x, double y, ItemOptions options = {});
    int create_image(double x, double y, ItemOptions options = {});

    /// The item of an id, or null when there is none.
    const CanvasItem* item(int id) const;
    /// Gives item `to` the tooltip of item `from` when `from` has one (an elided title's tooltip over its whole
    /// tab, for instance).
    void share_tooltip(int from, int to);
    /// Every item in stacking order, bottom first.
    const std::vector<CanvasItem>& items() const { return m_items; }
    /// The ids of the items with a tag ("all" for every item), bottom first.
    std::vector<int> find_withtag(const std::string& tag) const;

    /// Changes the options of every item with the tag.
    void configure_items(const std::string& tag, const std::function<void(ItemOptions&)>& change);
    /// Changes the options of one item.
    void configure_item(int id, const std::function<void(ItemOptions&)>& change);
    /// Replaces the coordinates of one item.
    void set_coords(int id, std::vector<double> coords);
    void add_tag(int id, const std::string& tag);
    void move(const std::string& tag, double dx, double dy);
    /// Scales the coordinates of tagged items about (ox, oy); text and image items move only their anchor.
    void scale(const std::string& tag, double ox, double oy, double sx, double sy);
    void tag_raise(const std::string& tag);
    void tag_lower(const std::string& tag);
    void delete_items(const std::string& tag);
    void delete_item(int id);

    /// The bounding box of the visible items with the tag, or nothing when there are none.
    std::optional<QRectF> bbox(const std::string& tag) const;
    /// The topmost visible item whose drawn shape contains the point.
    std::optional<int> find_at(double x, double y) const;
    /// The visible items whose drawn shape meets the rectangle, bottom first.
    std::vector<int> find_overlapping(double x1, double y1, double x2, double y2) const;

    /// The background colour painted under the items; empty paints nothing, showing the parent.
    void set_background(const std::string& colour);
    const std::string& background() const { return m_background; }

    /// The memo of a named image slot (one per kind of circle art); created empty on first use.
    ImageMemo& image_memo(const std::string& slot) { return m_image_memos[slot]; }

    /// The shape an item covers, in widget coordinates (outline included).
    QPainterPath item_shape(const CanvasItem& item) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int add_item(ItemKind kind, std::vector<double> coords, ItemOptions options);
    /// Cuts a text item's text to its max_width (see ItemOptions).
    void fit_text(CanvasItem& item) const;
    CanvasItem* find_item(int id);
    void paint_item(QPainter& painter, const CanvasItem& item) const;
    QRectF text_rect(const CanvasItem& item) const;
    QRectF image_rect(const CanvasItem& item) const;

    std::vector<CanvasItem> m_items;
    int m_next_id = 1;
    std::string m_background;
    std::map<std::string, ImageMemo> m_image_memos;
};

/// The path of Tk's smoothed line or polygon: quadratic curves through the midpoints of consecutive segments with
/// the points as control points. A closed path is continued through its first point.
QPainterPath tk_smoothed_path(const std::vector<double>& coords, bool closed);

/// Draws a picture with its top-left corner at (x, y). The picture is made and converted through the canvas's memo
/// slot only when `key` differs from the slot's previous key; otherwise the kept conversion is drawn again.
int paint_memoized_image(Canvas& canvas, const std::string& slot, const std::string& key,
                         const std::function<QImage()>& make, double x, double y, std::vector<std::string> tags);

/// Draws a rounded rectangle as one smoothed polygon of twelve points, three per corner (where the edges meet the
/// rounding, with the sharp corner between them), top edge first; the options pass through.
int rounded_rect(Canvas& canvas, double x1, double y1, double x2, double y2, double radius, ItemOptions options = {});

} // namespace zedo::ui_kit
