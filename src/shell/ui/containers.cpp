/*
 * Supplies plain frames in a solid colour and two canvas cards that draw a rounded outline around
 * one such frame. Both cards keep their outline under the tag "card" and draw it anew on every
 * resize, then place the inner frame by the padding. RoundedContainer also redraws when its
 * outline colour changes, while RoundedPanel has a fixed height and first draws when a resize
 * event arrives.
 */
#include "shell/ui/containers.h"

#include <algorithm>

#include "shell/ui_tokens.h"

namespace zedo::shell {

QWidget* make_filled_frame(QWidget* parent, const std::string& colour)
{
    auto* frame = new QWidget(parent);
    // A plain child widget does not paint its own background, so without this the palette colour
    // would not show.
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

void RoundedContainer::layout_card()
{
    const int w = width();
    const int h = height();
    // The old card is deleted first; otherwise each resize would leave another outline on the
    // canvas.
    delete_items("card");
    ItemOptions card;
    card.fill = m_options.fill;
    card.outline = m_options.outline;
    card.tags = {"card"};
    rounded_rect(*this, 2, 2, w - 4, h - 4, m_options.radius, card);
    tag_lower("card");
    // With a width of 30 and a padding of 20 the difference is -10, so the body gets a width of 1
    // instead of a negative one.
    m_body->setGeometry(m_options.padding_x, m_options.padding_y, std::max(w - 2 * m_options.padding_x, 1),
                        std::max(h - 2 * m_options.padding_y, 1));
    update();
}

RoundedPanel::RoundedPanel(QWidget* parent, int height, RoundedPanelOptions options)
    : Canvas(parent), m_options(std::move(options))
{
    // An empty fill or outline takes the theme colour once, at construction.
    if (m_options.fill.empty()) {
        m_options.fill = color("panel");
    }
    if (m_options.outline.empty()) {
        m_options.outline = color("line");
    }
    setFixedHeight(height);
    m_frame = make_filled_frame(this, m_options.fill);
}

void RoundedPanel::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    delete_items("card");
    ItemOptions card;
    card.fill = m_options.fill;
    card.outline = m_options.outline;
    card.tags = {"card"};
    rounded_rect(*this, 2, 2, w - 4, h - 2, m_options.radius, card);
    tag_lower("card");
    // The panel's frame is never given less than one pixel, so a cramped dialog keeps a valid geometry.
    m_frame->setGeometry(m_options.padding_x, m_options.padding_y, std::max(w - 2 * m_options.padding_x, 1),
                         std::max(h - 2 * m_options.padding_y, 1));
    update();
}

} // namespace zedo::shell
