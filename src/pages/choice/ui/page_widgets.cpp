/*
 * Creates and restyles the labels, backgrounds and buttons of the choice page from colour and font
 * role names, which are looked up in the UI kit when a function is called. Text colour is set
 * through style sheets and background fill through the palette. New widgets belong to the parent
 * passed in.
 */
#include "pages/choice/ui/question_page.h"

#include <QLabel>
#include <QPalette>

#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/practice_buttons.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

QLabel* choice_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    set_label_colour(label, colour);
    return label;
}

void set_label_colour(QLabel* label, const std::string& colour)
{
    // Replaces any earlier style sheet on the label, padding included. The transparent background
    // lets the panel colour behind it show.
    label->setStyleSheet("color: " + QString::fromStdString(ui_kit::color(colour)) + "; background: transparent;");
}

void fill_background(QWidget* widget, const std::string& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromStdString(ui_kit::color(colour))));
    widget->setPalette(palette);
    // Without this flag Qt would not paint the palette's Window colour for a child widget.
    widget->setAutoFillBackground(true);
}

// The crisp outline takes precedence over the primary one: crisp and primary together give
// "choice_outline", primary alone gives "primary", and neither gives "border_default".
ui_kit::CanvasControl* choice_soft_button(QWidget* parent, const std::string& text, std::function<void()> command,
                                         bool primary, int width, bool crisp)
{
    ui_kit::PillButtonOptions options;
    options.width = width;
    options.height = 38;
    options.fill = ui_kit::color(primary ? "primary" : "primary_soft");
    options.hover_fill = ui_kit::color(primary ? "primary_hover" : "primary_soft_hover");
    options.active_fill = ui_kit::color(primary ? "primary_pressed" : "selected_background");
    options.text_color = ui_kit::color(primary ? "on_primary" : "primary_text");
    // The choice page's controls draw the crisp one-pixel outline; a page that opts out gets the ordinary one.
    options.outline = ui_kit::color(crisp ? "choice_outline" : primary ? "primary" : "border_default");
    return new ui_kit::PillButton(parent, text, std::move(command), options);
}

void set_button_caption(ui_kit::CanvasControl* button, const std::string& text)
{
    // The two button classes are told apart at run time. A null pointer or another kind of control
    // fails both casts and is left unchanged.
    if (auto* pill = dynamic_cast<ui_kit::PillButton*>(button)) {
        pill->set_text(text);
    } else if (auto* toolbar = dynamic_cast<ui_kit::PracticeToolbarButton*>(button)) {
        toolbar->set_text(text);
    }
}

} // namespace zedo::pages
