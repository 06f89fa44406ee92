/*
 * Draws a selectable card with a title and a count chip, and animates its reaction to the pointer.
 * Hover, selection and press are held as the numbers m_hover, m_selection and m_scale. Event
 * handlers and set_selected() change these, directly or through animate_value(), and redraw() then
 * rebuilds the picture from their current values. A command runs on release, provided the press
 * has not been cancelled by leaving the card.
 */
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui_motion.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

ChoiceCategoryCard::ChoiceCategoryCard(QWidget* parent, std::string title, std::string count,
                                       std::function<void()> command)
    : CanvasControl(parent), m_title(std::move(title)), m_count(std::move(count)), m_command(std::move(command))
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(62);
    setMinimumWidth(210);
    set_configured_size(210, 62);
    redraw();
}

void ChoiceCategoryCard::set_selected(bool flag)
{
    if (flag == m_selected) {
        return;
    }
    m_selected = flag;
    // The blend starts at the value reached so far, so reversing the selection halfway continues
    // from the colour on show.
    animate_value(this, m_selection, flag ? 1.0 : 0.0, "normal", [this](double value) {
        m_selection = value;
        redraw();
    });
}

void ChoiceCategoryCard::animate_hover(double target)
{
    animate_value(this, m_hover, target, "fast", [this](double value) {
        m_hover = value;
        redraw();
    });
}

void ChoiceCategoryCard::on_enter()
{
    set_hovered(true);
    animate_hover(1.0);
}

void ChoiceCategoryCard::on_leave()
{
    set_hovered(false);
    set_pressed(false);
    // The scale returns to 1.0 without an animation of its own; the redraws of the hover animation
    // show it.
    m_scale = 1.0;
    animate_hover(0.0);
}

void ChoiceCategoryCard::on_press()
{
    set_pressed(true);
    m_scale = interaction_scale("card", true);
    redraw();
}

void ChoiceCategoryCard::on_release()
{
    // on_leave() clears the pressed state, so pressing, dragging out and releasing ends here.
    if (!pressed()) {
        return;
    }
    set_pressed(false);
    if (m_command) {
        m_command();
    }
    animate_value(
        this, m_scale, 1.0, "instant",
        [this](double value) {
            m_scale = value;
            redraw();
        },
        "standard", 6, std::nullopt, true);
}

void ChoiceCategoryCard::redraw()
{
    delete_items("all");
    const int width = std::max(draw_width(), 210);
    // Selection is blended over the hover result, so hovering fades out as m_selection rises and
    // makes no difference at 1.0.
    const std::string fill = color_at_progress(
        color_at_progress(color("card_background"), color("hover_background"), m_hover), color("selected_background"),
        m_selection);
    const std::string outline = color_at_progress(
        color_at_progress(color("border_default"), color("border_hover"), m_hover), color("border_focus"), m_selection);
    ItemOptions card;
    card.fill = fill;
    card.outline = outline;
    card.tags = {"category_card"};
    rounded_rect(*this, 2, 2, width - 2, 60, 14, card);
    ItemOptions chip;
    chip.fill = color("category_background");
    chip.tags = {"count_chip"};
    // At width 210 the chip spans x 152 to 198 and y 17 to 43; the count is centred in it at (175,
    // 30).
    rounded_rect(*this, width - 58, 17, width - 12, 43, 12, chip);
    const FontSpec strong = font_for("body_strong");
    // At width 210 the title wraps at 116 px, so it ends by x 132 and stays clear of the chip.
    create_text(16, 31,
                text_options(wrap_text(m_title, strong, std::max(width - 94, 90)), strong, color("ink"), "w",
                             {"category_title"}));
    create_text(width - 35, 30, text_options(m_count, strong, color("category_text"), "center", {"category_count"}));
    // Scaling comes after the last item is created, because it changes items that already exist.
    if (m_scale != 1.0) {
        scale("all", width / 2, 31, m_scale, m_scale);
    }
    update();
}

} // namespace zedo::ui_kit
