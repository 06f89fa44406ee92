// Painting, shapes and hit testing of the canvas.
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPathStroker>

#include "ui_kit/ui/canvas.h"
#include "ui_kit/ui/typography_fonts.h"

namespace zedo::ui_kit {

namespace {

QPointF point_at(const std::vector<double>& coords, std::size_t index)
{
    // Unchecked: coords must hold at least 2 * (index + 1) numbers, so index 1 needs four.
    return {coords[index * 2], coords[index * 2 + 1]};
}

QPointF midpoint(QPointF a, QPointF b)
{
    return (a + b) / 2.0;
}

QColor colour_of(const std::string& text)
{
    return QColor(QString::fromStdString(text));
}

QRectF box_of(const CanvasItem& item)
{
    // Needs four numbers. Normalizing lets the corners come in either order: (50, 40) and (10, 20)
    // give a box at (10, 20), 40 wide and 20 high.
    return QRectF(QPointF(item.coords[0], item.coords[1]), QPointF(item.coords[2], item.coords[3])).normalized();
}

// Where a box of the given size sits so that its anchor point is at `at`.
QPointF anchored_origin(QPointF at, QSizeF size, const std::string& anchor)
{
    // Starts centred on both axes, so an anchor that names one side leaves the other axis centred.
    // For a 40 by 20 box at (100, 50), "center" gives (80, 40), "w" gives (100, 40) and "ne" gives
    // (60, 50).
    double x = at.x() - size.width() / 2.0;
    double y = at.y() - size.height() / 2.0;
    if (anchor == "center") {
        return {x, y}; // "center" holds an 'e' but names no side
    }
    if (anchor.find('w') != std::string::npos) {
        x = at.x();
    } else if (anchor.find('e') != std::string::npos) {
        x = at.x() - size.width();
    }
    if (anchor.rfind('n', 0) == 0) {
        y = at.y();
    } else if (anchor.rfind('s', 0) == 0) {
        y = at.y() - size.height();
    }
    return {x, y};
}

QFont item_font(const CanvasItem& item)
{
    // An empty family swaps in the whole body font, so the item's other font settings are not
    // used.
    return to_qfont(item.options.font.family.empty() ? font_for("body") : item.options.font);
}

QPainterPath outline_path(const CanvasItem& item)
{
    QPainterPath path;
    const auto& coords = item.coords;
    switch (item.kind) {
    case ItemKind::Rectangle:
        path.addRect(box_of(item));
        break;
    case ItemKind::Oval:
        path.addEllipse(box_of(item));
        break;
    case ItemKind::Arc: {
        const QRectF box = box_of(item);
        // Starting at the centre makes arcTo draw a line to the start of the arc, and closing the
        // path leads back, which gives a pie slice.
        path.moveTo(box.center());
        path.arcTo(box, item.options.start, item.options.extent);
        path.closeSubpath();
        break;
    }
    case ItemKind::Polygon:
    case ItemKind::Line: {
        const bool closed = item.kind == ItemKind::Polygon;
        // Smoothing needs three points, that is six numbers; with fewer, the straight path below
        // is used.
        if (item.options.smooth && coords.size() >= 6) {
            return tk_smoothed_path(coords, closed);
        }
        path.moveTo(point_at(coords, 0));
        for (std::size_t i = 1; i < coords.size() / 2; ++i) {
            path.lineTo(point_at(coords, i));
        }
        if (closed) {
            path.closeSubpath();
        }
        break;
    }
    // Text and image items have no outline path; their callers work with text_rect and image_rect
    // instead.
    default:
        break;
    }
    return path;
}

QPainterPath stroked(const QPainterPath& path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(width, 1.0));
    return stroker.createStroke(path);
}

} // namespace

QPainterPath tk_smoothed_path(const std::vector<double>& coords, bool closed)
{
    const std::size_t count = coords.size() / 2;
    QPainterPath path;
    if (count < 2) {
        return path;
    }
    if (closed) {
        // For the square (0, 0), (10, 0), (10, 10), (0, 10) the path starts at (0, 5), bends at
        // (0, 0) and reaches (5, 0). The modulo leads the last curve back to (0, 5), so the ends
        // meet without a corner.
        path.moveTo(midpoint(point_at(coords, count - 1), point_at(coords, 0)));
        for (std::size_t i = 0; i < count; ++i) {
            path.quadTo(point_at(coords, i), midpoint(point_at(coords, i), point_at(coords, (i + 1) % count)));
        }
        path.closeSubpath();
        return path;
    }
    path.moveTo(point_at(coords, 0));
    if (count == 2) {
        path.lineTo(point_at(coords, 1));
        return path;
    }
    // Only inner points are control points, and the last curve ends on the final point itself. For
    // (0, 0), (10, 0), (20, 10), (30, 10) the first curve ends at the midpoint (15, 5) and the
    // second at (30, 10).
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const QPointF end =
            i + 2 == count ? point_at(coords, count - 1) : midpoint(point_at(coords, i), point_at(coords, i + 1));
        path.quadTo(point_at(coords, i), end);
    }
    return path;
}

QRectF Canvas::text_rect(const CanvasItem& item) const
{
    const QFontMetricsF metrics(item_font(item));
    const QString text = QString::fromStdString(item.options.text);
    // Without a wrap flag the empty rectangle sets no limit, and the text breaks only at its own
    // line breaks. paint_item uses the same alignment, so the measured and the drawn text agree.
    const QSizeF size = metrics.boundingRect(QRectF(), Qt::AlignLeft, text).size();
    return {anchored_origin(point_at(item.coords, 0), size, item.options.anchor), size};
}

QRectF Canvas::image_rect(const CanvasItem& item) const
{
    // Takes the pixel ratio into account: a pixmap 64 pixels wide with ratio 2 covers 32 units.
    const QSizeF size = item.options.image.deviceIndependentSize();
    return {anchored_origin(point_at(item.coords, 0), size, item.options.anchor), size};
}

QPainterPath Canvas::item_shape(const CanvasItem& item) const
{
    QPainterPath shape;
    if (item.kind == ItemKind::Text || item.kind == ItemKind::Image) {
        shape.addRect(item.kind == ItemKind::Text ? text_rect(item) : image_rect(item));
        return shape;
    }
    const QPainterPath path = outline_path(item);
    if (item.kind == ItemKind::Line) {
        return stroked(path, item.options.width);
    }
    // An item with only an outline covers just the ring, so a point in its middle does not hit it;
    // with neither colour the shape stays empty.
    if (!item.options.fill.empty()) {
        shape = path;
    }
    if (!item.options.outline.empty()) {
        shape = shape.united(stroked(path, item.options.width));
    }
    return shape;
}

std::optional<QRectF> Canvas::bbox(const std::string& tag) const
{
    std::optional<QRectF> box;
    for (const auto& entry : m_items) {
        if (entry.options.hidden || !(tag == "all" || entry.has_tag(tag))) {
            continue;
        }
        const QRectF bounds = item_shape(entry).boundingRect();
        // The first match starts the box, so an empty optional means that no visible item matched.
        box = box ? box->united(bounds) : bounds;
    }
    return box;
}

void Canvas::fit_text(CanvasItem& item) const
{
    // The method is const because it changes the item passed in, not the canvas. A max_width of 0
    // or less means no limit.
    if (item.kind != ItemKind::Text || item.options.max_width <= 0)
        return;
    const QFontMetricsF metrics(item_font(item));
    const QString full = QString::fromStdString(item.options.text);
    if (metrics.horizontalAdvance(full) <= item.options.max_width)
        return;
    // The whole text has to be saved before the next statement overwrites it, since the item keeps
    // no other copy.
    if (item.options.tooltip.empty())
        item.options.tooltip = item.options.text;
    item.options.text = metrics.elidedText(full, Qt::ElideRight, item.options.max_width).toStdString();
}

bool Canvas::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    for (auto entry = m_items.rbegin(); entry != m_items.rend(); ++entry) {
        if (!entry->options.hidden && !entry->options.tooltip.empty() && item_shape(*entry).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(entry->options.tooltip), this);
            return true;
        }
    }
    QToolTip::hideText();
    // An ignored tooltip event is offered to the parent widget, which can then show a tooltip of
    // its own.
    event->ignore();
    return true;
}

std::optional<int> Canvas::find_at(double x, double y) const
{
    // Walks from the end of the list, because later items are painted over earlier ones and the
    // first hit is therefore the topmost.
    for (auto entry = m_items.rbegin(); entry != m_items.rend(); ++entry) {
        if (!entry->options.hidden && item_shape(*entry).contains(QPointF(x, y))) {
            return entry->id;
        }
    }
    return std::nullopt;
}

std::vector<int> Canvas::find_overlapping(double x1, double y1, double x2, double y2) const
{
    // The corners may come in any order. An item that wholly encloses the area counts as meeting
    // it too.
    const QRectF area = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    std::vector<int> ids;
    for (const auto& entry : m_items) {
        if (!entry.options.hidden && item_shape(entry).intersects(area)) {
            ids.push_back(entry.id);
        }
    }
    return ids;
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_background.empty()) {
        painter.fillRect(rect(), colour_of(m_background));
    }
    // Painting in list order makes later items cover earlier ones.
    for (const auto& entry : m_items) {
        if (!entry.options.hidden) {
            paint_item(painter, entry);
        }
    }
}

void Canvas::paint_item(QPainter& painter, const CanvasItem& item) const
{
    const auto& options = item.options;
    if (item.kind == ItemKind::Image) {
        painter.drawPixmap(image_rect(item).topLeft(), options.image);
        return;
    }
    if (item.kind == ItemKind::Text) {
        painter.setFont(item_font(item));
        // Text without a fill is drawn in black, as are lines below, whereas the other shapes skip
        // an empty fill.
        painter.setPen(colour_of(options.fill.empty() ? "#000000" : options.fill));
        painter.drawText(text_rect(item), Qt::AlignLeft, QString::fromStdString(options.text));
        return;
    }
    const QPainterPath path = outline_path(item);
    if (item.kind == ItemKind::Line) {
        // A line's fill is its stroke colour, as on a Tk canvas.
        painter.strokePath(
            path, QPen(colour_of(options.fill.empty() ? "#000000" : options.fill), std::max(options.width, 1.0)));
        return;
    }
    // The fill goes first because the stroke is centred on the path, and its inner half has to lie
    // over the fill.
    if (!options.fill.empty()) {
        painter.fillPath(path, colour_of(options.fill));
    }
    // The width test matters because Qt draws a pen of width 0 as a one-pixel line rather than
    // nothing.
    if (!options.outline.empty() && options.width > 0) {
        painter.strokePath(path, QPen(colour_of(options.outline), options.width));
    }
}

} // namespace zedo::ui_kit
