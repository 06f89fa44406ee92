/*
 * Wraps layout items into lines with one greedy pass, arrange, which both measures and places.
 * Because heightForWidth and setGeometry run the same pass, the height reported for a width is the
 * height the items then take at that width. The item list is the only state kept here; line breaks
 * are worked out afresh on each call.
 */
#include "ui_kit/ui/flow_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace zedo::ui_kit {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and takeAt returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which callers walking a layout rely on to find
    // its end.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // The height of 0 is harmless, since arrange reads only the position and width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // As wide as the widest item: the row takes the width it is given rather than asking for one line's width.
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::gap() const
{
    // A negative spacing leaves the gap to the parent widget's style. The result separates items
    // and lines alike.
    if (spacing() >= 0)
        return spacing();
    const QWidget* owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int room = std::max(1, area.width());
    int y = area.y();
    std::size_t first = 0;
    while (first < static_cast<std::size_t>(m_items.size())) {
        // One line: the items that fit, at least one.
        std::vector<QSize> sizes;
        int width = 0;
        std::size_t next = first;
        for (; next < static_cast<std::size_t>(m_items.size()); ++next) {
            QLayoutItem* item = m_items[static_cast<int>(next)];
            if (item->isEmpty()) {
                // An empty item, such as a hidden widget, still takes a slot so that sizes[i]
                // matches m_items[first + i].
                sizes.emplace_back();
                continue;
            }
            QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
            size.setWidth(std::min(size.width(), room));
            if (item->hasHeightForWidth())
                size.setHeight(item->heightForWidth(size.width()));
            // With room 100, gap 10 and widths 40, 40 and 30, the line grows to 40, then 90; the
            // third would reach 130 and wraps. Nothing breaks while width is 0, so each line takes
            // at least one item and the outer loop advances.
            const int start = width == 0 ? 0 : width + gap();
            if (width > 0 && start + size.width() > room)
                break;
            width = start + size.width();
            sizes.push_back(size);
        }
        int line = 0;
        for (const QSize& size : sizes)
            line = std::max(line, size.height());
        if (apply) {
            int x = area.x();
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                QLayoutItem* item = m_items[static_cast<int>(first + i)];
                if (item->isEmpty())
                    continue;
                item->setGeometry(QRect(QPoint(x, y + (line - sizes[i].height()) / 2), sizes[i]));
                x += sizes[i].width() + gap();
            }
        }
        y += line + (next < static_cast<std::size_t>(m_items.size()) ? gap() : 0);
        first = next;
    }
    // y started below the top margin, so only the bottom one is missing.
    return y - rect.y() + margins.bottom();
}

} // namespace zedo::ui_kit
