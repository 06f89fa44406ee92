/*
 * Puts a rounded, outlined card behind an ordinary child widget that callers fill with their own
 * content. Both classes are canvases that own one filled frame and pass it to redraw_card(), which
 * replaces the drawn card and fits the frame inside the padding. The container lays itself out on
 * construction, on an outline change and on resizing; the panel has a fixed height and does so on
 * resizing alone.
 */
#include "ui_kit/ui/containers.h"

#include <algorithm>

#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

QWidget* make_filled_frame(QWidget* parent, const std::string& colour)
{
    auto* frame = new QWidget(parent);
    // A plain QWidget does not paint its own background unless this is set; it then uses the
    // Window colour of its palette.
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(colour)));
    frame->setPalette(palette);
    return frame;
}

RoundedContainer::RoundedContainer(QWidget* parent, RoundedContainerOptions options)
    : Canvas(parent), m_options(std::move(options))
{
    if (m_options.outline.empty()) {
        m_options.outline = color("line");
    }
    // The body has to exist before layout_card(), which dereferences it.
    m_body = make_filled_frame(this, m_options.fill);
    layout_card();
}

void RoundedContainer::set_outline(const std::string& outline)
{
    m_options.outline = outline;
    layout_card();
}

void RoundedContainer::resizeEvent(QResizeEvent*)
{
    layout_card();
}

namespace {

// Redraws the rounded card behind a container's content (inset 2 px, `bottom_inset` px at the bottom) and places
// the content inside the padding, never smaller than one pixel so a cramped window keeps a valid geometry.
void redraw_card(Canvas& canvas, QWidget& content, const std::string& fill, const std::string& outline, int radius,
                 int bottom_inset, int padding_x, int padding_y)
{
    const int w = canvas.width();
    const int h = canvas.height();
    // Only items tagged card are removed, so other drawings on the canvas survive a resize.
    canvas.delete_items("card");
    ItemOptions card;
    card.fill = fill;
    card.outline = outline;
    card.tags = {"card"};
    rounded_rect(canvas, 2, 2, w - 4, h - bottom_inset, radius, card);
    // New items land on top, so the fresh card is moved below whatever else the canvas holds.
    canvas.tag_lower("card");
    // A canvas of 300 × 220 with padding 18 gives content of 264 × 184 at (18, 18).
    content.setGeometry(padding_x, padding_y, std::max(w - 2 * padding_x, 1), std::max(h - 2 * padding_y, 1));
    canvas.update();
}

} // namespace

void RoundedContainer::layout_card()
{
    redraw_card(*this, *m_body, m_options.fill, m_options.outline, m_options.radius, 4, m_options.padding_x,
                m_options.padding_y);
}

RoundedPanel::RoundedPanel(QWidget* parent, int height, RoundedPanelOptions options)
    : Canvas(parent), m_options(std::move(options))
{
    if (m_options.fill.empty()) {
        m_options.fill = color("panel");
    }
    if (m_options.outline.empty()) {
        m_options.outline = color("line");
    }
    // The new panel is still hidden, so Qt holds back the resize event until it is shown or
    // grabbed. By then m_frame is set, which resizeEvent() dereferences.
    setFixedHeight(height);
    m_frame = make_filled_frame(this, m_options.fill);
}

void RoundedPanel::resizeEvent(QResizeEvent*)
{
    redraw_card(*this, *m_frame, m_options.fill, m_options.outline, m_options.radius, 2, m_options.padding_x,
                m_options.padding_y);
}

} // namespace zedo::ui_kit
