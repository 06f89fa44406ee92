/*
 * Creates and restyles the choice page's labels, backgrounds and buttons. Callers pass colour
 * tokens and font roles by name, and the shell's lookups turn them into real values here, so no
 * literal colour is needed at the call site.
 */
#include "pages/ui/choice_question_page.h"

#include <QLabel>
#include <QPalette>

#include "shell/ui/pill_button.h"
#include "shell/ui/practice_buttons.h"
#include "shell/ui/typography_fonts.h"
#include "shell/ui_tokens.h"
#include "shell/ui_typography.h"

namespace zedo::pages {

QLabel* choice_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(shell::to_qfont(shell::font_for(role)));
    set_label_colour(label, colour);
    return label;
}

void set_label_colour(QLabel* label, const std::string& colour)
{
    // This replaces the label's whole style sheet, so a style set earlier must be repeated here.
    // The transparent background lets the parent's fill show through.
    label->setStyleSheet("color: " + QString::fromStdString(shell::color(colour)) + "; background: transparent;");
}

void fill_background(QWidget* widget, const std::string& colour)
{
    // Starting from the widget's own palette keeps its other colour roles. Without auto-fill, Qt
    // would not paint the Window colour of a plain child widget.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(shell::color(colour))));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

shell::CanvasControl* choice_soft_button(QWidget* parent, const std::string& text, std::function<void()> command,
                                         bool primary, int width)
{
    shell::PillButtonOptions options;
    options.width = width;
    options.height = 38;
    options.fill = shell::color(primary ? "primary" : "primary_soft");
    options.hover_fill = shell::color(primary ? "primary_hover" : "primary_soft_hover");
    options.active_fill = shell::color(primary ? "primary_pressed" : "selected_background");
    options.text_color = shell::color(primary ? "on_primary" : "primary_text");
    // Every control of the choice page draws the crisp one-pixel outline.
    options.outline = shell::color("choice_outline");
    return new shell::PillButton(parent, text, std::move(command), options);
}

void set_button_caption(shell::CanvasControl* button, const std::string& text)
{
    // The caption is set through the concrete button type. A null pointer or another kind of
    // control fails both casts and is left unchanged.
    if (auto* pill = dynamic_cast<shell::PillButton*>(button)) {
        pill->set_text(text);
    } else if (auto* toolbar = dynamic_cast<shell::PracticeToolbarButton*>(button)) {
        toolbar->set_text(text);
    }
}

} // namespace zedo::pages
