/*
 * Draws one answer option and animates its result colours, hover and press. State changes lead to
 * redraw(), which clears the canvas and picks one of two layouts: the standard one takes its
 * height from the options, while the reader one measures its text and picture and resizes the card
 * to fit. Colours come from choice_option_palette(); drawn_palette() mixes the previous and
 * current result while a change is running. Compact cards skip the animations and switch at once.
 */
#include "ui_kit/ui/choice_option_card.h"

#include "ui_kit/question_reader.h"
#include "ui_kit/ui/choice_control_art.h"
#include "ui_kit/ui/motion_animations.h"
#include "ui_kit/ui/preview_photos.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/question_reader_style.h"
#include "ui_kit/ui_motion.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

// Hover affects only the neutral palette, so a card with one of the three known results keeps its
// colours under the pointer. An unknown result text falls through to the neutral palette too.
OptionPalette choice_option_palette(const std::optional<std::string>& result, double hover)
{
    if (result == "correct") {
        return {color("correct_background"), color("correct_border"), color("correct"), color("correct_text")};
    }
    if (result == "wrong") {
        return {color("wrong_background"), color("wrong_border"), color("wrong"), color("wrong_text")};
    }
    if (result == "dim") {
        return {color("secondary_background"), color("border_default"), color("disabled_background"),
                color("text_secondary")};
    }
    return {color_at_progress(color("card_background"), color("hover_background"), hover),
            color_at_progress(color("border_default"), color("border_hover"), hover), color("text_secondary"),
            color("text_primary")};
}

ChoiceOptionCard::ChoiceOptionCard(QWidget* parent, std::string value, std::string text,
                                   std::function<void(const std::string&)> command, OptionCardOptions options)
    : CanvasControl(parent), m_value(std::move(value)), m_text(std::move(text)), m_command(std::move(command)),
      m_options(std::move(options))
{
    const bool has_image = !m_options.image_path.is_null();
    // The order of the tests matters: reader wins over a picture, and a picture wins over compact,
    // so a compact card with a picture is 360 high. The reader height of 52 is just a start, which
    // draw_reader() replaces once it has measured the content.
    const int height = m_options.reader ? 52 : has_image ? 360 : m_options.compact ? 47 : 62;
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(height);
    // A reader card is configured 1 wide instead of 420, and draw_reader() draws nothing until the
    // width exceeds 1.
    set_configured_size(m_options.reader ? 1 : 420, height);
    // Text colours go through question_text_color() at each drawing, so a redraw is enough to pick
    // up changed question colours.
    register_question_colors(this, [this]() { redraw(); });
    redraw();
}

void ChoiceOptionCard::set_selected(bool flag)
{
    set_result(flag ? std::optional<std::string>("correct") : std::nullopt);
}

void ChoiceOptionCard::set_result(const std::optional<std::string>& result)
{
    // The old result has to be saved before it is overwritten, since drawn_palette() blends from
    // it. Setting the same result twice makes both ends of the blend equal, so nothing visibly
    // changes.
    m_previous_result = m_result;
    m_result = result;
    if (m_options.compact) {
        // Progress 1.0 makes drawn_palette() return the new palette unmixed.
        m_change_progress = 1.0;
        redraw();
        return;
    }
    // Only the colours take time. m_result is already new, so result() reports it and draw_dot()
    // shows the selection dot from the first frame.
    animate_value(this, 0.0, 1.0, "normal", [this](double progress) {
        m_change_progress = progress;
        redraw();
    });
}

OptionPalette ChoiceOptionCard::drawn_palette() const
{
    const OptionPalette target = choice_option_palette(m_result, m_hover);
    if (m_change_progress >= 1.0) {
        return target;
    }
    // Both ends use the current m_hover, so hovering during a blend stays visible where a neutral
    // palette takes part. At progress 0.25 each colour is a quarter of the way from the previous
    // result to the new one.
    const OptionPalette start = choice_option_palette(m_previous_result, m_hover);
    return {color_at_progress(start.fill, target.fill, m_change_progress),
            color_at_progress(start.outline, target.outline, m_change_progress),
            color_at_progress(start.dot, target.dot, m_change_progress),
            color_at_progress(start.text, target.text, m_change_progress)};
}

void ChoiceOptionCard::animate_hover(double target)
{
    if (m_options.compact) {
        m_hover = target;
        redraw();
        return;
    }
    animate_value(this, m_hover, target, "fast", [this](double value) {
        m_hover = value;
        redraw();
    });
}

void ChoiceOptionCard::on_enter()
{
    set_hovered(true);
    animate_hover(1.0);
}

void ChoiceOptionCard::on_leave()
{
    set_hovered(false);
    set_pressed(false); // a press that ends outside the card runs nothing
    // The scale is reset without its own redraw because both paths of animate_hover() redraw.
    m_scale = 1.0;
    animate_hover(0.0);
}

void ChoiceOptionCard::on_press()
{
    set_pressed(true);
    // Compact cards do not shrink, so m_scale stays at 1.0 and the release needs no animation
    // back.
    if (!m_options.compact) {
        m_scale = interaction_scale("card", true);
        redraw();
    }
}

void ChoiceOptionCard::on_release()
{
    if (!pressed()) {
        return;
    }
    set_pressed(false);
    if (!m_options.compact) {
        animate_value(
            this, m_scale, 1.0, "instant",
            [this](double value) {
                m_scale = value;
                redraw();
            },
            "standard", 6, std::nullopt, true);
    }
    // The command comes last, so it finds the pressed state cleared and the release animation
    // already started.
    if (m_command) {
        m_command(m_value);
    }
}

void ChoiceOptionCard::redraw()
{
    delete_items("all");
    if (m_options.reader) {
        draw_reader();
    } else {
        draw_standard();
    }
    update();
}

// Draws the 20 px marker with its top-left corner at (x, y). Both styles use the same tags:
// option_dot for the marker, and selected_dot as well once there is a result. The crisp style
// paints one cached image and returns before the glyph; the other builds the marker from separate
// ovals.
void ChoiceOptionCard::draw_dot(double x, double y, const OptionPalette& palette, bool large_glyph)
{
    if (m_options.crisp) {
        const auto inner = m_result ? std::optional(palette.dot) : std::nullopt;
        // Filling the circle with the surface colour leaves just the ring and the inner dot
        // visible. The image goes 1 px higher than y, which draw_reader() offsets in its call.
        paint_choice_circle(*this, x, y - 1, 20, 1, palette.fill, inner,
                            m_result ? std::vector<std::string>{"option_dot", "selected_dot"}
                                     : std::vector<std::string>{"option_dot"});
        return;
    }
    ItemOptions ring;
    ring.outline = palette.dot;
    ring.width = 2;
    ring.tags = {"option_dot"};
    create_oval(x, y, x + 20, y + 20, ring);
    if (!m_result) {
        return;
    }
    ItemOptions dot;
    dot.fill = palette.dot;
    dot.tags = {"selected_dot"};
    create_oval(x + 5, y + 5, x + 15, y + 15, dot);
    const std::string glyph = answer_state_glyph(*m_result);
    if (large_glyph && !glyph.empty()) {
        // The glyph centre is 1 px above the dot's geometric centre at y + 10.
        create_text(x + 10, y + 9,
                    text_options(glyph, font_for("caption_strong"), color("on_primary"), "center", {"option_glyph"}));
    }
}

void ChoiceOptionCard::draw_standard()
{
    const bool has_image = !m_options.image_path.is_null();
    const int width = std::max(draw_width(), 420);
    const int height = has_image ? std::max(draw_height(), 58) : m_options.compact ? 47 : 58;
    const OptionPalette palette = drawn_palette();
    double text_x = 70;
    // Text is anchored by its vertical middle: 31 is halfway between the surface edges at 4 and
    // 58. With a picture it moves up to 24, leaving the area from y 50 for the image.
    double text_y = has_image ? 24 : 31;
    ItemOptions surface;
    surface.fill = palette.fill;
    surface.tags = {"option_surface"};
    if (m_options.compact) {
        // The compact surface is a plain rectangle without an outline, and its marker starts at
        // the left edge, so the text can start at 32 instead of 70.
        create_rectangle(0, 0, width, height, surface);
        draw_dot(0, 14, palette, false);
        text_x = 32;
        text_y = 24;
    } else {
        surface.outline = palette.outline;
        rounded_rect(*this, 2, 4, width - 4, height, 16, surface);
        draw_dot(22, 22, palette, true);
    }
    const FontSpec font = font_for(m_options.compact ? "body_large" : "section_regular");
    // At width 420 the text wraps at 330 px in the normal form and 368 px in the compact one,
    // keeping 20 px free on the right.
    const int wrap = std::max(width - static_cast<int>(text_x) - 20, 160);
    create_text(text_x, text_y,
                text_options(wrap_text(m_text, font, wrap), font, question_text_color(palette.text), "w",
                             {"option_text"}));
    m_preview.reset();
    if (has_image) {
        // The width passed is 360 for a card 420 wide and 416 for one 520 wide. If nothing can be
        // loaded, m_preview stays empty and the card shows its text alone.
        m_preview = load_preview_photo(m_options.image_path, std::max(360, width - 104), 300);
        if (m_preview) {
            ItemOptions image;
            image.image = *m_preview;
            image.anchor = "nw";
            image.tags = {"option_image"};
            create_image(70, 50, image);
        }
    }
    if (m_scale != 1.0) {
        // Runs after the last item is created, so surface, text, marker and picture shrink
        // together around the middle of the surface.
        scale("all", width / 2.0, height / 2.0, m_scale, m_scale);
    }
}

void ChoiceOptionCard::draw_reader()
{
    const int width = draw_width();
    if (width <= 1) {
        return; // not laid out yet
    }
    const FontSpec font = reader_font();
    // This takes the palette of the current result directly rather than from drawn_palette(), so
    // the reader layout shows new result colours at once.
    OptionPalette palette = choice_option_palette(m_result, m_hover);
    if (!m_result) {
        palette.text = color("reader_text");
    }
    const double text_x = m_options.compact ? 34 : 70;
    // The text is created before the surface because its wrapped height decides how tall the
    // surface has to be.
    create_text(
        text_x, 14,
        text_options(wrap_text(m_text, font, std::max(width - static_cast<int>(text_x) - 8, 1)), font,
                     question_text_color(palette.text), "nw", {"reader_option_text"}));
    const auto text_box = bbox("reader_option_text");
    const double text_bottom = text_box ? text_box->bottom() : 14;
    // Text ending at 100 gives a height of 114; one short line, or no text box at all, gives the
    // minimum of 52.
    int height = std::max(static_cast<int>(text_bottom) + 14, 52);
    m_preview.reset();
    if (!m_options.image_path.is_null()) {
        m_preview = load_preview_photo(m_options.image_path, std::max(width - static_cast<int>(text_x) - 8, 1), 300);
        if (m_preview) {
            ItemOptions image;
            image.image = *m_preview;
            image.anchor = "nw";
            image.tags = {"option_image"};
            create_image(text_x, text_bottom + 12, image);
            // Canvas positions are in logical pixels, so the picture's height is taken without its
            // device pixel ratio: 600 device pixels at ratio 2 count as 300. With text ending at
            // 60 the card becomes 60 + 12 + 300 + 14 = 386 high.
            height = static_cast<int>(text_bottom + 12 + m_preview->deviceIndependentSize().height()) + 14;
        }
    }
    ItemOptions surface;
    surface.fill = palette.fill;
    surface.tags = {"option_surface"};
    if (m_options.compact) {
        create_rectangle(0, 0, width, height, surface);
    } else {
        surface.outline = palette.outline;
        rounded_rect(*this, 2, 4, width - 4, height, 16, surface);
    }
    // The surface was created last and would cover the text and picture if it were not moved to
    // the bottom.
    tag_lower("option_surface");
    // Centres the marker on the first text line: with a line height of 24 the line spans 14 to 38
    // and the marker 16 to 36. The extra 1 for crisp cancels the shift inside draw_dot().
    const double dot_top = 14 + font_line_height(font) / 2.0 - 10;
    draw_dot(m_options.compact ? 0 : 22, dot_top + (m_options.crisp ? 1 : 0), palette, false);
    // The computed height depends on width and content, not on the current height, so the drawing
    // after a resize finds them equal and the card settles.
    if (height != this->height() && !m_fitting) {
        // The card grows with its content. The resize this causes draws the card again; the guard keeps that
        // drawing from resizing once more while the first change is still being applied.
        m_fitting = true;
        setFixedHeight(height);
        m_fitting = false;
    }
}

} // namespace zedo::ui_kit
