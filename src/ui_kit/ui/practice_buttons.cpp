/*
 * Implements two clickable canvas widgets, a toolbar button with animated feedback and a category
 * row that changes at once. In both, pointer handlers update hover and press flags, redraw
 * rebuilds the items from the current state, and a release runs the command if a press came before
 * it. The toolbar button also takes keys and keeps a fill, a scale and a flash timer that outlast
 * a single event. Its handlers therefore call cancel_motion before setting a new look, so that old
 * frames don't overwrite it.
 */
#include "ui_kit/ui/practice_buttons.h"

#include <QKeyEvent>
#include <algorithm>

#include "ui_kit/ui_motion.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {
namespace {

std::string or_token(const std::string& given, const char* token)
{
    return given.empty() ? color(token) : given;
}

// Reads the motion name from the component table; a missing key or a value of another type throws
// here.
std::string hover_motion()
{
    const auto& component = COMPONENTS().at("toolbar_button");
    return std::get<std::string>(component.at("hover_motion"));
}

} // namespace

// A third of the height, at least 4 but not above the table's radius, which is applied last and so
// wins. A height of 30 gives 10 if the table allows it; a height of 9 gives 3, raised to 4.
int toolbar_button_radius(int height)
{
    const auto& component = COMPONENTS().at("toolbar_button");
    return std::min(std::max(height / 3, 4), std::get<int>(component.at("radius")));
}

PracticeToolbarButton::PracticeToolbarButton(QWidget* parent, std::string text, std::function<void()> command,
                                             ToolbarButtonOptions options)
    : CanvasControl(parent), m_text(std::move(text)), m_command(std::move(command)), m_options(std::move(options))
{
    // Empty colours become token values here, so later code, including the outline comparison in
    // redraw, works with actual colours.
    m_options.fill = or_token(m_options.fill, "panel");
    m_options.hover_fill = or_token(m_options.hover_fill, "hover_background");
    m_options.active_fill = or_token(m_options.active_fill, "selected_background");
    m_options.text_color = or_token(m_options.text_color, "ink");
    m_options.outline = or_token(m_options.outline, "border_default");
    m_current_fill = m_options.fill;
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(m_options.width, m_options.height);
    set_configured_size(m_options.width, m_options.height);
    redraw();
}

void PracticeToolbarButton::set_text(const std::string& text)
{
    m_text = text;
    redraw();
}

// The fill to return to after a press or key flash, depending on whether the pointer is still over
// the button.
std::string PracticeToolbarButton::resting_fill() const
{
    return hovered() ? m_options.hover_fill : m_options.fill;
}

void PracticeToolbarButton::cancel_motion()
{
    // The flash has to stop too, as its timeout would start a new fill animation after the others
    // were cancelled. m_flash becomes null by itself once the timer is deleted.
    if (m_flash) {
        m_flash->stop();
        m_flash->deleteLater();
    }
    cancel_animation(m_color_animation);
    cancel_animation(m_scale_animation);
}

void PracticeToolbarButton::animate_fill_to(const std::string& target)
{
    cancel_animation(m_color_animation);
    // Begins at the colour now shown, so reversing a hover midway continues smoothly.
    m_color_animation = animate_color(this, m_current_fill, target, hover_motion(), [this](const std::string& c) {
        m_current_fill = c;
        redraw();
    });
}

void PracticeToolbarButton::on_enter()
{
    set_hovered(true);
    animate_fill_to(m_options.hover_fill);
}

void PracticeToolbarButton::on_leave()
{
    cancel_motion();
    set_hovered(false);
    // Leaving drops the press, so letting go outside does not run the command.
    set_pressed(false);
    m_scale = 1.0;
    animate_fill_to(m_options.fill);
}

void PracticeToolbarButton::on_press()
{
    cancel_motion();
    set_pressed(true);
    m_current_fill = m_options.active_fill;
    m_scale = interaction_scale("button", true);
    redraw();
}

void PracticeToolbarButton::on_release()
{
    if (!pressed()) {
        return;
    }
    // Must come before the two animations below, which it would otherwise cancel.
    cancel_motion();
    set_pressed(false);
    // The press flag is already cleared and the hover flag is current, so this fades to the hover
    // fill while the pointer is inside.
    animate_fill_to(resting_fill());
    m_scale_animation = animate_value(
        this, m_scale, 1.0, "instant",
        [this](double value) {
            m_scale = value;
            redraw();
        },
        "standard", 6, std::nullopt, true);
    if (m_command) {
        m_command();
    }
}

// Return, Enter and Space run the command on key press, without setting the pressed flag, so no
// release is needed. Other keys go to the base class.
void PracticeToolbarButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) {
        CanvasControl::keyPressEvent(event);
        return;
    }
    event->accept(); // the key goes no further
    // Also ends an earlier flash, so with a repeated key the last press decides when the fill
    // fades back.
    cancel_motion();
    m_current_fill = m_options.active_fill;
    redraw();
    auto* flash = new QTimer(this);
    flash->setSingleShot(true);
    connect(flash, &QTimer::timeout, this, [this, flash]() {
        flash->deleteLater();
        // If a mouse press is being held, the active fill stays until its release handles the
        // fade.
        if (!pressed()) {
            animate_fill_to(resting_fill());
        }
    });
    flash->start(motion_duration("instant"));
    m_flash = flash;
    if (m_command) {
        m_command();
    }
}

// Focus is not stored here; redraw asks hasFocus(), so a repaint is enough to update the outline.
void PracticeToolbarButton::focusInEvent(QFocusEvent*)
{
    redraw();
}

void PracticeToolbarButton::focusOutEvent(QFocusEvent*)
{
    redraw();
}

void PracticeToolbarButton::redraw()
{
    delete_items("all");
    const int width = draw_width();
    const int height = draw_height();
    ItemOptions shape;
    shape.fill = m_current_fill;
    shape.outline = m_options.outline;
    // Focus recolours the outline only at a width of exactly 1.0 and when it is not the
    // choice_outline colour. A button with an outline width of 2 looks the same with or without
    // focus.
    if (hasFocus() && m_options.outline_width == 1.0 && m_options.outline != color("choice_outline")) {
        shape.outline = color("border_focus");
    }
    shape.width = m_options.outline_width;
    draw_button_shape(m_scale, shape, toolbar_button_radius(height));
    create_text(width / 2.0, height / 2.0,
                text_options(m_text, font_for("button"), m_options.text_color, "center", {"caption"}));
    update();
}

PracticeCategoryButton::PracticeCategoryButton(QWidget* parent, std::string title, std::string count,
                                               std::function<void()> command, int height, bool crisp)
    : CanvasControl(parent), m_title(std::move(title)), m_count(std::move(count)), m_command(std::move(command)),
      m_crisp(crisp)
{
    setCursor(Qt::PointingHandCursor);
    // Only the height is fixed, which leaves the width to the surrounding layout; 200 is just the
    // configured width.
    setFixedHeight(height);
    set_configured_size(200, height);
    redraw();
}

void PracticeCategoryButton::set_selected(bool flag)
{
    m_selected = flag;
    redraw();
}

void PracticeCategoryButton::on_enter()
{
    set_hovered(true);
    redraw();
}

void PracticeCategoryButton::on_leave()
{
    // The press flag is kept here, unlike in the toolbar button, so a release outside the row
    // still counts.
    set_hovered(false);
    redraw();
}

void PracticeCategoryButton::on_press()
{
    // No repaint is needed, because redraw does not look at the press flag.
    set_pressed(true);
}

void PracticeCategoryButton::on_release()
{
    // The release that follows a press on the row counts wherever the pointer is now.
    if (!pressed()) {
        return;
    }
    // Cleared before the command runs, so one press cannot trigger it twice.
    set_pressed(false);
    if (m_command) {
        m_command();
    }
}

void PracticeCategoryButton::redraw()
{
    delete_items("all");
    const int width = draw_width();
    const int height = draw_height();
    ItemOptions box;
    // Selection takes precedence over hover, so a selected row does not change under the pointer.
    box.fill = color(m_selected ? "selected_background" : hovered() ? "hover_background" : "panel");
    // A crisp row keeps its choice_outline even when selected; there the fill and label colour
    // show the selection.
    box.outline = color(m_crisp ? "choice_outline" : m_selected ? "border_focus" : "border_default");
    box.tags = {"category_box"};
    create_rectangle(1, 1, width - 1, height - 1, box);
    const std::string label = m_title + " (" + m_count + ")";
    const FontSpec font = font_for("body");
    // The label starts 8 from the left and wraps at the width less 16, so a row 200 wide wraps at
    // 184. The minimum of 20 keeps the wrap width positive in a very narrow row.
    create_text(8, height / 2.0,
                text_options(wrap_text(label, font, std::max(width - 16, 20)), font,
                             color(m_selected ? "primary_text" : "ink"), "w", {"category_label"}));
    update();
}

} // namespace zedo::ui_kit
