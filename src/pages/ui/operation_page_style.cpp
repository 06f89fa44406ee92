/*
 * Builds the labels, frames and buttons of the operation pages from colour tokens and font roles.
 * The colour functions each return a complete set of button options, and make_page_button turns
 * such a set into one of two button kinds. The widgets get the parent they are given, which then
 * owns them in the usual Qt way.
 */
#include "pages/ui/operation_page_style.h"

#include <QFrame>
#include <QLabel>

#include "shell/ui/pill_button.h"
#include "shell/ui/typography_fonts.h"
#include "shell/ui_tokens.h"
#include "shell/ui_typography.h"

namespace zedo::pages {

using shell::color;

QLabel* styled_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // An empty role leaves the label with the font it inherits.
    if (!role.empty())
        label->setFont(shell::to_qfont(shell::font_for(role)));
    label->setStyleSheet(QString("color: %1; background: transparent;").arg(QString::fromStdString(color(colour))));
    return label;
}

QWidget* bordered_frame(QWidget* parent, const std::string& fill, const std::string& outline, const std::string& sides,
                        int width)
{
    // The serial gives each frame its own object name, so the style rule below matches that frame
    // alone. A plain QFrame rule would also put borders on child frames and on labels, because
    // QLabel derives from QFrame.
    static int serial = 0;
    auto* frame = new QFrame(parent);
    const QString name = QString("bordered_frame_%1").arg(++serial);
    frame->setObjectName(name);
    // The fragment is completed by the width and colour in the rule: "left" yields "border: none;
    // border-left: 1px solid ..." for width 1, while any other value of sides draws all four
    // edges.
    const QString border = sides == "left" ? "border: none; border-left" : "border";
    frame->setStyleSheet(QString("QFrame#%1 { background: %2; %3: %4px solid %5; }")
                             .arg(name, QString::fromStdString(color(fill)), border)
                             .arg(width)
                             .arg(QString::fromStdString(color(outline))));
    return frame;
}

shell::ToolbarButtonOptions toolbar_colours(int width, int height)
{
    // The values are positional, and the colours all have the same type, so a swapped pair would
    // still compile. They run fill, hover, pressed, text, outline.
    return {width,
            height,
            color("panel"),
            color("hover_background"),
            color("selected_background"),
            color("ink"),
            color("border_default")};
}

shell::ToolbarButtonOptions primary_colours(int width, int height)
{
    // The outline repeats the fill's token, so no separate edge shows on the resting button.
    return {width,
            height,
            color("primary"),
            color("primary_hover"),
            color("primary_pressed"),
            color("on_primary"),
            color("primary")};
}

shell::ToolbarButtonOptions action_colours(const std::string& action, int width, int height)
{
    // Actions are told apart by their exact caption. A renamed button therefore falls through to
    // the plain toolbar colours unless its new caption is entered here.
    if (action == "总评分")
        return primary_colours(width, height);
    if (action == "满分答案" || action == "参考答案") {
        return {width,
                height,
                color("primary_soft"),
                color("primary_soft_hover"),
                color("selected_background"),
                color("primary_text"),
                color("focus_ring")};
    }
    return toolbar_colours(width, height);
}

QWidget* make_page_button(QWidget* parent, const std::string& text, std::function<void()> command,
                          shell::ToolbarButtonOptions colours, int width, int height, bool reference)
{
    // The width and height arguments win over the sizes stored in the colour set. The set is a
    // by-value copy, so the caller's stays as it was.
    colours.width = width;
    colours.height = height;
    // Both kinds take the same colour set, so a caller can switch between them without choosing
    // new colours.
    if (reference)
        return new shell::PracticeToolbarButton(parent, text, std::move(command), colours);
    shell::PillButtonOptions pill{
        width, height, colours.fill, colours.hover_fill, colours.active_fill, colours.text_color, colours.outline};
    return new shell::PillButton(parent, text, std::move(command), pill);
}

QWidget* soft_button(QWidget* parent, const std::string& text, std::function<void()> command, bool primary, int width)
{
    // The height is fixed at 38. The primary variant's outline matches its fill, while the soft
    // one gets a visible border.
    shell::PillButtonOptions options = primary ? shell::PillButtonOptions{width,
                                                                          38,
                                                                          color("primary"),
                                                                          color("primary_hover"),
                                                                          color("primary_pressed"),
                                                                          color("on_primary"),
                                                                          color("primary")}
                                               : shell::PillButtonOptions{width,
                                                                          38,
                                                                          color("primary_soft"),
                                                                          color("primary_soft_hover"),
                                                                          color("selected_background"),
                                                                          color("primary_text"),
                                                                          color("border_default")};
    return new shell::PillButton(parent, text, std::move(command), options);
}

} // namespace zedo::pages
