/*
 * Measures and paints wrapped plain text with its own QTextLayout instead of QLabel's. Both
 * heightForWidth and paintEvent go through lay_out, so the reserved height and the drawn lines
 * come from the same line breaks.
 */
#include "ui_kit/ui/wrap_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zedo::ui_kit {

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // The label takes the width its layout gives it and as many lines as the text then needs.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Without this flag in the policy, layouts would not ask for heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal WrapLabel::lay_out(QTextLayout& layout, qreal width) const
{
    QTextOption option;
    option.setWrapMode(WRAP_MODE);
    layout.setTextOption(option);
    layout.setFont(font());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the height is read, since it decides what the line holds.
        // At least 1 px is used, because margins can leave zero or less.
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int WrapLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    QTextLayout layout(text());
    const qreal lines = lay_out(layout, width - margins.left() - margins.right());
    // Rounds up so that the last line is not cut: 40.2 becomes 41.
    return static_cast<int>(std::ceil(lines)) + margins.top() + margins.bottom();
}

QSize WrapLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The preferred width is that of the whole text on one line.
    const int width = QFontMetrics(font()).horizontalAdvance(text()) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize WrapLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // One line high and 1 px wide inside the margins, so a layout can shrink the label far below
    // its text width.
    return {margins.left() + margins.right() + 1, QFontMetrics(font()).height() + margins.top() + margins.bottom()};
}

void WrapLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QTextLayout layout(text());
    lay_out(layout, area.width());
    layout.draw(&painter, area.topLeft());
}

} // namespace zedo::ui_kit
