/*
 * Builds the styled labels, frames, prompt, scroll area and buttons that the operation page's
 * windows are assembled from. Colour tokens are turned into colour values when a function runs and
 * are written into the widget's style sheet or button options, so later token changes don't reach
 * a finished widget by themselves. The button helpers work in two steps: a colour function fills a
 * set of options, and the factory turns them into one of two button classes. Apart from a counter
 * for frame names, the functions keep no state, and Qt parents own the widgets they return.
 */
#include "pages/operation/ui/page_style.h"

#include <QFrame>
#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTextEdit>

#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

using ui_kit::color;

QLabel* styled_label(QWidget* parent, const std::string& text, const std::string& role, const std::string& colour)
{
    return style_label(new QLabel(QString::fromStdString(text), parent), role, colour);
}

// The font is set directly and the style sheet carries only colours, so a caller can still change
// the font afterwards, as the hint labels in the reference shell do. An empty role leaves the
// current font alone. Returns the same label, so calls can be nested.
QLabel* style_label(QLabel* label, const std::string& role, const std::string& colour)
{
    if (!role.empty())
        label->setFont(ui_kit::to_qfont(ui_kit::font_for(role)));
    label->setStyleSheet(QString("color: %1; background: transparent;").arg(QString::fromStdString(color(colour))));
    return label;
}

QTextEdit* question_prompt_edit(QWidget* parent, const QFont& font, QTextOption::WrapMode wrap, const std::string& ink,
                                int margin)
{
    auto* prompt = new QTextEdit(parent);
    prompt->setReadOnly(true);
    prompt->setFrameShape(QFrame::NoFrame);
    // With both scroll bars off, text beyond the widget's height can't be reached from within it,
    // so the owner has to size the prompt to its text.
    prompt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    prompt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set on the viewport, because that is the widget under the mouse and the one that carries the
    // text cursor.
    prompt->viewport()->setCursor(Qt::ArrowCursor);
    prompt->setWordWrapMode(wrap);
    prompt->setFont(font);
    prompt->setStyleSheet(QString("QTextEdit { background: %1; border: none; color: %2; }")
                              .arg(QString::fromStdString(color("panel")), QString::fromStdString(color(ink))));
    // This margin surrounds the text on all sides and counts towards the height that
    // `fit_prompt_height` works out.
    prompt->document()->setDocumentMargin(margin);
    return prompt;
}

// The host must not have a layout yet, because a widget accepts only one.
QScrollArea* add_question_scroll_area(QWidget* host, int margin)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margin, margin, margin, margin);
    auto* scroll = new QScrollArea(host);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so text wraps instead of running out under the
    // disabled horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setFixedWidth(12);
    layout->addWidget(scroll);
    return scroll;
}

QWidget* bordered_frame(QWidget* parent, const std::string& fill, const std::string& outline, const std::string& sides,
                        int width)
{
    // Gives each frame its own object name. A bare `QFrame` rule would also reach child frames,
    // and labels count as those because `QLabel` derives from `QFrame`, so they would all get the
    // border too.
    static int serial = 0;
    auto* frame = new QFrame(parent);
    const QString name = QString("bordered_frame_%1").arg(++serial);
    frame->setObjectName(name);
    // Only "left" is special; any other value draws the border on all four sides. For "left" the
    // rule reads `border: none; border-left: 1px solid ...`, and the reset has to come first or it
    // would remove the left edge as well.
    const QString border = sides == "left" ? "border: none; border-left" : "border";
    frame->setStyleSheet(QString("QFrame#%1 { background: %2; %3: %4px solid %5; }")
                             .arg(name, QString::fromStdString(color(fill)), border)
                             .arg(width)
                             .arg(QString::fromStdString(color(outline))));
    return frame;
}

// The values are positional: width, height, fill, hover fill, pressed fill, text, outline.
// `primary_colours` and `action_colours` rely on the same order, and a swapped pair of colours
// would still compile.
ui_kit::ToolbarButtonOptions toolbar_colours(int width, int height)
{
    return {width,
            height,
            color("panel"),
            color("hover_background"),
            color("selected_background"),
            color("ink"),
            color("border_default")};
}

ui_kit::ToolbarButtonOptions primary_colours(int width, int height)
{
    return {width,
            height,
            color("primary"),
            color("primary_hover"),
            color("primary_pressed"),
            color("on_primary"),
            color("primary")};
}

// Chosen by the exact caption, so a renamed action silently falls back to the toolbar colours.
ui_kit::ToolbarButtonOptions action_colours(const std::string& action, int width, int height)
{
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
                          ui_kit::ToolbarButtonOptions colours, int width, int height, bool reference)
{
    // The options arrive by value, so the size can be overwritten without affecting the caller.
    // That is why callers can pass `toolbar_colours()` with its default size: only the width and
    // height given here count.
    colours.width = width;
    colours.height = height;
    if (reference)
        return new ui_kit::PracticeToolbarButton(parent, text, std::move(command), colours);
    // The pill button has its own options type, so the colours are copied across one by one in its
    // order.
    ui_kit::PillButtonOptions pill{
        width, height, colours.fill, colours.hover_fill, colours.active_fill, colours.text_color, colours.outline};
    return new ui_kit::PillButton(parent, text, std::move(command), pill);
}

// Takes colours straight from the tokens instead of going through `make_page_button`, so the
// dialogs get the pill shape whichever shell the page uses.
QWidget* soft_button(QWidget* parent, const std::string& text, std::function<void()> command, bool primary, int width)
{
    ui_kit::PillButtonOptions options = primary ? ui_kit::PillButtonOptions{width,
                                                                          38,
                                                                          color("primary"),
                                                                          color("primary_hover"),
                                                                          color("primary_pressed"),
                                                                          color("on_primary"),
                                                                          color("primary")}
                                               : ui_kit::PillButtonOptions{width,
                                                                          38,
                                                                          color("primary_soft"),
                                                                          color("primary_soft_hover"),
                                                                          color("selected_background"),
                                                                          color("primary_text"),
                                                                          color("border_default")};
    return new ui_kit::PillButton(parent, text, std::move(command), options);
}

// The returned label starts empty and belongs to the card, so the caller fills in its text but
// must not delete it.
QLabel* add_source_card(QWidget* panel, QBoxLayout* column, int wrap)
{
    QWidget* card = bordered_frame(panel, "panel", "border_default");
    auto* inner = new QVBoxLayout(card);
    inner->addWidget(styled_label(card, "题目来源", "body_strong", "mint_dark"));
    QLabel* source = styled_label(card, "", "auxiliary", "muted");
    source->setWordWrap(true);
    source->setMaximumWidth(wrap);
    inner->addWidget(source);
    column->addWidget(card);
    return source;
}

// Both sizes come from the same layout, looked up by `kind`. The minimum is set last and also
// limits how far the user can shrink the window.
void size_window_from_layout(QWidget* window, const std::string& kind)
{
    const ui_kit::LayoutContract layout = ui_kit::dialog_layout(kind);
    ui_kit::center_window(window, ui_kit::layout_int(layout, "window_width"),
                          ui_kit::layout_int(layout, "window_height"));
    window->setMinimumSize(ui_kit::layout_int(layout, "min_width"), ui_kit::layout_int(layout, "min_height"));
}

} // namespace zedo::pages
