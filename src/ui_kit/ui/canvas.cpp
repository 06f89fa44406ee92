/*
 * Keeps an ordered list of drawing items and edits it by id or by tag. The create functions all
 * end in add_item, which gives the item its id, puts it on top and asks for a repaint. The
 * position in the vector is the stacking order, so raising and lowering only reorder it. Pointers
 * from item() and find_item() lead into that vector and hold only until items are added, removed
 * or reordered. The free functions at the end build an image item from a kept pixmap and a rounded
 * rectangle from a smoothed polygon.
 */
#include "ui_kit/ui/canvas.h"

#include <algorithm>

#include "base/errors.h"

namespace zedo::ui_kit {

namespace {

bool matches(const CanvasItem& item, const std::string& tag)
{
    return tag == "all" || item.has_tag(tag);
}

void require_pairs(const std::vector<double>& coords, std::size_t minimum_points)
{
    // The drawing code reads numbers in pairs without checking, so bad lists are refused before
    // they are stored. With a minimum of 2 points, four numbers pass, two are too few and five are
    // odd.
    if (coords.size() % 2 != 0 || coords.size() < minimum_points * 2) {
        throw base::ValueError("canvas item needs at least " + std::to_string(minimum_points) + " x, y pairs");
    }
}

} // namespace

bool CanvasItem::has_tag(const std::string& tag) const
{
    return std::find(options.tags.begin(), options.tags.end(), tag) != options.tags.end();
}

Canvas::Canvas(QWidget* parent) : QWidget(parent) {}

int Canvas::add_item(ItemKind kind, std::vector<double> coords, ItemOptions options)
{
    // Ids only count up, so an id kept after its item was deleted finds nothing rather than a
    // newer item.
    const int id = m_next_id++;
    m_items.push_back(CanvasItem{id, kind, std::move(coords), std::move(options)});
    fit_text(m_items.back());
    update();
    return id;
}

int Canvas::create_rectangle(double x1, double y1, double x2, double y2, ItemOptions options)
{
    return add_item(ItemKind::Rectangle, {x1, y1, x2, y2}, std::move(options));
}

int Canvas::create_oval(double x1, double y1, double x2, double y2, ItemOptions options)
{
    return add_item(ItemKind::Oval, {x1, y1, x2, y2}, std::move(options));
}

int Canvas::create_arc(double x1, double y1, double x2, double y2, ItemOptions options)
{
    return add_item(ItemKind::Arc, {x1, y1, x2, y2}, std::move(options));
}

int Canvas::create_polygon(std::vector<double> coords, ItemOptions options)
{
    require_pairs(coords, 2);
    return add_item(ItemKind::Polygon, std::move(coords), std::move(options));
}

int Canvas::create_line(std::vector<double> coords, ItemOptions options)
{
    require_pairs(coords, 2);
    return add_item(ItemKind::Line, std::move(coords), std::move(options));
}

int Canvas::create_text(double x, double y, ItemOptions options)
{
    return add_item(ItemKind::Text, {x, y}, std::move(options));
}

int Canvas::create_image(double x, double y, ItemOptions options)
{
    return add_item(ItemKind::Image, {x, y}, std::move(options));
}

const CanvasItem* Canvas::item(int id) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [id](const CanvasItem& i) { return i.id == id; });
    return found == m_items.end() ? nullptr : &*found;
}

CanvasItem* Canvas::find_item(int id)
{
    // The canvas is not const here, so casting the const away is legal and both lookups share one
    // search.
    return const_cast<CanvasItem*>(static_cast<const Canvas*>(this)->item(id));
}

std::vector<int> Canvas::find_withtag(const std::string& tag) const
{
    std::vector<int> ids;
    for (const auto& entry : m_items) {
        if (matches(entry, tag)) {
            ids.push_back(entry.id);
        }
    }
    return ids;
}

void Canvas::configure_items(const std::string& tag, const std::function<void(ItemOptions&)>& change)
{
    for (auto& entry : m_items) {
        if (matches(entry, tag)) {
            // The callback must not add or delete items, as that would invalidate this loop over
            // the vector.
            change(entry.options);
            // A new text, font or max_width can change the fit. It works on the stored text, which
            // an earlier fit may already have cut.
            fit_text(entry);
        }
    }
    update();
}

void Canvas::share_tooltip(int from, int to)
{
    const CanvasItem* source = find_item(from);
    CanvasItem* target = find_item(to);
    // No repaint is needed: the tooltip is read when a tooltip event arrives and is not part of
    // the drawing.
    if (source != nullptr && target != nullptr && !source->options.tooltip.empty())
        target->options.tooltip = source->options.tooltip;
}

void Canvas::configure_item(int id, const std::function<void(ItemOptions&)>& change)
{
    if (CanvasItem* entry = find_item(id)) {
        change(entry->options);
        fit_text(*entry);
        update();
    }
}

void Canvas::set_coords(int id, std::vector<double> coords)
{
    if (CanvasItem* entry = find_item(id)) {
        // Throws before the old coordinates are replaced. One pair is enough for this check, but
        // rectangles, ovals and arcs need both corners, because box_of reads four numbers.
        require_pairs(coords, 1);
        entry->coords = std::move(coords);
        update();
    }
}

void Canvas::add_tag(int id, const std::string& tag)
{
    CanvasItem* entry = find_item(id);
    if (entry != nullptr && !entry->has_tag(tag)) {
        entry->options.tags.push_back(tag);
        update();
    }
}

void Canvas::move(const std::string& tag, double dx, double dy)
{
    for (auto& entry : m_items) {
        if (!matches(entry, tag)) {
            continue;
        }
        for (std::size_t i = 0; i + 1 < entry.coords.size(); i += 2) {
            entry.coords[i] += dx;
            entry.coords[i + 1] += dy;
        }
    }
    update();
}

void Canvas::scale(const std::string& tag, double ox, double oy, double sx, double sy)
{
    for (auto& entry : m_items) {
        if (!matches(entry, tag)) {
            continue;
        }
        for (std::size_t i = 0; i + 1 < entry.coords.size(); i += 2) {
            // The point (ox, oy) stays where it is: with ox 10 and sx 2, an x of 15 becomes 10 + 5
            // * 2 = 20. Outline widths are not scaled.
            entry.coords[i] = ox + (entry.coords[i] - ox) * sx;
            entry.coords[i + 1] = oy + (entry.coords[i + 1] - oy) * sy;
        }
    }
    update();
}

void Canvas::tag_raise(const std::string& tag)
{
    // Untagged items move to the front, which is the bottom, and both groups keep their inner
    // order: a, B, c, D with B and D tagged becomes a, c, B, D.
    std::stable_partition(m_items.begin(), m_items.end(), [&tag](const CanvasItem& i) { return !matches(i, tag); });
    update();
}

void Canvas::tag_lower(const std::string& tag)
{
    std::stable_partition(m_items.begin(), m_items.end(), [&tag](const CanvasItem& i) { return matches(i, tag); });
    update();
}

void Canvas::delete_items(const std::string& tag)
{
    std::erase_if(m_items, [&tag](const CanvasItem& i) { return matches(i, tag); });
    update();
}

void Canvas::delete_item(int id)
{
    std::erase_if(m_items, [id](const CanvasItem& i) { return i.id == id; });
    update();
}

void Canvas::set_background(const std::string& colour)
{
    m_background = colour;
    update();
}

int paint_memoized_image(Canvas& canvas, const std::string& slot, const std::string& key,
                         const std::function<QImage()>& make, double x, double y, std::vector<std::string> tags)
{
    ImageMemo& memo = canvas.image_memo(slot);
    // The null test covers a fresh slot, whose key is still empty, even if the caller's key is
    // empty too.
    if (memo.pixmap.isNull() || memo.key != key) {
        memo.pixmap = QPixmap::fromImage(make());
        // Stored only after make() has succeeded, so an exception leaves the old key with its old
        // picture.
        memo.key = key;
        ++memo.conversions;
    }
    ItemOptions options;
    options.image = memo.pixmap;
    options.anchor = "nw";
    options.tags = std::move(tags);
    return canvas.create_image(x, y, std::move(options));
}

int rounded_rect(Canvas& canvas, double x1, double y1, double x2, double y2, double radius, ItemOptions options)
{
    const double r = radius;
    // For corners (0, 0) and (100, 40) with radius 10, the top-right corner gives (90, 0), (100,
    // 0), (100, 10). Smoothing runs through the midpoints, so the visible curve goes from (95, 0)
    // to (100, 5), half the radius.
    std::vector<double> points = {
        x1 + r, y1,     x2 - r, y1,     x2, y1, // top edge, then the top-right corner
        x2,     y1 + r, x2,     y2 - r, x2, y2, // right edge, then the bottom-right corner
        x2 - r, y2,     x1 + r, y2,     x1, y2, // bottom edge, then the bottom-left corner
        x1,     y2 - r, x1,     y1 + r, x1, y1, // left edge, then the top-left corner
    };
    options.smooth = true;
    return canvas.create_polygon(std::move(points), std::move(options));
}

} // namespace zedo::ui_kit
