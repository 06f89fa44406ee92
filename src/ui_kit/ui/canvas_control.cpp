/*
 * Turns Qt's pointer events into enter, leave, press and release hooks, and supplies sizing, shape
 * and text helpers for controls drawn on a canvas. Several events can report that the pointer
 * crossed the edge; they all check and set m_inside, so on_enter and on_leave strictly alternate.
 * m_button_down marks a left press that is not yet released, and mouse moves count only during
 * that time. A resize calls redraw(), which the derived control implements.
 */
#include "ui_kit/ui/canvas_control.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTextLayout>
#include <algorithm>
#include <utility>

#include "ui_kit/ui/typography_fonts.h"

namespace zedo::ui_kit {

CanvasControl::CanvasControl(QWidget* parent) : Canvas(parent)
{
    setMouseTracking(false);
    set_background(""); // the parent's background shows around the rounded shapes
}

int CanvasControl::draw_width() const
{
    // A width of 1 or less counts as not laid out: with a configured width of 120, an actual width
    // of 1 gives 120, while 2 gives 2.
    return width() > 1 ? width() : m_configured_width;
}

int CanvasControl::draw_height() const
{
    return height() > 1 ? height() : m_configured_height;
}

void CanvasControl::draw_button_shape(double scale, ItemOptions shape, double radius)
{
    const int width = draw_width();
    const int height = draw_height();
    // Half of the lost size goes to each side, which keeps the shape centred: width 100 at scale
    // 0.9 gives an inset of 5, so with a border of 2 the shape runs from x 7 to 93.
    const double inset_x = (1.0 - scale) * width / 2;
    const double inset_y = (1.0 - scale) * height / 2;
    const double border = std::max(shape.width, 1.0);
    shape.tags = {"button_shape"};
    rounded_rect(*this, border + inset_x, border + inset_y, width - border - inset_x, height - border - inset_y, radius,
                 std::move(shape));
}

void CanvasControl::set_configured_size(int width, int height)
{
    m_configured_width = width;
    m_configured_height = height;
    // Comes after the members are set, because resize() can reach redraw() through resizeEvent
    // before it returns.
    resize(width, height);
}

void CanvasControl::on_enter() {}
void CanvasControl::on_leave() {}
void CanvasControl::on_press() {}
void CanvasControl::on_release() {}

void CanvasControl::enterEvent(QEnterEvent*)
{
    if (!m_inside) {
        m_inside = true;
        on_enter();
    }
}

void CanvasControl::leaveEvent(QEvent*)
{
    // During a drag, mouseMoveEvent may already have reported the leave; Qt's own leave event must
    // not repeat it.
    if (m_inside) {
        m_inside = false;
        on_leave();
    }
}

void CanvasControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_button_down = true;
    // A press can arrive without an enter event, so the enter is reported first and on_press can
    // rely on it.
    if (!m_inside) {
        m_inside = true;
        on_enter();
    }
    on_press();
}

void CanvasControl::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps the pointer grabbed while a button is held and reports no leave; a Tk canvas does.
    if (!m_button_down) {
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_inside) {
        m_inside = inside;
        inside ? on_enter() : on_leave();
    }
}

void CanvasControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_button_down) {
        return;
    }
    // Cleared before the hook, so moves handled during on_release no longer count as a drag. The
    // hook also runs when the pointer was released outside the control.
    m_button_down = false;
    on_release();
}

void CanvasControl::resizeEvent(QResizeEvent*)
{
    redraw();
}

QFont role_qfont(const std::string& role)
{
    return to_qfont(font_for(role));
}

int font_line_height(const FontSpec& font)
{
    return std::max(1, QFontMetrics(to_qfont(font)).height());
}

std::string wrap_text(const std::string& text, const FontSpec& font, int width)
{
    const QFont qfont = to_qfont(font);
    QStringList lines;
    for (const QString& paragraph : QString::fromStdString(text).split('\n')) {
        QTextLayout layout(paragraph, qfont);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it is set before the line's range
            // is read and before the next line is created. The minimum of 1 covers a zero or
            // negative width.
            line.setLineWidth(std::max(width, 1));
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace()) {
                part.chop(1); // the blank where the line was broken
            }
            lines << part;
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            lines << QString();
        }
    }
    return lines.join('\n').toStdString();
}

ItemOptions text_options(const std::string& text, const FontSpec& font, const std::string& colour,
                         const std::string& anchor, std::vector<std::string> tags)
{
    // Options not set here keep their defaults; max_width stays 0, so the text is not cut.
    ItemOptions options;
    options.text = text;
    options.font = font;
    options.fill = colour;
    options.anchor = anchor;
    options.tags = std::move(tags);
    return options;
}

} // namespace zedo::ui_kit
