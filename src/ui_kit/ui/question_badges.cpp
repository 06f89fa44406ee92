/*
 * Draws the round question-number badge and the numbered picker buttons as canvas items. Each
 * change of state, hover, press or selection updates a member and then calls redraw(), which
 * deletes all items and builds them again from the members. Colours come from two palette
 * functions that map a result or state text to design tokens. Items are created from back to
 * front, so rings and circles come before the numbers and glyphs on top of them.
 */
#include "ui_kit/ui/question_badges.h"

#include <algorithm>

#include "ui_kit/question_reader.h"
#include "ui_kit/ui/choice_control_art.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/python_picker_art.h"
#include "ui_kit/ui_motion.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

// An empty optional equals neither text, so no result and an unknown result both end at the
// neutral palette.
BadgePalette question_number_badge_palette(const std::optional<std::string>& result)
{
    if (result == "correct") {
        return {color("correct_background"), color("correct"), color("correct_text")};
    }
    if (result == "wrong") {
        return {color("wrong_background"), color("wrong"), color("wrong_text")};
    }
    return {color("card_background"), color("border_default"), color("text_primary")};
}

QuestionNumberBadge::QuestionNumberBadge(QWidget* parent, std::string number, int size, bool animate, bool crisp)
    : CanvasControl(parent), m_number(std::move(number)), m_size(size), m_animate(animate), m_crisp(crisp),
      m_current(question_number_badge_palette(std::nullopt))
{
    setFixedSize(size, size);
    set_configured_size(size, size);
    redraw();
}

void QuestionNumberBadge::set_number(const std::string& number)
{
    m_number = number;
    redraw();
}

void QuestionNumberBadge::set_result(const std::optional<std::string>& result)
{
    const BadgePalette target = question_number_badge_palette(result);
    if (!m_animate) {
        m_current = target;
        redraw();
        return;
    }
    // Starts from the colours now shown, not from those of the last result, so a change in the
    // middle of a blend does not jump. The lambda keeps its own copy because each step overwrites
    // m_current.
    const BadgePalette start = m_current;
    animate_value(this, 0.0, 1.0, "normal", [this, start, target](double progress) {
        m_current = {color_at_progress(start.fill, target.fill, progress),
                     color_at_progress(start.outline, target.outline, progress),
                     color_at_progress(start.text, target.text, progress)};
        redraw();
    });
}

void QuestionNumberBadge::redraw()
{
    delete_items("all");
    // Sizes below 54 use a thinner line and a smaller inset. At 54 the oval runs from 4 to 50 with
    // a line of 3, at 40 from 3 to 37 with a line of 2.
    const int inset = m_size < 54 ? 3 : 4;
    if (m_crisp) {
        paint_choice_circle(*this, 0, 0, m_size, inset - 1, m_current.fill, std::nullopt, {"badge_circle"});
    } else {
        ItemOptions oval;
        oval.fill = m_current.fill;
        oval.outline = m_current.outline;
        oval.width = m_size < 54 ? 2 : 3;
        oval.tags = {"badge_circle"};
        create_oval(inset, inset, m_size - inset, m_size - inset, oval);
    }
    const FontSpec font = font_for(m_size < 54 ? "body_large_strong" : "display_small");
    create_text(m_size / 2.0, m_size / 2.0, text_options(m_number, font, m_current.text, "center", {"badge_number"}));
    update();
}

std::pair<std::string, std::string> question_picker_palette(const std::string& state)
{
    if (state == "correct") {
        return {color("correct"), color("correct")};
    }
    if (state == "wrong") {
        return {color("wrong"), color("wrong")};
    }
    if (state == "marked") {
        return {color("orange_soft"), color("orange")};
    }
    if (state == "unavailable") {
        return {color("disabled"), color("cool_line")};
    }
    return {color("panel"), color("cool_line")};
}

QuestionPickerButton::QuestionPickerButton(QWidget* parent, std::string number, std::string state,
                                           std::function<void()> command, PickerOptions options)
    : CanvasControl(parent), m_number(std::move(number)), m_state(std::move(state)), m_command(std::move(command)),
      m_options(options)
{
    // Roomy wins over reference_compact when both are set. The sizes are 40 × 40, 28 × 36 and 38 ×
    // 38, and centre() holds half of each, so the two must change together.
    const int width = m_options.roomy ? 40 : m_options.reference_compact ? 28 : 38;
    const int height = m_options.roomy ? 40 : m_options.reference_compact ? 36 : 38;
    setCursor(Qt::PointingHandCursor);
    setFixedSize(width, height);
    set_configured_size(width, height);
    redraw();
}

void QuestionPickerButton::set_selected(bool flag)
{
    m_selected = flag;
    redraw();
}

void QuestionPickerButton::on_enter()
{
    set_hovered(true);
    redraw();
}

void QuestionPickerButton::on_leave()
{
    set_hovered(false);
    redraw();
}

void QuestionPickerButton::on_press()
{
    set_pressed(true);
    redraw();
}

void QuestionPickerButton::on_release()
{
    // A release counts only after a press on this button.
    if (!pressed()) {
        return;
    }
    // Cleared before the command, so that if the command opens a nested event loop the button no
    // longer counts as pressed. The command must not delete this button directly, since the lines
    // after it still use the object.
    set_pressed(false);
    if (m_command) {
        m_command();
    }
    set_hovered(false);
    redraw();
}

std::pair<double, double> QuestionPickerButton::centre() const
{
    if (m_options.roomy) {
        return {20, 20};
    }
    return m_options.reference_compact ? std::pair{14.0, 18.0} : std::pair{19.0, 19.0};
}

double QuestionPickerButton::radius() const
{
    return m_options.reference_compact && !m_options.roomy ? 11 : 15;
}

// The crisp form shows hover and selection by growing, up to the width of the button. The compact
// one goes from 22 + 2 = 24 to 22 + 8 = 30, capped at 28; the regular one goes from 32 to 38; the
// roomy one has fixed values of 34 and 38.
int QuestionPickerButton::crisp_diameter() const
{
    const bool emphasised = m_selected || hovered();
    if (m_options.roomy) {
        return emphasised ? 38 : 34;
    }
    const int cap = m_options.reference_compact ? 28 : 38;
    return std::min(static_cast<int>(radius() * 2) + (emphasised ? 8 : 2), cap);
}

void QuestionPickerButton::redraw()
{
    delete_items("all");
    // Smooth is tested first, so the crisp option has no effect together with it.
    if (m_options.smooth) {
        draw_smooth();
    } else {
        draw_standard();
    }
    update();
}

void QuestionPickerButton::draw_standard()
{
    const auto [fill, outline] = question_picker_palette(m_state);
    const auto [cx, cy] = centre();
    const double r = radius();
    if (m_options.crisp) {
        // The diameter is the only thing that changes with hover and selection here; no ring is
        // drawn, and the palette's outline is not used.
        const int diameter = crisp_diameter();
        paint_choice_circle(*this, cx - diameter / 2.0, cy - diameter / 2.0, diameter, 1, fill, std::nullopt,
                            {"picker_circle"});
    } else {
        auto ring = [this, cx, cy](double radius, const std::string& colour, double width, const char* tag) {
            ItemOptions options;
            options.outline = colour;
            options.width = width;
            options.tags = {tag};
            create_oval(cx - radius, cy - radius, cx + radius, cy + radius, options);
        };
        // Selection wins over hover, so there is one ring at most. With a radius of 15 the
        // selected ring lies at 18 with a line of 3, the hover ring at 17 with a line of 1.
        if (m_selected) {
            ring(r + 3, color("orange_line"), 3, "selected_ring");
        } else if (hovered()) {
            ring(r + 2, color("orange_line"), 1, "hover_ring");
        }
        ItemOptions circle;
        circle.fill = fill;
        circle.outline = m_selected ? color("orange") : outline;
        circle.width = 2;
        circle.tags = {"picker_circle"};
        create_oval(cx - r, cy - r, cx + r, cy + r, circle);
    }
    const bool tiny = m_options.reference_compact && !m_options.roomy;
    create_text(cx, cy, text_options(m_number, font_for(tiny ? "tiny" : "caption_strong"), color("ink"), "center",
                                     {"picker_number"}));
    const std::string glyph = answer_state_glyph(m_state);
    if (!glyph.empty()) {
        // Places the glyph to the lower right of the number: 11 right and 11 down from the centre
        // when roomy, 8 and 9 when compact, 11 and 10 otherwise.
        const auto [gx, gy] = m_options.roomy ? std::pair{31.0, 31.0}
                              : m_options.reference_compact ? std::pair{22.0, 27.0}
                                                            : std::pair{30.0, 29.0};
        create_text(gx, gy, text_options(glyph, font_for("tiny_strong"), color("on_primary"), "center",
                                         {"picker_glyph"}));
    }
}

// Unlike the standard form, this one draws no glyph, so the state shows in the colours alone.
void QuestionPickerButton::draw_smooth()
{
    auto [fill, outline] = question_picker_palette(m_state);
    std::string number_colour = color("reader_text");
    if (m_state == "wrong") {
        number_colour = color("on_primary");
    } else if (m_state == "correct") {
        number_colour = "#000000";
    } else if (m_state == "unavailable") {
        number_colour = color("text_secondary");
    }
    // Only the exact state "unanswered" changes with hover and selection in the smooth form.
    const bool unanswered = m_state == "unanswered";
    if (unanswered) {
        outline = color("choice_outline");
    }
    // Must follow the unanswered outline above, or that would replace the highlight. The outline
    // turns primary in every state, while fill and number colour change only for an unanswered
    // question, so an answered one keeps its result colours when selected.
    if (m_selected || hovered()) {
        outline = color("primary");
        if (unanswered) {
            fill = color(m_selected ? "primary" : "primary_soft");
            number_colour = color(m_selected ? "on_primary" : "primary_text");
        }
    }
    const bool tiny = m_options.reference_compact && !m_options.roomy;
    // Both sizes fit inside the button: 26 in the compact width of 28, and 34 in 38 or 40. The
    // compact circle therefore starts at (14 − 13, 18 − 13) = (1, 5).
    const int size = tiny ? 26 : 34;
    const auto [cx, cy] = centre();
    paint_picker_circle(*this, cx - size / 2.0, cy - size / 2.0, size, fill, outline, m_selected ? 2.0 : 1.5);
    create_text(cx, cy, text_options(m_number, font_for(tiny ? "tiny_strong" : "caption_strong"), number_colour,
                                     "center", {"picker_number"}));
}

} // namespace zedo::ui_kit
